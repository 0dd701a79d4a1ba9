// Small helpers shared by the test programs: scratch folders, whole-file I/O,
// CRC-32 of a byte vector and the location of the shared fixtures.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/checksum.h"
#include "support/capability.h"

using Bytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // A path inside the folder, as a narrow string for the engine.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path path_;
};

void WriteFileBytes(const std::string& path, const Bytes& data);
Bytes ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
inline uint32_t Crc32(const Bytes& data) { return Crc32(data.data(), data.size()); }
Bytes BytesOf(const std::string& text);
// Deterministic pseudo-random bytes.
Bytes RandomBytes(size_t n, uint32_t seed);

// Path of a file in the shared folder beside the checkout, or "" when that
// folder is absent (tests then skip with SharedMissingMessage(), or fail
// under CI=true).
std::string SharedPath(const std::string& relative);
std::string SharedMissingMessage();
#define REQUIRE_SHARED(var, relative)             \
    const std::string var = SharedPath(relative); \
    if (var.empty()) SKIP_UNLESS_CI(SharedMissingMessage());
