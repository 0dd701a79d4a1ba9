#include "support/testutil.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        char leaf[64];
        snprintf(leaf, sizeof leaf, "setupkit-test-%u-%u", static_cast<unsigned>(rand()), counter++);
        path_ = base / leaf;
        std::error_code ec;
        if (fs::create_directory(path_, ec)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only files (extracted with their attributes) must be made writable
    // before Windows lets them go.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return (path_ / name).string(); }

void WriteFileBytes(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadFileBytes(const std::string& path) {
    // A file that cannot be opened reads as an empty vector, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes RandomBytes(size_t n, uint32_t seed) {
    Bytes out(n);
    // A state of zero would stay zero through every shift and xor, so seed 0 gives the same bytes
    // as seed 1.
    uint32_t x = seed ? seed : 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The top byte of the state is used: seed 1 turns into 0x42021 in the first round and
        // yields 0.
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

std::string SharedPath(const std::string& relative) {
    const char* override_dir = getenv("SETUPKIT_SHARED_DIR");
    // A non-empty environment variable wins over the folder compiled in.
    const std::string base = override_dir && *override_dir ? override_dir : SETUPKIT_SHARED_DIR;
    std::error_code ec;
    // Only the folder is checked. A single file missing inside it still gets a path, so its test
    // fails instead of being skipped.
    if (!fs::is_directory(base, ec)) return "";
    return (fs::path(base) / relative).string();
}

std::string SharedMissingMessage() {
    return std::string("the shared fixtures folder (") + SETUPKIT_SHARED_DIR + ") is not beside this checkout";
}
