// Whole-engine fuzz target: the input is an archive file. Every entry is
// unpacked and its checksum tested (skipped entries are verified), and the
// run goes on past failures, so one input reaches every entry it holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/extract.h"

namespace {

// Entries are collected in memory or verified without being kept, chosen by
// the input's last byte, so both destinations are exercised.
int Route(char* name, const uint8_t*, uint32_t, void* user) {
    name[0] = *static_cast<const bool*>(user) ? '\x01' : '\0';
    return 0;
}

const std::string& TempPath() {
    static const std::string path = [] {
        const char* dir = getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/setupkit-fuzz-extract-" +
               std::to_string(getpid()) + ".rar";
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
    bool collect = size > 0 && (data[size - 1] & 1);
    ExtractObserver observer{};
    observer.verifySkipped = 1;
    observer.keepGoing = 1;
    ExtractArchiveObserved(path.c_str(), Route, &collect, &observer, nullptr);
    return 0;
}
