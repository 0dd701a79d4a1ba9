// Whole-engine fuzz target: the input is an archive file. It is walked twice:
// headers only, as setupkit list does, and with every entry unpacked and its
// checksum tested (skipped entries are verified), going on past failures, as
// setupkit test does, so one input reaches every entry it holds. Both walks
// must see the same blocks and agree on whether the archive is usable.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/extract.h"

namespace {

struct Walk {
    bool collect;                  // entries go to memory, else verified only
    std::vector<int32_t> offsets;  // of every file header the observer saw
};

// Entries are collected in memory or verified without being kept, chosen by
// the input's last byte, so both destinations are exercised.
int Route(char* name, const uint8_t*, uint32_t, void* user) {
    if (static_cast<Walk*>(user)->collect) {
        CollectEntry(name, FIRST_COLLECT_TAG);
    } else {
        SkipEntry(name);
    }
    return 0;
}

void NoteOffset(const FileHeader*, const char*, int32_t offset, void* user) {
    static_cast<Walk*>(user)->offsets.push_back(offset);
}

int RunWalk(const char* path, bool headersOnly, Walk* walk) {
    ExtractObserver observer{};
    observer.onEntry = NoteOffset;
    observer.headersOnly = headersOnly;
    observer.verifySkipped = true;
    observer.keepGoing = true;
    return ExtractArchiveObserved(path, Route, walk, &observer, nullptr);
}

const std::string& TempPath() {
    static const std::string path = [] {
        const char* dir = getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/setupkit-fuzz-extract-" + std::to_string(getpid()) + ".rar";
    }();
    return path;
}

void RemoveTemp() { remove(TempPath().c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string& path = TempPath();
    static const int removeAtExit = atexit(RemoveTemp);
    (void)removeAtExit;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    const bool collect = size > 0 && (data[size - 1] & 1);
    Walk listed{collect, {}}, tested{collect, {}};
    const int listResult = RunWalk(path.c_str(), true, &listed);
    const int testResult = RunWalk(path.c_str(), false, &tested);
    // A run that ran out of memory for a collected entry ends early; every
    // other one walks exactly the blocks the headers-only walk walked.
    if (testResult == EXTRACT_NO_COPY_BUFFER) return 0;
    if (listed.offsets != tested.offsets) abort();
    if ((listResult == EXTRACT_OK) != (testResult == EXTRACT_OK)) abort();
    return 0;
}
