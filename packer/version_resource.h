// A program's version resource (VS_VERSIONINFO): the version as numbers
// (VS_FIXEDFILEINFO) and the texts Windows shows for the file — in its
// properties, and as the program's name in the consent prompt (the file
// description).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The one table of texts, US English in UTF-16, as the translation lists it.
constexpr uint16_t kVersionLanguage = 0x0409;
constexpr uint16_t kVersionCodePage = 1200;
constexpr char kVersionTableKey[] = "040904B0";

struct VersionFacts {
    uint16_t numbers[4];  // file and product version
    // Key and value (UTF-8): "CompanyName", "FileDescription", ...; in order.
    std::vector<std::pair<std::string, std::string>> texts;
};

// The version as numbers from its text: up to four numbers separated by
// dots at its start ("2.1 (build 140)" gives 2.1.0.0, "10.04b" 10.4.0.0,
// "beta" 0.0.0.0); a number above 65535 counts as 65535.
void VersionNumbers(const std::string& text, uint16_t numbers[4]);

// The resource data: the fixed information (an application for 32-bit
// Windows, no flags), the texts and the translation.
std::vector<uint8_t> VersionResourceData(const VersionFacts& facts);
