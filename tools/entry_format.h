// How setupkit prints entries: header fields and entry outcomes in words.
#pragma once
#include <cstdint>
#include <string>

#include "engine/extract.h"

std::string FormatDosDateTime(uint32_t dosDateTime);          // "2024-05-01 13:45:06"
std::string FormatAttributes(uint32_t attributes);            // "DRHSA" letters or '.'
std::string FormatMethod(uint8_t method);                     // "m0".."m5", or the hex byte
std::string FormatRatio(uint64_t packed, uint64_t unpacked);  // "42%"
std::string FormatSize(uint64_t bytes);                       // "812 bytes", "40.1 KB", "3.2 MB"
const char* StatusText(EntryStatus status);
const char* BadArchiveText(BadArchiveReason reason);
// Why a run ended without reading the archive through (any result but
// EXTRACT_OK; for EXTRACT_BAD_ARCHIVE the reason says more).
const char* ResultText(ExtractResult result, BadArchiveReason reason);
// True when the engine cannot unpack the entry at all (packed with 1.5 or older).
bool IsOldMethod(const FileHeader& header);
bool IsDirectoryEntry(const FileHeader& header);
