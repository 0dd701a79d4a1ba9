// A product folder as the packer sees it: its files with their stored
// names, times and attributes, in the order they go into the archive, and
// what would make the setup program misbehave.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

constexpr uint64_t kMaxEntryBytes = (uint64_t{1} << 31) - 1;  // sizes are signed 32-bit in the engine
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeArchive = 0x20;

struct ProductFile {
    std::filesystem::path source;
    std::string storedName;  // Windows-1252, backslashes
    uint64_t size;
    uint32_t dosDateTime;
    uint32_t attributes;
    bool incompressible = false;  // judged so from samples: stored as it is
};

// Where entry times come from: each file's modification time in local time,
// or one fixed time (SOURCE_DATE_EPOCH) taken in UTC so that the output does
// not depend on the time zone of the machine that packs.
struct TimeSource {
    bool fixed = false;
    int64_t epochSeconds = 0;
};

struct ProductScan {
    std::vector<ProductFile> files;   // in archive order
    std::vector<std::string> errors;  // what cannot be packed; nothing is written then
    uint64_t totalBytes = 0;
};

// Walks the folder (files only: folders themselves are not stored) and
// orders what it found; problems end up in scan->errors.
void ScanProduct(const std::filesystem::path& folder, const TimeSource& times, ProductScan* scan);

// Archive order: INF files, FILE_ID.DIZ, language files (*.LNG), then the
// rest grouped by folder and extension, the incompressible files of the rest
// (stored as they are) before the others; each group by name. Stable for
// equal inputs.
void OrderEntries(std::vector<ProductFile>* files);

// Whether the setup's pre-scan reads the file (INF files, FILE_ID.DIZ,
// language files): such files lead the archive in their own order.
bool IsDescriptor(const std::string& storedName);

// The warnings for a product in archive order: what the setup program would
// show, install and record, played through its own rules.
std::vector<std::string> CheckProduct(const std::vector<ProductFile>& files);
// The group name and product ID as the setup would read them: one that it
// could not use (a group leading outside its folders, an ID that is no
// name) is an error, for such a setup would install nothing.
void CheckProductNames(const std::vector<ProductFile>& files, std::vector<std::string>* errors);

// A file's bytes; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>* out);

// A file's modification time in seconds since 1970.
bool FileModificationTime(const std::filesystem::path& path, int64_t* seconds);

// MS-DOS date and time (date in the high 16 bits) of a moment given in
// seconds since 1970, in local time or UTC; clamped to 1980..2107.
uint32_t DosDateTimeOf(int64_t epochSeconds, bool utc);
