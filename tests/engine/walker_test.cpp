// The block walker alone (engine_walk, no driver code): finding the archive
// in a file and walking its blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/checksum.h"
#include "engine/walker.h"
#include "support/archive_writer.h"

namespace {

// A walker over a file of the given bytes, with the CRC table its check
// values need.
class Walk {
public:
    explicit Walk(const Bytes& file) {
        const std::string path = dir_.File("a.bin");
        WriteFileBytes(path, file);
        BuildCrcTable(crcTable_);
        walker_.stream = OpenArchiveShared(path.c_str());
        walker_.crcTable = crcTable_;
    }
    ~Walk() { CloseStream(walker_.stream); }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    BlockWalker* operator->() { return &walker_; }
    BlockWalker* get() { return &walker_; }

private:
    TempDir dir_;
    uint32_t crcTable_[256];
    BlockWalker walker_ = {};
};

struct Located {
    ArchiveClass archiveClass;
    int32_t offset;
    BadArchiveReason reason;
    int32_t position;  // stream position after LocateArchive
};

Located Locate(const Bytes& file) {
    Walk w(file);
    Located r;
    r.archiveClass = LocateArchive(w.get());
    r.offset = w->archiveOffset;
    r.reason = w->fault;
    r.position = TellStream(w->stream);
    return r;
}

// A minimal archive: marker plus main header with the given flags.
Bytes Archive(uint16_t flags = 0) { return ArchiveWriter(flags).AddStored("a", BytesOf("x")).bytes(); }

Bytes Filler(size_t n) { return Bytes(n, 0x20); }

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes OldFormSfx(size_t markerAt) {
    Bytes file = Filler(markerAt + 40);
    memcpy(file.data() + 28, "RSFX", 4);
    file[markerAt] = 'R';
    memcpy(file.data() + markerAt + 1, kOldMarkerTail, 3);
    return file;
}

}  // namespace

