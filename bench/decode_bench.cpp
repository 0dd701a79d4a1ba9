// The decoder's and the CRC's tables, each beside its anchor measured in the
// same run, runs interleaved, medians compared:
//  - Decoder: the shared corpus packed solid by our packer at the default
//    level, tested by the engine (every entry decoded and its CRC-32 checked,
//    nothing written), against zlib inflating deflate level 6 of the same
//    bytes in gzip form (zlib checks the CRC-32), its input read from a file
//    as ours is. MB (10^6 bytes) of output per CPU second.
//  - Decoder against the fastest inflate: the same run of ours against
//    libdeflate (Debian's libdeflate-dev) decompressing its own level-12
//    gzip output of the same bytes, its CRC-32 checked by its gzip reader;
//    its input is read from the file into memory within the timing (it
//    decodes whole buffers only). MB of output per CPU second.
//  - CRC-32 over the same bytes in memory: the run's CRC against zlib's
//    crc32, in GB per CPU second.
// Every run must pass its checksums, or the benchmark fails.
//
// Usage: decode_bench [RUNS] (default 7)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/checksum.h"
#include "engine/extract.h"
#include "packer/pack_product.h"

#ifdef SETUPKIT_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef SETUPKIT_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace fs = std::filesystem;

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Scratch {
    fs::path dir;
    Scratch() {
        dir = fs::temp_directory_path() / ("setupkit-decode-bench-" + std::to_string(time(nullptr)));
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// ---- ours

struct Tally {
    uint64_t bytes = 0;  // unpacked bytes of the entries that passed
    int failures = 0;
    std::vector<uint8_t>* collect = nullptr;  // the entries' bytes, in archive order
};

int SkipOrCollect(char* name, const uint8_t* data, uint32_t size, void* user) {
    Tally* t = static_cast<Tally*>(user);
    if (!t->collect) {
        SkipEntry(name);  // tested through the observer, written nowhere
    } else if (!data) {
        CollectEntry(name, FIRST_COLLECT_TAG);
    } else {
        t->collect->insert(t->collect->end(), data, data + size);
    }
    return 0;
}

void CountEntry(const FileHeader* h, const char*, EntryStatus status, void* user) {
    Tally* t = static_cast<Tally*>(user);
    if (h->attributes & 0x10) return;
    if (status == ENTRY_OK)
        t->bytes += h->unpackedSize;
    else
        t->failures++;
}

// One engine run over the archive; 0 when an entry failed. Not the packer's
// TestWithEngine: this run also counts the bytes and can collect them.
uint64_t TestArchive(const fs::path& archive, std::vector<uint8_t>* collect) {
    Tally tally;
    tally.collect = collect;
    ExtractObserver observer{};
    observer.onEntryDone = CountEntry;
    observer.verifySkipped = true;
    const ExtractResult result =
        ExtractArchiveObserved(archive.string().c_str(), SkipOrCollect, &tally, &observer, nullptr);
    return result == EXTRACT_OK && tally.failures == 0 ? tally.bytes : 0;
}

bool PackCorpus(const fs::path& corpus, const fs::path& out) {
    PackOptions options;
    options.productDir = corpus;
    options.output = out;
    options.level = kDefaultPackLevel;
    options.verify = false;  // every run below tests it
    PackReport report;
    return PackProduct(options, &report) == PACK_OK;
}

// ---- zlib

#ifdef SETUPKIT_HAVE_ZLIB
bool WriteGzip(const std::vector<uint8_t>& data, const fs::path& out) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    std::vector<uint8_t> packed(deflateBound(&z, data.size()));
    z.next_in = const_cast<uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    const bool ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
    packed.resize(z.total_out);
    deflateEnd(&z);
    FILE* f = fopen(out.string().c_str(), "wb");
    if (!ok || !f) return false;
    const bool written = fwrite(packed.data(), 1, packed.size(), f) == packed.size();
    return fclose(f) == 0 && written;
}

// Inflates the file in 64 KiB reads into a 1 MiB buffer, as an extractor
// would; zlib checks the gzip trailer's CRC-32. 0 when that fails.
uint64_t InflateFile(const fs::path& path) {
    FILE* f = fopen(path.string().c_str(), "rb");
    if (!f) return 0;
    std::vector<uint8_t> in(65536), out(1 << 20);
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    uint64_t total = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (z.avail_in == 0) {
            z.avail_in = static_cast<uInt>(fread(in.data(), 1, in.size(), f));
            z.next_in = in.data();
            if (z.avail_in == 0) break;
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        total += out.size() - z.avail_out;
    }
    inflateEnd(&z);
    fclose(f);
    return status == Z_STREAM_END ? total : 0;
}
#endif

// ---- libdeflate

#ifdef SETUPKIT_HAVE_LIBDEFLATE
bool WriteLibdeflateGzip(const std::vector<uint8_t>& data, const fs::path& out) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(12);
    if (!c) return false;
    std::vector<uint8_t> packed(libdeflate_gzip_compress_bound(c, data.size()));
    packed.resize(libdeflate_gzip_compress(c, data.data(), data.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(c);
    FILE* f = fopen(out.string().c_str(), "wb");
    if (packed.empty() || !f) return false;
    const bool written = fwrite(packed.data(), 1, packed.size(), f) == packed.size();
    return fclose(f) == 0 && written;
}

// Reads the whole file and decompresses it into a buffer of the known size;
// the gzip reader checks the trailer's CRC-32. 0 when anything fails.
uint64_t LibdeflateFile(const fs::path& path, std::vector<uint8_t>* out) {
    FILE* f = fopen(path.string().c_str(), "rb");
    if (!f) return 0;
    std::vector<uint8_t> in(static_cast<size_t>(fs::file_size(path)));
    const bool read = fread(in.data(), 1, in.size(), f) == in.size();
    fclose(f);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!read || !d) return 0;
    size_t produced = 0;
    const libdeflate_result r =
        libdeflate_gzip_decompress(d, in.data(), in.size(), out->data(), out->size(), &produced);
    libdeflate_free_decompressor(d);
    return r == LIBDEFLATE_SUCCESS ? produced : 0;
}
#endif

void PrintTable(const char* title, const char* unit, const char* ours, double ourFigure, const char* anchor,
                double anchorFigure) {
    printf("\n%s\n%-40s %10s\n", title, "", unit);
    printf("%-40s %10.2f\n", ours, ourFigure);
    if (anchorFigure > 0) {
        printf("%-40s %10.2f\n", anchor, anchorFigure);
        printf("%-40s %10.2f\n", "ratio (ours / anchor)", ourFigure / anchorFigure);
    } else {
        printf("%-40s %10s\n", anchor, "-");
    }
}

// An anchor's run over its own file: the bytes it produced with their
// checksum passed, or 0. out is a buffer of the corpus's size.
using AnchorRun = uint64_t (*)(const fs::path& input, std::vector<uint8_t>* out);

// Our test of the archive against the anchor's run (none: its row is "-"),
// interleaved; the table's title starts with `what`.
bool DecoderTable(const char* what, const fs::path& archive, uint64_t size, int runs, const char* anchorName,
                  AnchorRun anchor, const fs::path& anchorInput) {
    std::vector<uint8_t> out(anchor ? size : 0);
    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; i++) {
        double start = CpuSeconds();
        if (TestArchive(archive, nullptr) != size) return false;
        ours.push_back(size / 1e6 / (CpuSeconds() - start));
        if (!anchor) continue;
        start = CpuSeconds();
        if (anchor(anchorInput, &out) != size) return false;
        theirs.push_back(size / 1e6 / (CpuSeconds() - start));
    }
    char title[160];
    snprintf(title, sizeof title, "%s: %.1f MB of the corpus, median of %d runs, CRC-32 included", what, size / 1e6,
             runs);
    PrintTable(title, "MB/s", "ours (level 3, solid)", Median(ours), anchorName, Median(theirs));
    return true;
}

