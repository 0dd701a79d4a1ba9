// Packer round-trip fuzz target: arbitrary files packed by our compressor and
// container writer (PackProduct, as setupkit pack runs it), then extracted by
// the engine and compared byte for byte. The input: one flags byte (bit 0:
// solid; bits 1 to 7 a number v: v modulo 6 the level, v / 6 modulo 3 the
// threads less one, so the corpus spans every level on 1, 2 and 3 threads),
// then up to eight files, each a 2-byte little-endian length and that many
// bytes (the last takes what is left). One level per input rather than all
// six: the compressor's tables take most of a run's time, and six runs per
// input left the target at one input a second. On more than one thread the
// input is packed on one as well, and the two archives must be the same.
//
// Segments here are kFuzzSegmentBytes, not the packer's 4 MiB, so that
// inputs of a hundred KiB span several (and several blocks), with entries
// across their boundaries: with the sanitizers, level 5 packs about 100 KiB
// a second, so a 4 MiB input would take a minute. fuzz/campaign.sh seeds the target with slices of the shared
// corpus of that size (made by fuzz_seeds --pack) and turns libFuzzer's
// length control off, which otherwise grows inputs from a few bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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

// Below the seeds' files (fuzz_seeds --pack): non-solid entries span several too.
constexpr uint32_t kFuzzSegmentBytes = 16u << 10;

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
        CollectEntry(name, FIRST_COLLECT_TAG);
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

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.string().c_str(), "rb");
    if (!f) abort();
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(f);
    return bytes;
}

}  // namespace

namespace {

// libFuzzer's statistics leave it out; a campaign reports it.
size_t largestInput = 0;
void ReportLargestInput() { fprintf(stderr, "fuzz_pack: the largest input tried: %zu bytes\n", largestInput); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int reported = atexit(ReportLargestInput);
    (void)reported;
    if (size > largestInput) largestInput = size;
    if (size < 3) return 0;
    const fs::path product = WorkDir() / "product";
    const Files files = WriteProduct(data + 1, size - 1, product);
    const fs::path archive = WorkDir() / "out.rar";
    PackOptions options;
    options.productDir = product;
    options.output = archive;
    options.level = (data[0] >> 1) % 6;
    options.threads = 1 + (data[0] >> 1) / 6 % 3;
    options.segmentBytes = kFuzzSegmentBytes;
    options.solid = (data[0] & 1) != 0;
    options.times.fixed = true;
    options.verify = false;  // the round trip below checks more
    PackReport report;
    if (PackProduct(options, &report) != PACK_OK) abort();
    if (options.threads > 1) {
        const std::vector<uint8_t> threaded = ReadAll(archive);
        options.threads = 1;
        if (PackProduct(options, &report) != PACK_OK) abort();
        if (ReadAll(archive) != threaded) abort();  // the thread count changed the bytes
    }
    Files unpacked;
    Collector collector{&unpacked, ""};
    if (ExtractArchive(archive.string().c_str(), Collect, &collector) != EXTRACT_OK) abort();
    if (unpacked != files) abort();
    return 0;
}
