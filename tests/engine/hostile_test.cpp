// Hostile archives: one row per way a header, a cut or a packed stream can
// try to mislead the engine. Every row must end (the test finishing is the
// check: before the forward-only walk some never did), stay in its buffers
// (the sanitizer tree), and end as the row says; nothing missing or damaged
// may pass for complete. Each row is also walked headers-only (list) and as
// a test run (test): both must walk the same blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "decoder/bit_writer.h"
#include "engine/lz_tables.h"
#include "engine_run.h"

namespace {

// These two must stay above kSecondEntry, which is computed from kAlpha at startup: globals of one
// source file are initialised in the order they are defined.
const Bytes kAlpha = BytesOf("alpha bytes\n");
const Bytes kBeta = BytesOf("the second entry\n");

ArchiveWriter TwoEntries() { return ArchiveWriter().AddStored("a", kAlpha).AddStored("b", kBeta); }
// Where the second entry's header starts in TwoEntries().
const size_t kSecondEntry = ArchiveWriter().AddStored("a", kAlpha).bytes().size();

// `size` must not exceed the file's size, since an iterator past the end is undefined; callers
// pass offsets taken from the same bytes.
Bytes Cut(const Bytes& file, size_t size) { return Bytes(file.begin(), file.begin() + size); }

// Works on its own copy, so one `sealed` archive can serve many rows. at() throws on an offset
// outside the file instead of writing there, and the XOR changes exactly one bit.
Bytes WithByteFlipped(Bytes file, size_t at) {
    file.at(at) ^= 0x20;
    return file;
}

Bytes Join(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A plain entry whose sizes and flags are left at their defaults; rows then override just the
// fields they lie about.
TestEntry Entry(const std::string& name, const Bytes& data) {
    TestEntry e;
    e.name = name;
    e.data = data;
    return e;
}

// A compressed entry whose header promises `unpackedSize` bytes of `crcOf`.
TestEntry Compressed(const std::string& name, const Bytes& packed, uint32_t unpackedSize, const Bytes& crcOf = {},
                     bool solid = false) {
    // `crcOf` goes in as the entry's data while usePacked puts `packed` into the archive, so the
    // checksum can describe bytes the stream does not yield.
    TestEntry e = Entry(name, crcOf);
    e.packed = packed;
    e.usePacked = true;
    e.method = 0x33;
    if (solid) e.flags |= 0x0010;
    e.overrideUnpackedSize = true;
    e.unpackedSize = unpackedSize;
    return e;
}

// Three literals and then the end of the input. Under the uniform header a symbol's own value is
// its code, which is why characters are put directly with kMainCodeBits bits.
Bytes TinyStream() {
    BitWriter w;
    PutUniformHeader(w);
    for (char c : std::string("abc")) w.Put(static_cast<uint8_t>(c), kMainCodeBits);
    return w.Finish();
}

// 301 table headers in a row and not one output byte. A decoder that only watched its output count
// would see no progress, so it has to stop when the input runs out.
Bytes EndlessTableHeaders() {
    BitWriter w;
    PutUniformHeader(w);
    for (int i = 0; i < 300; i++) {
        w.Put(kSymbolNewTables, kMainCodeBits);  // main: a new table header follows
        PutUniformHeader(w);
    }
    return w.Finish();
}

// Each symbol uses up input but yields nothing, so the promised size is never reached and only the
// end of the packed data can finish the entry.
Bytes ZeroLengthRepeats() {
    BitWriter w;
    PutUniformHeader(w);
    // Repeat the last match: after a non-solid start it has length 0.
    for (int i = 0; i < 200000; i++) w.Put(kSymbolRepeatLast, kMainCodeBits);
    return w.Finish();
}

// An audio block, which the engine does not decode, then bytes of its data.
Bytes AudioStream() {
    BitWriter w;
    PutAudioHeader(w);
    w.Put(0x5A5A5A, 24);
    return w.Finish();
}

// The blocks between the two entries carry neither extra header fields nor data, so the walk
// advances by a bare header each time and must still reach "b".
Bytes ManyEmptyBlocks(int count) {
    ArchiveWriter a;
    a.AddStored("a", kAlpha);
    for (int i = 0; i < count; i++) a.AddBlock(0x79, 0, {}, {});
    return a.AddStored("b", kBeta).bytes();
}

// One archive and what a writing run must make of it. What the list and test walks must return is
// not stored here; the test derives it from `result`.
struct HostileCase {
    const char* what;
    Bytes file;
    int result;  // of a run that writes every entry it is offered
    BadArchiveReason reason;
    // 0 in rows where a marked archive is cut or altered: it must be refused before its first
    // entry is offered. Unmarked ones offer what comes before the damage, so a bad second header
    // gives 1.
    size_t offered;  // entries offered to the callback
    int lastStatus;  // of the last entry, or kAnyStatus
};
// Has to differ from every ENTRY_ status, or rows expecting that status would silently go
// unchecked.
constexpr int kAnyStatus = -1;

// Builds the false headers first, each a normal entry with a few fields overridden, then the rows
// that place them behind a sound entry "a" or cut and alter whole archives.
std::vector<HostileCase> Cases() {
    TestEntry dirBack = Entry("d", {});
    // With no data area announced, a packed size in this header contradicts its flags; the row
    // expects a bad header, not a cut archive.
    dirBack.flags = 0x00E0;  // a directory, no data area announced
    dirBack.attributes = 0x10;
    dirBack.overridePackedSize = true;
    dirBack.packedSize = 32 + 1;  // the data start would be its own header
    TestEntry labelBack = Entry("VOLUME", {});
    labelBack.flags = 0;
    labelBack.attributes = 0x08;
    labelBack.overridePackedSize = true;
    // Traced: kSecondEntry is 20 + 33 + 12 = 65, the label's header is 38 bytes long and ends at
    // 103, and the packed size is 83. Subtracting it gives 20, where the header of "a" starts.
    labelBack.packedSize = static_cast<uint32_t>(kSecondEntry - 20 + 32 + 6);  // back to "a"
    TestEntry wraps = Entry("w", kAlpha);
    wraps.overridePackedSize = true;
    wraps.packedSize = 0xFFFFFFFFu - (32 + 1) + 1 + 5;  // a 32-bit sum lands in its own name
    TestEntry signedOverflow = Entry("s", kAlpha);
    signedOverflow.flags = 0;
    signedOverflow.overridePackedSize = true;
    // One more than a signed 32-bit integer can hold, so read as signed it would turn negative and
    // move the walk backwards.
    signedOverflow.packedSize = 0x80000000u;
    TestEntry pastTheEnd = Entry("p", kAlpha);
    pastTheEnd.overridePackedSize = true;
    // Announces 1012 bytes where 12 follow, so the data area would end 1000 bytes behind the end
    // of the file.
    pastTheEnd.packedSize = static_cast<uint32_t>(kAlpha.size() + 1000);
    TestEntry storedShort = Entry("short", BytesOf("12345"));
    storedShort.overrideUnpackedSize = true;
    // Only the unpacked size lies here; the packed size still matches the five bytes, so the block
    // walk is sound and the fault shows in the entry's status.
    storedShort.unpackedSize = 0x7FFFFFFF;

    // The same two entries twice: "unmarked" rows use `two`, "marked" rows use `sealed`. Cut at
    // kSecondEntry, the first still ends well with one entry, while the second must be reported as
    // cut.
    const Bytes two = TwoEntries().bytes();
    const Bytes sealed = TwoEntries().Seal().bytes();
    // A fixed seed gives the same tail on every run, so a failure can be repeated.
    std::mt19937 random(5);
    Bytes tail(3000);
    for (uint8_t& b : tail) b = static_cast<uint8_t>(random());
    const Bytes entryLike = ArchiveWriter().AddStored("planted", kAlpha).bytes();
    // Drops the 20 bytes of signature and main header, so the appended bytes start directly with a
    // file header, just as a further entry of the same archive would.
    const Bytes plantedEntry(entryLike.begin() + 20, entryLike.end());

    // Offsets in the rows: 20 + 32 is the first entry's name, behind 20 leading bytes and 32 fixed
    // header bytes, and kSecondEntry + 32 the second's. Byte 10 holds the main header's flags: 7
    // signature bytes, 2 of checksum and 1 of type come before it.
    return {
        {"directory whose packed size points its data back at its own header",
         ArchiveWriter().AddStored("a", kAlpha).Add(dirBack).AddStored("b", kBeta).bytes(), EXTRACT_BAD_ARCHIVE,
         BAD_ARCHIVE_BAD_HEADER, 1, kAnyStatus},
        {"volume label whose packed size points back to an earlier entry",
         ArchiveWriter().AddStored("a", kAlpha).Add(labelBack).AddStored("b", kBeta).bytes(), EXTRACT_BAD_ARCHIVE,
         BAD_ARCHIVE_BAD_HEADER, 1, kAnyStatus},
        {"packed size within the header size of 4 GiB",
         ArchiveWriter().AddStored("a", kAlpha).Add(wraps).AddStored("b", kBeta).bytes(), EXTRACT_BAD_ARCHIVE,
         BAD_ARCHIVE_CUT, 1, kAnyStatus},
        {"packed size of 2 GiB without the data flag",
         ArchiveWriter().AddStored("a", kAlpha).Add(signedOverflow).bytes(), EXTRACT_BAD_ARCHIVE,
         BAD_ARCHIVE_BAD_HEADER, 1, kAnyStatus},
        {"packed size past the end of the file", ArchiveWriter().AddStored("a", kAlpha).Add(pastTheEnd).bytes(),
         EXTRACT_BAD_ARCHIVE, BAD_ARCHIVE_CUT, 1, kAnyStatus},
        {"header size below 7 mid-archive",
         ArchiveWriter().AddStored("a", kAlpha).AddRaw({0, 0, 0x74, 0, 0x80, 6, 0}).bytes(), EXTRACT_BAD_ARCHIVE,
         BAD_ARCHIVE_BAD_HEADER, 1, kAnyStatus},
        {"unmarked, cut right after an entry: nothing says more was to come", Cut(two, kSecondEntry), EXTRACT_OK,
         BAD_ARCHIVE_NONE, 1, ENTRY_OK},
        {"unmarked, cut inside the next header", Cut(two, kSecondEntry + 10), EXTRACT_BAD_ARCHIVE, BAD_ARCHIVE_CUT, 1,
         ENTRY_OK},
        {"unmarked, cut inside the last data area", Cut(two, two.size() - 3), EXTRACT_BAD_ARCHIVE, BAD_ARCHIVE_CUT, 1,
         ENTRY_OK},
        {"marked, cut right after an entry", Cut(sealed, kSecondEntry), EXTRACT_BAD_ARCHIVE, BAD_ARCHIVE_CUT, 0,
         kAnyStatus},
        {"marked, cut inside the end block", Cut(sealed, sealed.size() - 1), EXTRACT_BAD_ARCHIVE, BAD_ARCHIVE_CUT, 0,
         kAnyStatus},
        {"marked, a byte of the first name changed", WithByteFlipped(sealed, 20 + 32), EXTRACT_BAD_ARCHIVE,
         BAD_ARCHIVE_HEADER_CHECK, 0, kAnyStatus},
        {"marked, a byte of the second name changed", WithByteFlipped(sealed, kSecondEntry + 32), EXTRACT_BAD_ARCHIVE,
         BAD_ARCHIVE_HEADER_CHECK, 0, kAnyStatus},
        {"marked, the main header's flags changed", WithByteFlipped(sealed, 10), EXTRACT_BAD_ARCHIVE,
         BAD_ARCHIVE_HEADER_CHECK, 0, kAnyStatus},
        {"marked, the end block's check value changed", WithByteFlipped(sealed, sealed.size() - 7), EXTRACT_BAD_ARCHIVE,
         BAD_ARCHIVE_HEADER_CHECK, 0, kAnyStatus},
        {"marked, a signature's worth of bytes behind it", Join(sealed, tail), EXTRACT_OK, BAD_ARCHIVE_NONE, 2,
         ENTRY_OK},
        {"marked, a valid-looking entry behind it", Join(sealed, plantedEntry), EXTRACT_OK, BAD_ARCHIVE_NONE, 2,
         ENTRY_OK},
        {"unmarked, an end block followed by a valid-looking entry",
         ArchiveWriter().AddStored("a", kAlpha).AddBlock(0x7B, 0x4000, {}, {}).AddStored("b", kBeta).bytes(),
         EXTRACT_OK, BAD_ARCHIVE_NONE, 1, ENTRY_OK},
        {"100,000 empty blocks between two entries", ManyEmptyBlocks(100000), EXTRACT_OK, BAD_ARCHIVE_NONE, 2,
         ENTRY_OK},
        {"unpacked size of 2 GiB - 1 on a tiny stream",
         ArchiveWriter().Add(Compressed("big", TinyStream(), 0x7FFFFFFF)).bytes(), EXTRACT_BAD_CRC, BAD_ARCHIVE_NONE, 1,
         ENTRY_TRUNCATED},
        {"unpacked size of 2 GiB - 1 on five stored bytes", ArchiveWriter().Add(storedShort).bytes(), EXTRACT_BAD_CRC,
         BAD_ARCHIVE_NONE, 1, ENTRY_TRUNCATED},
        {"endless table headers", ArchiveWriter().Add(Compressed("tables", EndlessTableHeaders(), 0x7FFFFFFF)).bytes(),
         EXTRACT_BAD_CRC, BAD_ARCHIVE_NONE, 1, ENTRY_TRUNCATED},
        {"a long run of zero-length repeats",
         ArchiveWriter().Add(Compressed("repeats", ZeroLengthRepeats(), 0x7FFFFFFF)).bytes(), EXTRACT_BAD_CRC,
         BAD_ARCHIVE_NONE, 1, ENTRY_TRUNCATED},
        {"an audio block: detected, not decoded",
         ArchiveWriter().Add(Compressed("audio", AudioStream(), 1000, Bytes(1000, 7))).bytes(), EXTRACT_BAD_CRC,
         BAD_ARCHIVE_NONE, 1, ENTRY_UNSUPPORTED_AUDIO},
        {"a solid entry before any non-solid one: zeros from empty tables, not its data",
         ArchiveWriter().Add(Compressed("solid", RandomBytes(600, 3), 300, RandomBytes(300, 4), true)).bytes(),
         EXTRACT_BAD_CRC, BAD_ARCHIVE_NONE, 1, ENTRY_BAD_CRC},
    };
}

int WriteAll(std::string& name, const TempDir& dir, int* counter) {
    name = dir.File(std::to_string((*counter)++) + ".out");
    return 0;
}

// What one walk saw. Equal offsets from a list and a test walk show that both visited the same
// headers in the same order.
struct Walk {
    std::vector<int32_t> offsets;  // of every file header offered to the observer
    int result = 0;
};

// `user` is the pointer handed to ExtractArchiveObserved, so the cast holds only as long as
// WalkWith passes its Walk there.
void NoteOffset(const FileHeader*, const char*, int32_t offset, void* user) {
    static_cast<Walk*>(user)->offsets.push_back(offset);
}

int SkipAll(char* name, const uint8_t*, uint32_t, void*) {
    SkipEntry(name);
    return 0;
}

// Walks the archive without writing files. With headersOnly false, verifySkipped has the skipped
// data decoded, and keepGoing lets the walk pass entries that fail, so both modes can reach the
// same last block.
Walk WalkWith(const std::string& path, bool headersOnly) {
    Walk walk;
    ExtractObserver observer{};
    observer.onEntry = NoteOffset;
    observer.headersOnly = headersOnly;
    observer.verifySkipped = true;
    observer.keepGoing = true;
    walk.result = ExtractArchiveObserved(path.c_str(), SkipAll, &walk, &observer, nullptr);
    return walk;
}

}  // namespace

// Each row is run three times: once writing its entries, then as a list walk and a test walk over
// the same file.
TEST(Hostile, EveryRowEndsAsItSays) {
    for (const HostileCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each row, so the count of .out files sees only this row's output.
        TempDir dir;
        const std::string path = dir.File("hostile.rar");
        WriteFileBytes(path, c.file);
        EngineRun run;
        int counter = 0;
        run.firstCall = [&](std::string& name, uint32_t) { return WriteAll(name, dir, &counter); };
        EXPECT_EQ(run.Run(path), c.result);
        EXPECT_EQ(run.report.badArchiveReason, c.reason);
        EXPECT_EQ(run.calls.size(), c.offered);
        if (c.lastStatus != kAnyStatus) {
            // back() on an empty vector is undefined, so a run that reported no status must stop
            // here.
            ASSERT_FALSE(run.statuses.empty());
            EXPECT_EQ(run.statuses.back().second, c.lastStatus);
        }
        // A failed entry leaves no file behind: only those that passed are there.
        size_t passed = 0, files = 0;
        for (const auto& entry : run.statuses) passed += entry.second == ENTRY_OK;
        for (const auto& item : std::filesystem::directory_iterator(dir.path()))
            files += item.path().extension() == ".out";
        EXPECT_EQ(files, passed);

        const Walk listed = WalkWith(path, true);
        const Walk tested = WalkWith(path, false);
        EXPECT_EQ(listed.offsets, tested.offsets);
        // Damage inside an entry's data does not break the block walk: "endless table headers"
        // ends a writing run with EXTRACT_BAD_CRC, but both walks, which keep going, return
        // EXTRACT_OK. Only a bad archive stays bad in all three runs.
        const int walkResult = c.result == EXTRACT_BAD_ARCHIVE ? EXTRACT_BAD_ARCHIVE : EXTRACT_OK;
        EXPECT_EQ(listed.result, walkResult);
        EXPECT_EQ(tested.result, walkResult);
    }
}

// Names are delivered with at most 259 characters: one of 260 loses its last character and the
// entry is still offered. With 65,535 the header would need 32 + 65,535 = 65,567 bytes, more than
// its 16-bit size field can express, so it is refused as a bad header.
TEST(Hostile, NameLengths) {
    const struct {
        size_t stored;
        int result;
        size_t delivered;
    } cases[] = {{0, EXTRACT_OK, 0},
                 {259, EXTRACT_OK, 259},
                 {260, EXTRACT_OK, 259},
                 // No header holds 32 bytes and a name of 65,535: it cannot fit.
                 {65535, EXTRACT_BAD_ARCHIVE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir dir;
        const std::string path = dir.File("names.rar");
        ArchiveWriter().AddStored(std::string(c.stored, 'n'), kAlpha).WriteTo(path);
        EngineRun run;
        run.firstCall = [](std::string& name, uint32_t) {
            // Skips the entry, as only the name it was offered under matters here.
            name.clear();
            return 0;
        };
        EXPECT_EQ(run.Run(path), c.result);
        if (c.result == EXTRACT_OK) {
            // The name is read from calls[0] next, so a missing call must end the test first.
            ASSERT_EQ(run.calls.size(), 1u);
            EXPECT_EQ(run.calls[0].name, std::string(c.delivered, 'n'));
        } else {
            EXPECT_EQ(run.report.badArchiveReason, BAD_ARCHIVE_BAD_HEADER);
            EXPECT_TRUE(run.calls.empty());
        }
    }
}
