// Skipped entries of solid runs: decoded only when a later entry of their
// run is wanted, and reported in order all the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "compressor/encoder.h"
#include "engine_run.h"

namespace {

struct SolidEntry {
    std::string name;
    Bytes data;
    bool stored;  // copied as it is, outside the window
    bool solid;   // goes on from the entry before
};

// Words drawn from a small vocabulary, with each entry repeating lines of
// the one before it: later entries lean on the window of earlier ones.
std::vector<SolidEntry> Entries() {
    const char* words[] = {"setup ", "window ", "entry ", "solid ", "table ", "match ", "\n"};
    std::vector<SolidEntry> entries = {{"a.txt", {}, false, false}, {"b.txt", {}, false, true},
                                       {"c.bin", {}, true, false},  {"d.txt", {}, false, true},
                                       {"e.txt", {}, false, true},  {"f.txt", {}, false, false},
                                       {"g.txt", {}, false, true},  {"h.txt", {}, false, true}};
    uint32_t seed = 12345;
    Bytes previous;
    for (SolidEntry& e : entries) {
        for (int i = 0; i < 3000; i++) {
            seed = seed * 1103515245u + 12345u;
            const std::string word = words[(seed >> 16) % 7];
            e.data.insert(e.data.end(), word.begin(), word.end());
            if (i % 50 == 0 && !previous.empty()) {
                const size_t at = (seed >> 8) % (previous.size() / 2);
                e.data.insert(e.data.end(), previous.begin() + at, previous.begin() + at + 200);
            }
        }
        previous = e.data;
    }
    return entries;
}

void CollectPacked(void* user, const uint8_t* data, size_t size, bool entryDone) {
    auto* packed = static_cast<std::vector<Bytes>*>(user);
    packed->back().insert(packed->back().end(), data, data + size);
    if (entryDone) packed->emplace_back();
}

// The entries as a solid archive; damaged names an entry whose packed data
// gets a byte flipped in its middle.
Bytes SolidArchive(const std::vector<SolidEntry>& entries, const std::string& damaged = "") {
    std::vector<Bytes> packed(1);
    LzEncoder* encoder = CreateLzEncoder(3, 1 << 20, CollectPacked, &packed);
    for (const SolidEntry& e : entries) {
        if (e.stored) continue;
        BeginLzEntry(encoder, e.solid);
        FeedLzEntry(encoder, e.data.data(), e.data.size());
        EndLzEntry(encoder);
    }
    FinishLzEncoder(encoder);
    DestroyLzEncoder(encoder);
    ArchiveWriter writer(ARCHIVE_SOLID);
    size_t next = 0;
    for (const SolidEntry& e : entries) {
        TestEntry t;
        t.name = e.name;
        t.data = e.data;
        if (!e.stored) {
            t.method = 0x33;
            t.usePacked = true;
            t.packed = packed[next++];
            if (e.solid) t.flags |= FLAG_SOLID;
            if (e.name == damaged) t.packed[t.packed.size() / 2] ^= 0x5A;
        }
        writer.Add(t);
    }
    return writer.bytes();
}

// Collects the wanted entries in memory and skips the others.
EngineRun Wanting(const std::set<std::string>& wanted) {
    EngineRun run;
    run.firstCall = [wanted](std::string& name, uint32_t) {
        name = wanted.count(name) ? "\x01" : "";
        return 0;
    };
    return run;
}

struct SkipCase {
    const char* what;
    std::set<std::string> wanted;
    bool verifySkipped;
};

}  // namespace

// Whatever is wanted, every entry is offered and reported in order, wanted
// ones arrive whole, skipped ones are not tested (unless the observer asks
// for it): what decoding every entry in its turn gives.
TEST(SkippedEntries, ReportedInOrderAndWantedOnesDecodeWhole) {
    TempDir dir;
    const std::vector<SolidEntry> entries = Entries();
    const std::string path = dir.File("solid.rar");
    WriteFileBytes(path, SolidArchive(entries));
    const SkipCase cases[] = {
        {"none wanted", {}, false},
        {"last wanted", {"h.txt"}, false},
        {"every other wanted", {"b.txt", "d.txt", "f.txt", "h.txt"}, false},
        {"after the stored entry", {"d.txt"}, false},
        {"after skipped ones in a new solid run", {"h.txt", "a.txt"}, false},
        {"only the new run's start", {"f.txt"}, false},
        {"all wanted", {"a.txt", "b.txt", "c.bin", "d.txt", "e.txt", "f.txt", "g.txt", "h.txt"}, false},
        {"skipped ones verified", {"e.txt"}, true},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run = Wanting(c.wanted);
        ExtractObserver observer = {};
        observer.verifySkipped = c.verifySkipped;
        ASSERT_EQ(run.Run(path, &observer), EXTRACT_OK);
        ASSERT_EQ(run.statuses.size(), entries.size());
        size_t call = 0;
        for (size_t i = 0; i < entries.size(); i++) {
            const bool wanted = c.wanted.count(entries[i].name) > 0;
            EXPECT_EQ(run.statuses[i].first, entries[i].name);
            EXPECT_EQ(run.statuses[i].second, wanted || c.verifySkipped ? ENTRY_OK : ENTRY_NOT_CHECKED)
                << entries[i].name;
            ASSERT_LT(call, run.calls.size());
            EXPECT_EQ(run.calls[call].name, entries[i].name);
            EXPECT_FALSE(run.calls[call++].second);
            if (!wanted) continue;
            ASSERT_LT(call, run.calls.size());
            EXPECT_TRUE(run.calls[call].second);
            EXPECT_TRUE(run.calls[call++].data == entries[i].data) << entries[i].name;
        }
        EXPECT_EQ(call, run.calls.size());
    }
}