void CrcTable(const std::vector<uint8_t>& data, int runs) {
    std::unique_ptr<CrcTables> tables(new CrcTables());
    BuildCrcTables(tables.get());
    const bool carryless = tables->carryless;
    const uint32_t n = static_cast<uint32_t>(data.size());
    std::vector<double> ours, portable, theirs;
    uint32_t expected = 0;
    for (int i = 0; i < runs; i++) {
        tables->carryless = carryless;
        double start = CpuSeconds();
        const uint32_t a = ~UpdateCrc32(tables.get(), 0xFFFFFFFFu, data.data(), n);
        ours.push_back(n / 1e9 / (CpuSeconds() - start));
        tables->carryless = false;
        start = CpuSeconds();
        const uint32_t b = ~UpdateCrc32(tables.get(), 0xFFFFFFFFu, data.data(), n);
        portable.push_back(n / 1e9 / (CpuSeconds() - start));
        if (i == 0) expected = a;
        if (a != expected || b != expected) {
            fprintf(stderr, "decode_bench: the CRC-32 paths disagree\n");
            exit(1);
        }
#ifdef SETUPKIT_HAVE_ZLIB
        start = CpuSeconds();
        const uint32_t c = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), data.data(), n));
        theirs.push_back(n / 1e9 / (CpuSeconds() - start));
        if (c != expected) {
            fprintf(stderr, "decode_bench: zlib's CRC-32 differs from ours\n");
            exit(1);
        }
