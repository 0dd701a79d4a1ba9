// SHA-256 (FIPS 180-4), for the installer's hash in the package manager's
// manifests: the package manager downloads the setup and refuses to run it
// unless its SHA-256 is the manifest's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

constexpr size_t kSha256Bytes = 32;
constexpr size_t kSha256BlockBytes = 64;

struct Sha256 {
    uint32_t state[8];
    uint64_t length;  // bytes hashed so far
    uint8_t block[kSha256BlockBytes];
    size_t used;  // bytes of block waiting for the rest of it
};

void Sha256Begin(Sha256* hash);
void Sha256Update(Sha256* hash, const void* data, size_t size);
// The digest of everything given; the record is spent.
void Sha256End(Sha256* hash, uint8_t digest[kSha256Bytes]);

// The digest in hexadecimal, upper case, as the manifests write it.
std::string Sha256Hex(const uint8_t digest[kSha256Bytes]);
std::string Sha256HexOf(const void* data, size_t size);
// The SHA-256 of a file's bytes in hexadecimal; false when it cannot be read.
bool FileSha256(const std::filesystem::path& path, std::string* hex);
