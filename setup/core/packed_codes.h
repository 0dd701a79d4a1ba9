// The packed codes that name languages (LanguageCode, the language list's
// item data) and editions (EditionCode, the edition combo box's).
#pragma once
#include <cstdint>

// Up to four ASCII characters packed in text order, first in the low byte,
// unused bytes zero: "US" = 0x5355, "DE" = 0x4544, "9x" = 0x7839.
typedef uint32_t LanguageCode;
typedef uint32_t EditionCode;

constexpr LanguageCode LANGUAGE_US = 0x5355;
constexpr LanguageCode LANGUAGE_DE = 0x4544;

// Packs the first count characters of text (at most 4; stops at a NUL).
uint32_t PackCode(const char* text, uint32_t count);
// The code's four bytes followed by a NUL (text needs 5 bytes).
void UnpackCode(uint32_t code, char* text);
