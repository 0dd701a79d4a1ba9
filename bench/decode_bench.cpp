// Decompression speed on the compressible third-party archives, and on the
// shared corpus packed solid by our own packer at levels 3 and 5: each one is
// run through the whole engine (block walk, decoding, CRC-32), writing
// nothing, and every compressed entry must pass its checksum or the benchmark
// fails. Reported: MB (10^6 bytes) of unpacked output per second of CPU time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/extract.h"
#include "packer/pack_product.h"

namespace {

// Archives whose entries are mostly compressed with the version-2.0 method.
const char* const kArchives[] = {
    "BIGLZ.RAR", "Rar2.rar", "AY.RAR", "BoatModernEnglish-regular-unpack20.rar",
    "rar2_lz.rar", "SOLID.RAR", "test_v2solid5.rar",
};

struct Tally {
    uint64_t decodedBytes;  // unpacked bytes of compressed entries that passed
    int failures;
};

int SkipEntry(char* name, const uint8_t*, uint32_t, void*) {
    name[0] = '\0';  // verified through the observer, written nowhere
    return 0;
}

void CountEntry(const FileHeader* h, const char*, EntryStatus status, void* user) {
    Tally* t = static_cast<Tally*>(user);
    if (h->method == 0x30 || (h->attributes & 0x10)) return;
    if (status == ENTRY_OK)
        t->decodedBytes += h->unpackedSize;
    else
        t->failures++;
}

void ExtractArchiveBench(benchmark::State& state, const std::string& path) {
    ExtractObserver observer{};
    observer.onEntryDone = CountEntry;
    observer.verifySkipped = 1;
    observer.keepGoing = 1;
    uint64_t perRun = 0;
    for (auto _ : state) {
        Tally tally{0, 0};
        const int result = ExtractArchiveObserved(path.c_str(), SkipEntry, &tally, &observer, nullptr);
        if (result != EXTRACT_OK || tally.failures != 0) {
            state.SkipWithError("an entry failed its checksum");
            return;
        }
        perRun = tally.decodedBytes;
    }
    state.SetBytesProcessed(static_cast<int64_t>(perRun * state.iterations()));
    state.counters["MB"] = benchmark::Counter(static_cast<double>(perRun) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// Packs the corpus folder into one solid archive at the given level; "" when
// that fails.
std::string PackCorpus(const std::filesystem::path& corpus, int level) {
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                      ("setupkit-decode-bench-L" + std::to_string(level) + ".rar");
    PackOptions options;
    options.productDir = corpus;
    options.output = out;
    options.level = level;
    options.verify = false;  // the benchmark checks every entry itself
    PackReport report;
    return PackProduct(options, &report) == PACK_OK ? out.string() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    const char* override_dir = getenv("SETUPKIT_SHARED_DIR");
    const std::string shared = override_dir && *override_dir ? override_dir : SETUPKIT_SHARED_DIR;
    const std::filesystem::path fixtures = std::filesystem::path(shared) / "fixtures" / "real";
    std::error_code ec;
    if (!std::filesystem::is_directory(fixtures, ec)) {
        printf("decode_bench: skipped: the shared fixtures folder (%s) is not beside this checkout\n",
               fixtures.string().c_str());
        return 0;
    }
    for (const char* name : kArchives) {
        const std::string path = (fixtures / name).string();
        if (!std::filesystem::exists(path, ec)) continue;
        benchmark::RegisterBenchmark((std::string("Extract/") + name).c_str(), ExtractArchiveBench,
                                     path)
            ->Unit(benchmark::kMillisecond);
    }
    std::vector<std::string> packed;
    const std::filesystem::path corpus = std::filesystem::path(shared) / "corpus";
    if (std::filesystem::is_directory(corpus, ec)) {
        for (int level : {3, 5}) {
            const std::string path = PackCorpus(corpus, level);
            if (path.empty()) {
                fprintf(stderr, "decode_bench: packing the corpus at level %d failed\n", level);
                continue;
            }
            packed.push_back(path);
            benchmark::RegisterBenchmark(("Extract/corpus-solid-L" + std::to_string(level)).c_str(),
                                         ExtractArchiveBench, path)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& path : packed) std::filesystem::remove(path, ec);
    return 0;
}
