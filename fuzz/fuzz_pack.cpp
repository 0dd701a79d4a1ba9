// Packer round-trip fuzz target: arbitrary files packed by our compressor and
// container writer (PackProduct, as setupkit pack runs it), then extracted by
// the engine and compared byte for byte. The input: one flags byte (bit 0:
// solid; bits 1 to 7, taken modulo 6: the level, so the corpus spans every
// level), then up to eight files, each a 2-byte little-endian length and that
// many bytes (the last takes what is left). One level per input rather than
// all six: the compressor's tables take most of a run's time, and six runs
// per input left the target at one input a second.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "engine/extract.h"
#include "packer/pack_product.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;  // stored name -> bytes

// As the packer tests collect entries; a fuzz target links no GoogleTest, so
// it cannot take theirs.
struct Collector {
    Files* entries;
    std::string pending;
};

int Collect(char* name, const uint8_t* data, uint32_t size, void* user) {
    Collector* c = static_cast<Collector*>(user);
    if (!data) {
        c->pending = name;
        name[0] = 1;  // in memory
        return 0;
    }
    (*c->entries)[c->pending] = std::vector<uint8_t>(data, data + size);
    return 0;
}

void RemoveWorkDir();

const fs::path& WorkDir() {
    static const fs::path dir = [] {
        std::error_code ec;
        const fs::path made = fs::temp_directory_path(ec) / ("setupkit-fuzz-pack-" + std::to_string(getpid()));
        fs::create_directories(made, ec);
        atexit(RemoveWorkDir);
        return made;
    }();
    return dir;
}

void RemoveWorkDir() {
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
}

// Splits the input into files and writes them under product/.
Files WriteProduct(const uint8_t* data, size_t size, const fs::path& product) {
    std::error_code ec;
    fs::remove_all(product, ec);
    fs::create_directories(product / "sub", ec);
    Files files;
    for (int i = 0; i < 8 && size >= 2; i++) {
        size_t n = data[0] | (data[1] << 8);
        data += 2;
        size -= 2;
        if (n > size) n = size;
        // Some in a folder, to exercise stored paths and the entry order.
        const std::string leaf = "f" + std::to_string(i) + ".bin";
        const bool inFolder = i % 3 == 2;
        FILE* f = fopen((inFolder ? product / "sub" / leaf : product / leaf).string().c_str(), "wb");
        if (!f) abort();
        if (n && fwrite(data, 1, n, f) != n) abort();
        fclose(f);
        files[(inFolder ? "sub\\" : "") + leaf] = std::vector<uint8_t>(data, data + n);
        data += n;
        size -= n;
    }
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const fs::path product = WorkDir() / "product";
    const Files files = WriteProduct(data + 1, size - 1, product);
    const fs::path archive = WorkDir() / "out.rar";
    PackOptions options;
    options.productDir = product;
    options.output = archive;
    options.level = (data[0] >> 1) % 6;
    options.solid = (data[0] & 1) != 0;
    options.times.fixed = true;
    options.verify = false;  // the round trip below checks more
    PackReport report;
    if (PackProduct(options, &report) != PACK_OK) abort();
    Files unpacked;
    Collector collector{&unpacked, ""};
    if (ExtractArchive(archive.string().c_str(), Collect, &collector) != EXTRACT_OK) abort();
    if (unpacked != files) abort();
    return 0;
}
