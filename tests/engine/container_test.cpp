// Finding the archive in a file and walking its blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/container.h"
#include "engine/context.h"
#include "engine/driver.h"
#include "support/archive_writer.h"

namespace {

struct Located {
    int archiveClass;
    int32_t offset;
    int format;
    BadArchiveReason reason;
    int32_t position;  // stream position after LocateArchive
};

Located Locate(const Bytes& file) {
    TempDir dir;
    const std::string path = dir.File("a.bin");
    WriteFileBytes(path, file);
    ExtractContext* ctx = CreateExtractContext();
    ctx->archive = OpenArchiveShared(path.c_str());
    Located r;
    r.archiveClass = LocateArchive(ctx);
    r.offset = ctx->archiveOffset;
    r.format = ctx->archiveFormat;
    r.reason = ctx->badArchiveReason;
    r.position = TellStream(ctx->archive);
    CloseStream(ctx->archive);
    FreeAndClear(&ctx);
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
        int archiveClass;
        int32_t offset;
    };
    const Case cases[] = {
        {"marker at offset 0", archive, 1, 0},
        {"marker at 0, volume flag", Archive(0x0001), 2, 0},
        {"marker at 0, type byte not tested", wrongType, 1, 0},
        {"embedded behind an image", Join({Filler(5000), archive}), 3, 5000},
        {"embedded volume", Join({Filler(5000), Archive(0x0001)}), 2, 5000},
        {"marker at offset 3 is never seen", Join({Filler(3), archive}), 0, 0},
        {"embedded with a wrong type byte is passed over",
         Join({Filler(100), wrongType, Filler(50), archive}), 3, 100 + int32_t(wrongType.size()) + 50},
        {"first of two markers wins", Join({Filler(100), archive, archive}), 3, 100},
        {"last offset whose tested bytes are all read", Join({Filler(249996), archive}), 3, 249996},
        {"tested bytes past the searched range", Join({Filler(249997), archive}), 0, 0},
        {"file shorter than a marker", Bytes(archive.begin(), archive.begin() + 6), 0, 0},
        {"main header at 0 cut short", Bytes(archive.begin(), archive.begin() + 19), 0, 0},
        {"no marker at all", Filler(300000), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Located r = Locate(c.file);
        EXPECT_EQ(r.archiveClass, c.archiveClass);
        EXPECT_EQ(r.offset, c.offset);
        if (r.archiveClass) {
            EXPECT_EQ(r.format, 2);
            EXPECT_EQ(r.position, c.offset + 20);  // 13 bytes behind the main header's start
        }
    }
}

TEST(LocateArchive, RefusesTheOldFormAndStopsThere) {
    const Bytes archive = Archive();
    // "RE~^" with "RSFX" at offsets 28..31 is an old self-extractor: refused,
    // even when a new-form marker follows.
    Located r = Locate(Join({OldFormSfx(60), archive}));
    EXPECT_EQ(r.archiveClass, 0);
    EXPECT_EQ(r.reason, BAD_ARCHIVE_OLD_FORMAT);
    // Without "RSFX" the old marker is passed over and the new one found.
    Bytes noSfx = OldFormSfx(60);
    memcpy(noSfx.data() + 28, "XXXX", 4);
    r = Locate(Join({noSfx, archive}));
    EXPECT_EQ(r.archiveClass, 3);
    EXPECT_EQ(r.offset, int32_t(noSfx.size()));
    // A new-form marker ahead of an old one wins.
    Bytes newFirst = OldFormSfx(2000);
    memcpy(newFirst.data() + 100, archive.data(), 20);
    r = Locate(newFirst);
    EXPECT_EQ(r.archiveClass, 3);
    EXPECT_EQ(r.offset, 100);
    // The old form at offset 0 is never recognised (the search starts at 7).
    Bytes atZero = OldFormSfx(0);
    r = Locate(atZero);
    EXPECT_EQ(r.archiveClass, 0);
    EXPECT_EQ(r.reason, BAD_ARCHIVE_NONE);
}