// Damaged packed data in a skipped entry: a run that wants nothing after it
// in its solid run never decodes it and ends well; one that wants a later
// entry of the run decodes it first and that entry fails; verifying skipped
// entries finds it where it is.
TEST(SkippedEntries, DamageCountsOnlyWhereItIsDecoded) {
    TempDir dir;
    const std::vector<SolidEntry> entries = Entries();
    const std::string path = dir.File("damaged.rar");
    WriteFileBytes(path, SolidArchive(entries, "d.txt"));
    {
        EngineRun run = Wanting({"a.txt", "f.txt", "h.txt"});  // around it, not after it
        EXPECT_EQ(run.Run(path), EXTRACT_OK);
        ASSERT_EQ(run.statuses.size(), entries.size());
        EXPECT_EQ(run.statuses[3].second, ENTRY_NOT_CHECKED);
        EXPECT_EQ(run.statuses[7].second, ENTRY_OK);
    }
    {
        EngineRun run = Wanting({"e.txt"});
        EXPECT_EQ(run.Run(path), EXTRACT_BAD_CRC);
        ASSERT_EQ(run.statuses.size(), 5u);
        EXPECT_EQ(run.statuses[4], std::make_pair(std::string("e.txt"), ENTRY_BAD_CRC));
    }
    {
        EngineRun run = Wanting({});
        ExtractObserver observer = {};
        observer.verifySkipped = true;
        observer.keepGoing = true;
        EXPECT_EQ(run.Run(path, &observer), EXTRACT_OK);
        ASSERT_EQ(run.statuses.size(), entries.size());
        EXPECT_EQ(run.statuses[3].second, ENTRY_BAD_CRC);
        EXPECT_EQ(run.statuses[5].second, ENTRY_OK);  // a new solid run starts clean
    }
}

// Not in the Windows tree: under Wine the count would be Wine's own.
#ifndef _WIN32
// Bytes this process has read from files so far (Linux's count, which every
// read adds to); -1 where the system does not say.
int64_t BytesReadSoFar() {
    FILE* io = fopen("/proc/self/io", "r");
    if (!io) return -1;
    long long value = -1;
    if (fscanf(io, "rchar: %lld", &value) != 1) value = -1;
    fclose(io);
    return value;
}

// A run that wants nothing reads no packed data at all: only the headers.
// Wanting the last entry decodes its whole solid run, and only that run.
TEST(SkippedEntries, NothingWantedDecodesNothing) {
    if (BytesReadSoFar() < 0) SKIP_UNLESS_CI("the system does not count the bytes read (/proc/self/io)");
    TempDir dir;
    const std::string path = dir.File("solid.rar");
    const std::vector<SolidEntry> entries = Entries();
    WriteFileBytes(path, SolidArchive(entries));
    EngineRun walk;
    ExtractObserver headersOnly = {};
    headersOnly.headersOnly = true;
    ASSERT_EQ(walk.Run(path, &headersOnly), EXTRACT_OK);
    uint64_t dataBytes = 0, lastRun = 0;
    for (const FileHeader& h : walk.headers) {
        dataBytes += h.packedSize;
        if (h.method != METHOD_STORED && !(h.blockFlags & FLAG_SOLID)) lastRun = 0;
        if (h.method != METHOD_STORED) lastRun += h.packedSize;  // f.txt, g.txt, h.txt
    }
    const uint64_t headerBytes = std::filesystem::file_size(path) - dataBytes;
    for (const bool wantLast : {false, true}) {
        SCOPED_TRACE(wantLast ? "last wanted" : "none wanted");
        // Unbuffered, so the count is what the engine asked for (the
        // Windows stream has no buffer of its own).
#ifdef _WIN32
        Stream archive = OpenArchiveShared(path.c_str());
        ASSERT_NE(archive, nullptr);
#else
        FILE* archive = fopen(path.c_str(), "rb");
        ASSERT_NE(archive, nullptr);
        setvbuf(archive, nullptr, _IONBF, 0);
#endif
        const int64_t before = BytesReadSoFar();
        const ExtractResult result = ExtractArchiveFromStream(
            archive,
            [](char* name, const uint8_t* data, uint32_t, void* user) {
                const bool want = *static_cast<bool*>(user) && std::string(name) == "h.txt";
                if (!data && want) CollectEntry(name, FIRST_COLLECT_TAG);
                if (!data && !want) SkipEntry(name);
                return 0;
            },
            const_cast<bool*>(&wantLast), nullptr, nullptr);
        const uint64_t read = static_cast<uint64_t>(BytesReadSoFar() - before);
        CloseStream(archive);
        EXPECT_EQ(result, EXTRACT_OK);
        // The count includes the few hundred bytes of reading it.
        constexpr uint64_t kSlack = 1024;
        if (wantLast) {
            EXPECT_GE(read, headerBytes + lastRun);
            EXPECT_LT(read, headerBytes + lastRun + kSlack);
        } else {
            EXPECT_LT(read, headerBytes + kSlack);
        }
    }
}
#endif