TEST(LocateArchive, FindsTheMarkerWhereItMayStand) {
    Bytes archive = Archive();
    Bytes wrongType = archive;
    wrongType[9] = 0x74;  // byte 9 after the marker is not the main header's type
    struct Case {
        const char* what;
        Bytes file;
        ArchiveClass archiveClass;
        int32_t offset;
    };
    constexpr ArchiveClass kNone = ARCHIVE_CLASS_NONE, kAtStart = ARCHIVE_CLASS_AT_START,
                           kVolume = ARCHIVE_CLASS_VOLUME, kEmbedded = ARCHIVE_CLASS_EMBEDDED;
    const Case cases[] = {
        {"marker at offset 0", archive, kAtStart, 0},
        {"marker at 0, volume flag", Archive(0x0001), kVolume, 0},
        {"marker at 0, type byte not tested", wrongType, kAtStart, 0},
        {"embedded behind an image", Join({Filler(5000), archive}), kEmbedded, 5000},
        {"embedded volume", Join({Filler(5000), Archive(0x0001)}), kVolume, 5000},
        {"marker at offset 3 is never seen", Join({Filler(3), archive}), kNone, 0},
        {"embedded with a wrong type byte is passed over", Join({Filler(100), wrongType, Filler(50), archive}),
         kEmbedded, 100 + int32_t(wrongType.size()) + 50},
        {"first of two markers wins", Join({Filler(100), archive, archive}), kEmbedded, 100},
        {"last offset whose tested bytes are all read", Join({Filler(249996), archive}), kEmbedded, 249996},
        {"tested bytes past the searched range", Join({Filler(249997), archive}), kNone, 0},
        {"file shorter than a marker", Bytes(archive.begin(), archive.begin() + 6), kNone, 0},
        {"main header at 0 cut short", Bytes(archive.begin(), archive.begin() + 19), kNone, 0},
        {"no marker at all", Filler(300000), kNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Located r = Locate(c.file);
        EXPECT_EQ(r.archiveClass, c.archiveClass);
        EXPECT_EQ(r.offset, c.offset);
        if (r.archiveClass != kNone) {
            EXPECT_EQ(r.position, c.offset + 20);  // 13 bytes behind the main header's start
        }
    }
}

TEST(LocateArchive, RefusesTheOldFormAndStopsThere) {
    const Bytes archive = Archive();
    // "RE~^" with "RSFX" at offsets 28..31 is an old self-extractor: refused,
    // even when a new-form marker follows.
    Located r = Locate(Join({OldFormSfx(60), archive}));
    EXPECT_EQ(r.archiveClass, ARCHIVE_CLASS_NONE);
    EXPECT_EQ(r.reason, BAD_ARCHIVE_OLD_FORMAT);
    // Without "RSFX" the old marker is passed over and the new one found.
    Bytes noSfx = OldFormSfx(60);
    memcpy(noSfx.data() + 28, "XXXX", 4);
    r = Locate(Join({noSfx, archive}));
    EXPECT_EQ(r.archiveClass, ARCHIVE_CLASS_EMBEDDED);
    EXPECT_EQ(r.offset, int32_t(noSfx.size()));
    // A new-form marker ahead of an old one wins.
    Bytes newFirst = OldFormSfx(2000);
    memcpy(newFirst.data() + 100, archive.data(), 20);
    r = Locate(newFirst);
    EXPECT_EQ(r.archiveClass, ARCHIVE_CLASS_EMBEDDED);
    EXPECT_EQ(r.offset, 100);
    // The old form at offset 0 is never recognised (the search starts at 7).
    Bytes atZero = OldFormSfx(0);
    r = Locate(atZero);
    EXPECT_EQ(r.archiveClass, ARCHIVE_CLASS_NONE);
    EXPECT_EQ(r.reason, BAD_ARCHIVE_NONE);
}

namespace {

// The blocks a walk stops at after LocateArchive and BeginBlockWalk: the type
// of each, with the entry's name and attributes at file headers.
struct Stop {
    uint8_t type;
    std::string name;
    uint32_t attributes;
    int32_t position;
};

std::vector<Stop> WalkAll(Walk& w, BlockSelect select, BadArchiveReason* fault) {
    std::vector<Stop> stops;
    if (LocateArchive(w.get()) != ARCHIVE_CLASS_NONE && BeginBlockWalk(w.get())) {
        while (ReadNextBlock(w.get(), select) != 0)
            stops.push_back({w->stopBlockType, w->entryName, w->fileHeader.attributes, w->blockPosition});
    }
    *fault = w->fault;
    return stops;
}

TestEntry FromHost(const std::string& name, uint8_t host, uint16_t flags, uint32_t attributes) {
    TestEntry e;
    e.name = name;
    e.data = BytesOf("x");
    e.hostSystem = host;
    e.flags = static_cast<uint16_t>(0x8000 | flags);
    e.attributes = attributes;
    return e;
}

}  // namespace

// File headers in order; sub-blocks only when asked for, with the previous
// entry's header kept; every other block passed over; names with '\' only and
// cut to 259 bytes; hosts from code 3 on get attributes from the directory flag.
TEST(BlockWalk, StopsWhereItIsToldAndNormalizesEntries) {
    const Bytes file = ArchiveWriter()
                           .Add(FromHost("dir/mixed\\name", 2, 0, 0x21))
                           .AddBlock(BLOCK_SUB, 0x8000, Bytes(4, 0), BytesOf("sub data"))
                           .AddBlock(0x7A, 0, {}, {})  // a comment-like block: passed over
                           .Add(FromHost(std::string(300, 'n'), 3, 0x00E0, 0x21))
                           .Add(FromHost("unix file", 3, 0, 0x21))
                           .Add(FromHost("beos file", 5, 0, 0x01))
                           .bytes();
    const struct {
        BlockSelect select;
        std::vector<uint8_t> types;
    } cases[] = {
        {SELECT_FILE, {BLOCK_FILE, BLOCK_FILE, BLOCK_FILE, BLOCK_FILE}},
        {SELECT_FILE_AND_SUB, {BLOCK_FILE, BLOCK_SUB, BLOCK_FILE, BLOCK_FILE, BLOCK_FILE}},
    };
    for (const auto& c : cases) {
        Walk w(file);
        BadArchiveReason fault;
        const std::vector<Stop> stops = WalkAll(w, c.select, &fault);
        EXPECT_EQ(fault, BAD_ARCHIVE_NONE);
        ASSERT_EQ(stops.size(), c.types.size());
        std::vector<Stop> files;
        for (size_t i = 0; i < stops.size(); i++) {
            EXPECT_EQ(stops[i].type, c.types[i]) << i;
            if (stops[i].type == BLOCK_FILE) files.push_back(stops[i]);
        }
        EXPECT_EQ(files[0].name, "dir\\mixed\\name");
        EXPECT_EQ(files[0].attributes, 0x21u);  // host 2 keeps its attributes
        EXPECT_EQ(files[1].name, std::string(259, 'n'));
        EXPECT_EQ(files[1].attributes, ATTRIBUTE_DIRECTORY);
        EXPECT_EQ(files[2].attributes, ATTRIBUTE_ARCHIVE);
        EXPECT_EQ(files[3].attributes, ATTRIBUTE_ARCHIVE);
        if (c.select == SELECT_FILE_AND_SUB) {
            EXPECT_EQ(stops[1].name, files[0].name);  // the previous entry's, kept
        }
    }
}

// A marked archive is checked whole before the first block is delivered; an
// unmarked one only as far as the walk goes.
TEST(BlockWalk, MarkedArchivesAreCheckedBeforeAnyEntry) {
    const ArchiveWriter two = ArchiveWriter().AddStored("a", BytesOf("alpha")).AddStored("b", BytesOf("beta"));
    const size_t second = ArchiveWriter().AddStored("a", BytesOf("alpha")).bytes().size();
    Bytes sealed = ArchiveWriter(two).Seal().bytes();
    Bytes damaged = sealed;
    damaged[second + kFileHeaderFixedSize] ^= 0x20;  // the second name
    Bytes unmarkedDamaged = two.bytes();
    unmarkedDamaged[second + kFileHeaderFixedSize] ^= 0x20;
    const Bytes cut(sealed.begin(), sealed.begin() + static_cast<long>(second));
    const Bytes unmarkedCut(two.bytes().begin(), two.bytes().begin() + static_cast<long>(second + 10));
    const struct {
        const char* what;
        Bytes file;
        size_t entries;
        BadArchiveReason fault;
    } cases[] = {
        {"marked, whole", sealed, 2, BAD_ARCHIVE_NONE},
        {"marked, a name changed", damaged, 0, BAD_ARCHIVE_HEADER_CHECK},
        {"marked, cut between entries", cut, 0, BAD_ARCHIVE_CUT},
        {"unmarked, a name changed: not checked", unmarkedDamaged, 2, BAD_ARCHIVE_NONE},
        {"unmarked, cut inside the second header", unmarkedCut, 1, BAD_ARCHIVE_CUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Walk w(c.file);
        BadArchiveReason fault;
        EXPECT_EQ(WalkAll(w, SELECT_FILE, &fault).size(), c.entries);
        EXPECT_EQ(fault, c.fault);
    }
}
