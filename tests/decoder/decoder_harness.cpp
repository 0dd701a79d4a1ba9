/*
 * Runs an archive through the extractor and collects the status and output of its file entries.
 * Two callbacks share one RunState: NameOutput chooses a numbered file for an entry and
 * RecordStatus notes how it ended; Run then pairs the two lists by index and reads the files back.
 */
#include "decoder_harness.h"

#include <cstdio>

TestEntry PackedEntry(const std::string& name, const Bytes& packed, const Bytes& expected, bool solid) {
    TestEntry e;
    e.name = name;
    e.data = expected;
    e.packed = packed;
    e.usePacked = true;
    e.method = 0x33;
    if (solid) e.flags |= 0x0010;
    return e;
}

namespace {

struct RunState {
    const TempDir* dir;
    int index;
    bool skipAll;
    std::vector<EntryOutcome> entries;
    std::vector<std::string> paths;
};

int NameOutput(char* name, const uint8_t*, uint32_t, void* user) {
    RunState* run = static_cast<RunState*>(user);
    // No path is stored for a skipped entry, so when verifying, Run's loop has nothing to read and
    // kept stays false.
    if (run->skipAll) {
        SkipEntry(name);
        return 0;
    }
    // A numbered name keeps entries apart even if the archive gives two of them the same name.
    const std::string path = run->dir->File("out" + std::to_string(run->index++));
    snprintf(name, 260, "%s", path.c_str());
    run->paths.push_back(path);
    return 0;
}

void RecordStatus(const FileHeader* header, const char* name, EntryStatus status, void* user) {
    RunState* run = static_cast<RunState*>(user);
    if (header->attributes & 0x10) return;  // directories
    run->entries.push_back({name, status, false, {}});
}

RunOutcome Run(const std::string& path, const TempDir& dir, bool skipAll) {
    RunState run{&dir, 0, skipAll, {}, {}};
    ExtractObserver observer{};
    observer.onEntryDone = RecordStatus;
    observer.verifySkipped = true;
    observer.keepGoing = true;
    RunOutcome out;
    out.result = ExtractArchiveObserved(path.c_str(), NameOutput, &run, &observer, nullptr);
    // Stops at the shorter list. The files are read now, while the caller's temporary directory
    // object is still alive.
    for (size_t i = 0; i < run.entries.size() && i < run.paths.size(); i++) {
        run.entries[i].kept = FileExists(run.paths[i]);
        if (run.entries[i].kept) run.entries[i].output = ReadFileBytes(run.paths[i]);
    }
    out.entries = std::move(run.entries);
    return out;
}

}  // namespace

RunOutcome RunArchive(const ArchiveWriter& archive) {
    TempDir dir;
    const std::string path = dir.File("test.rar");
    archive.WriteTo(path);
    return Run(path, dir, false);
}

RunOutcome ExtractArchiveFile(const std::string& path) {
    TempDir dir;
    return Run(path, dir, false);
}

RunOutcome VerifyArchiveFile(const std::string& path) {
    TempDir dir;
    return Run(path, dir, true);
}
