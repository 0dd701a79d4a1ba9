// The setup's pre-scan, as the dialog runs it before it opens (the engine
// with the pre-scan's own callback, ScanEntry), timed on a small setup and a
// large one: the large one's pre-scan should cost no more than the small
// one's plus the walk over the large one's headers (within 1.2x), since only
// the descriptor files at the archive's front are decoded. Beside it, for
// scale, a test of the large setup (every entry decoded and its CRC-32
// checked), and its output speed.
// Built natively and for Windows (run under Wine by bench/run.sh); CPU
// time of the process (user and system: the header walk is mostly reads),
// runs interleaved, medians.
//
// Usage: prescan_bench SMALL_SETUP LARGE_SETUP [RUNS] (default 5)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/cpu_time.h"
#include "engine/extract.h"
#include "setup/core/prescan.h"
#include "setup/core/state.h"

namespace {

int PreScanCallback(char* name, const uint8_t* data, uint32_t size, void* user) {
    return ScanEntry(static_cast<SetupState*>(user), nullptr, name, data, size);
}

struct Totals {
    uint64_t bytes;
    int failed;
};

int SkipEverything(char* name, const uint8_t*, uint32_t, void*) {
    SkipEntry(name);
    return 0;
}

void CountEntry(const FileHeader* h, const char*, EntryStatus status, void* user) {
    Totals* totals = static_cast<Totals*>(user);
    totals->bytes += h->unpackedSize;
    if (status != ENTRY_OK && status != ENTRY_NOT_CHECKED) totals->failed = 1;
}

bool PreScan(const char* path) {
    static SetupState state;
    state = SetupState();
    return ExtractArchive(path, PreScanCallback, &state) == EXTRACT_OK;
}

// Every entry skipped, with the observer asking for headers only or for a
// test of every entry; the unpacked bytes counted.
bool Walk(const char* path, bool test, uint64_t* bytes) {
    Totals totals = {0, 0};
    ExtractObserver observer = {};
    observer.onEntryDone = CountEntry;
    observer.headersOnly = test ? 0 : 1;
    observer.verifySkipped = test ? 1 : 0;
    const int result = ExtractArchiveObserved(path, SkipEverything, &totals, &observer, nullptr);
    if (bytes) *bytes = totals.bytes;
    return result == EXTRACT_OK && !totals.failed;
}

// Seconds per call: the call is repeated until a fifth of a second has gone
// by, as Wine counts process time in steps of 10 ms.
template <class F>
double Seconds(F run, bool* ok) {
    const double start = ProcessCpuSeconds();
    double elapsed = 0;
    int calls = 0;
    do {
        if (!run()) *ok = false;
        ++calls;
        elapsed = ProcessCpuSeconds() - start;
    } while (elapsed < 0.2);
    return elapsed / calls;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: prescan_bench SMALL_SETUP LARGE_SETUP [RUNS]\n");
        return 2;
    }
    const char* small = argv[1];
    const char* large = argv[2];
    const int runs = argc > 3 && atoi(argv[3]) > 0 ? atoi(argv[3]) : 5;
    bool ok = true;
    uint64_t largeBytes = 0;
    std::vector<double> smallScan, largeWalk, largeScan, largeTest;
    for (int i = 0; i < runs; i++) {
        smallScan.push_back(Seconds([&] { return PreScan(small); }, &ok));
        largeWalk.push_back(Seconds([&] { return Walk(large, false, nullptr); }, &ok));
        largeScan.push_back(Seconds([&] { return PreScan(large); }, &ok));
        if (i < 3) largeTest.push_back(Seconds([&] { return Walk(large, true, &largeBytes); }, &ok));
    }
    if (!ok) {
        fprintf(stderr, "prescan_bench: a setup could not be read, or an entry failed its test\n");
        return 1;
    }
    const double anchor = Median(smallScan) + Median(largeWalk);
    printf("\nPre-scan of a %.0f MB setup, median of %d runs (CPU time)\n%-46s %10s\n", largeBytes / 1e6, runs, "",
           "ms");
    printf("%-46s %10.2f\n", "pre-scan, large setup", 1e3 * Median(largeScan));
    printf("%-46s %10.2f\n", "pre-scan, sample setup", 1e3 * Median(smallScan));
    printf("%-46s %10.2f\n", "header walk, large setup", 1e3 * Median(largeWalk));
    printf("%-46s %10.2f\n", "sample pre-scan + large header walk", 1e3 * anchor);
    printf("%-46s %10.2f   goal: at most 1.2\n", "ratio (large pre-scan / that sum)", Median(largeScan) / anchor);
    const double test = Median(largeTest);
    printf("%-46s %10.2f   (%.0f MB/s)\n", "for scale: test of the large setup (all decoded)", 1e3 * test,
           largeBytes / 1e6 / test);
    return 0;
}