#endif
    }
    char title[160];
    snprintf(title, sizeof title, "CRC-32: %.1f MB in memory, median of %d runs", n / 1e6, runs);
    PrintTable(title, "GB/s", carryless ? "ours (carry-less multiply)" : "ours (slicing by eight)", Median(ours),
               "zlib crc32", Median(theirs));
    if (carryless) printf("%-40s %10.2f\n", "ours without carry-less multiply", Median(portable));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 7;
    const char* override_dir = getenv("SETUPKIT_SHARED_DIR");
    const fs::path shared = override_dir && *override_dir ? override_dir : SETUPKIT_SHARED_DIR;
    const fs::path corpus = shared / "corpus";
    std::error_code ec;
    if (!fs::is_directory(corpus, ec)) {
        printf("decode_bench: skipped: the shared corpus (%s) is not beside this checkout\n", corpus.string().c_str());
        return 0;
    }
#ifndef SETUPKIT_HAVE_ZLIB
    printf("decode_bench: zlib's columns skipped: zlib1g-dev was not found when this was built\n");
#endif
    Scratch scratch;
    const fs::path archive = scratch.dir / "corpus.rar";
    const fs::path gzip = scratch.dir / "corpus.gz";
    std::vector<uint8_t> data;
    if (!PackCorpus(corpus, archive) || TestArchive(archive, &data) != data.size() || data.empty()) {
        fprintf(stderr, "decode_bench: packing the corpus, or testing the archive, failed\n");
        return 1;
    }
#ifdef SETUPKIT_HAVE_ZLIB
    if (!WriteGzip(data, gzip)) {
        fprintf(stderr, "decode_bench: deflating the corpus failed\n");
        return 1;
    }
    const AnchorRun zlib = [](const fs::path& input, std::vector<uint8_t>*) { return InflateFile(input); };
#else
    const AnchorRun zlib = nullptr;
#endif
    if (!DecoderTable("Decoder", archive, data.size(), runs, "zlib inflate (deflate level 6, gzip)", zlib, gzip)) {
        fprintf(stderr, "decode_bench: a run failed its checksums\n");
        return 1;
    }
#ifdef SETUPKIT_HAVE_LIBDEFLATE
    const fs::path libdeflateGzip = scratch.dir / "corpus-libdeflate.gz";
    if (!WriteLibdeflateGzip(data, libdeflateGzip)) {
        fprintf(stderr, "decode_bench: libdeflate's compression of the corpus failed\n");
        return 1;
    }
    if (!DecoderTable("Decoder against the fastest inflate", archive, data.size(), runs,
                      "libdeflate (level 12, gzip, in memory)", LibdeflateFile, libdeflateGzip)) {
        fprintf(stderr, "decode_bench: a run failed its checksums\n");
        return 1;
    }
#else
    printf(
        "\ndecode_bench: the libdeflate table skipped: libdeflate-dev was not found when this"
        " was built\n");
#endif
    CrcTable(data, runs);
    return 0;
}
