// Decompression speed on the compressible third-party archives: each one is
// run through the whole engine (block walk, decoding, CRC-32), writing
// nothing, and every compressed entry must pass its checksum or the benchmark
// fails. Reported: MB (10^6 bytes) of unpacked output per second of CPU time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/extract.h"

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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
