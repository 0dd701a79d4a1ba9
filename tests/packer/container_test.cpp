// The container the packer writes: header fields, flags and check values
// as every real archive has them, times, attributes, names, and the same
// bytes for the same input.
#include <gtest/gtest.h>

#include <filesystem>

#include "pack_support.h"
#include "packer/container_writer.h"
#include "packer/product.h"

namespace fs = std::filesystem;

namespace {

// The seconds are even (20), so the DOS form, which keeps them halved as 10, holds this time
// without loss. The clamp test below spells out its fields.
constexpr int64_t kFixedTime = 1700000000;  // 2023-11-14 22:13:20 UTC

// Writes the files under dir/product and packs them, with options taken by value so the caller's
// copy stays as it was. *archive is set before the pack runs and so is filled in even when the
// result is a failure. The report is dropped here; a test that wants notes or errors has to call
// PackProduct itself.
PackResult PackWith(const TempDir& dir, const std::vector<TestFile>& files, PackOptions options, std::string* archive) {
    const fs::path product = dir.path() / "product";
    for (const TestFile& f : files) {
        // Test names use '\' as the archive does; turned into '/', "sub\c.bin" becomes a file
        // c.bin in a real folder sub on the host too.
        std::string p = f.name;
        for (char& c : p)
            if (c == '\\') c = '/';
        fs::create_directories((product / fs::u8path(p)).parent_path());
        WritePath(product / fs::u8path(p), f.data);
    }
    options.productDir = product;
    if (options.output.empty()) options.output = dir.path() / "out.rar";
    *archive = options.output.string();
    PackReport report;
    return PackProduct(options, &report);
}

// Little-endian read without a bounds check: at + 1 must lie inside b.
uint16_t Get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

}  // namespace

TEST(Container, HeadersCarryTheFieldsAndCheckValuesOfRealArchives) {
    struct Case {
        int level;
        bool solid;
        bool archiveSolid;
    };
    // The last column is not simply the second: at level 0 solid is asked for, but nothing is
    // compressed, so the archive must not carry the solid flag.
    const Case cases[] = {{0, true, false}, {1, true, true}, {3, false, false}, {5, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.solid ? " solid" : ""));
        TempDir dir;
        PackOptions options;
        options.level = c.level;
        options.solid = c.solid;
        options.times.fixed = true;
        options.times.epochSeconds = kFixedTime;
        std::string archive;
        const std::vector<TestFile> files = {
            {"a.txt", TextLike(3000, 1)}, {"b.txt", TextLike(200, 2)}, {"sub\\c.bin", RandomBytes(500, 3)}};
        ASSERT_EQ(PackWith(dir, files, options, &archive), PACK_OK);
        const Bytes bytes = ReadFileBytes(archive);
        ASSERT_GE(bytes.size(), kArchiveHeadSize);
        EXPECT_TRUE(std::equal(kArchiveMarker, kArchiveMarker + 7, bytes.begin()));
        EXPECT_EQ(bytes[9], 0x73);
        EXPECT_EQ(Get16(bytes, 10), c.archiveSolid ? 0x0008 : 0x0000);
        EXPECT_EQ(Get16(bytes, 12), 13);
        // Our marking: the tag "SK" and the archive's length, end block included.
        EXPECT_EQ(Get16(bytes, 14), 0x4B53);
        // The 32-bit length is read as two halves, the low one at 14 + 2 and the high one at 14 +
        // 4, and must equal the size of the finished file.
        EXPECT_EQ(Get16(bytes, 16) | (Get16(bytes, 18) << 16), bytes.size());
        EXPECT_EQ(Get16(bytes, 7), HeaderCheckValue(bytes.data() + 7, 13));

        int32_t offset = -1;
        const auto headers = ReadHeaders(archive, &offset);
        EXPECT_EQ(offset, 0);
        ASSERT_EQ(headers.size(), files.size());
        // Follows the raw bytes in step with the parsed headers. It starts behind marker and main
        // header and moves by header plus packed data, so a gap or a wrong size makes the next
        // header's check value fail.
        size_t at = kArchiveHeadSize;
        for (size_t i = 0; i < headers.size(); ++i) {
            const FileHeader& h = headers[i].second;
            SCOPED_TRACE(headers[i].first);
            EXPECT_EQ(h.blockType, 0x74);
            // 32 fixed bytes and the name, nothing else: "a.txt" gives 37.
            EXPECT_EQ(h.headerSize, 32 + headers[i].first.size());
            EXPECT_EQ(h.headerCrc, HeaderCheckValue(bytes.data() + at, h.headerSize));
            EXPECT_EQ(h.hostSystem, 2);
            EXPECT_EQ(h.unpackVersion, 20);
            EXPECT_EQ(h.attributes, 0x20u);
            EXPECT_EQ(h.dosDateTime, DosDateTimeOf(kFixedTime, true));
            const bool stored = h.method == 0x30;
            // Looks at the direct predecessor alone. With c.bin stored first, a.txt has no
            // compressed entry before it and starts the run without the flag; b.txt follows a.txt
            // and must have it.
            const bool packedBefore = i > 0 && headers[i - 1].second.method != 0x30;
            EXPECT_EQ(h.blockFlags & 0x8000, 0x8000);
            // All three of these bits set would mark a directory, so a compressed file has to
            // carry another value and a stored one leaves them clear.
            EXPECT_EQ(h.blockFlags & 0x00E0, stored ? 0 : 0x0080);
            EXPECT_EQ((h.blockFlags & 0x0010) != 0, c.archiveSolid && packedBefore && !stored);
            // Random bytes are stored as they are, the text is compressed.
            EXPECT_EQ(h.method, c.level == 0 || headers[i].first == "sub\\c.bin" ? 0x30 : 0x30 + c.level);
            at += h.headerSize + h.packedSize;
        }
        // The end block closes the archive, as in Rar.none.rar: nothing behind it.
        ASSERT_EQ(at + 7, bytes.size());
        EXPECT_EQ(Bytes(bytes.begin() + at, bytes.end()), EndBlockBytes());
        EXPECT_EQ(bytes[at + 2], 0x7B);
        EXPECT_EQ(Get16(bytes, at + 3), 0x4000);
        EXPECT_EQ(Get16(bytes, at + 5), 7);
        EXPECT_EQ(Get16(bytes, at), HeaderCheckValue(bytes.data() + at, 7));
        // In a solid archive the stored entry goes ahead of the solid run.
        EXPECT_EQ(headers[0].first, c.level > 0 && c.archiveSolid ? "sub\\c.bin" : "a.txt");
    }
}

// Stored entries never sit inside a solid run, where readers could disagree
// about what they put into the window: they go ahead of the compressed
// files, and the entry after them starts a run. Descriptor files stay with
// the coder, in their order, even when their bytes look random.
TEST(Container, StoredEntriesNeverSitInsideASolidRun) {
    const std::vector<TestFile> files = {
        {"SETUP.INF", BytesOf("[Product]\r\nID=SED\r\nGroup=Sample\r\n")},
        {"Edit_DE.LNG", RandomBytes(3000, 1)},
        {"Edit_US.LNG", TextLike(4000, 6)},
        {"a.txt", TextLike(20000, 2)},
        {"photo.jpg", RandomBytes(50000, 3)},
        {"docs\\b.txt", TextLike(9000, 4)},
        {"docs\\c.zip", RandomBytes(7000, 5)},
    };
    // This table and the two below run in parallel, indexed by archive position and not by
    // position in files. The two stored entries move behind the descriptors and ahead of a.txt,
    // although a.txt was given before them.
    const char* const order[] = {"SETUP.INF",   "Edit_DE.LNG", "Edit_US.LNG", "photo.jpg",
                                 "docs\\c.zip", "a.txt",       "docs\\b.txt"};
    const bool stored[] = {false, false, false, true, true, false, false};
    // Edit_DE.LNG continues the run SETUP.INF began. The stored pair breaks it, so a.txt starts a
    // second run with false and docs\b.txt continues that one.
    const bool solid[] = {false, true, true, false, false, false, true};
    TempDir dir;
    PackOptions options;
    options.level = 3;
    std::string archive;
    ASSERT_EQ(PackWith(dir, files, options, &archive), PACK_OK);
    const auto headers = ReadHeaders(archive, nullptr);
    ASSERT_EQ(headers.size(), files.size());
    for (size_t i = 0; i < headers.size(); ++i) {
        const FileHeader& h = headers[i].second;
        EXPECT_EQ(headers[i].first, order[i]);
        EXPECT_EQ(h.method == 0x30, stored[i]) << order[i];
        EXPECT_EQ((h.blockFlags & 0x0010) != 0, solid[i]) << order[i];
        if (stored[i]) {
            EXPECT_EQ(h.packedSize, h.unpackedSize) << order[i];
        }
    }
    // Reads the archive back through the engine: flags that look right would still be wrong if a
    // reader's window ran out of step at the stored entries.
    const Unpacked unpacked = UnpackToMemory(archive);
    ASSERT_EQ(unpacked.result, 0);
    ASSERT_EQ(unpacked.entries.size(), files.size());
    for (const TestFile& f : files) {
        bool found = false;
        // Searched by name because the archive order differs from files; name and data must match
        // in the same entry.
        for (const TestFile& u : unpacked.entries) found |= u.name == f.name && u.data == f.data;
        EXPECT_TRUE(found) << f.name;
    }
}

// Each round packs from a fresh temporary folder, so a path that leaked into the archive could
// show up as a difference. The time is fixed because the files are written anew in each round.
TEST(Container, SameInputSameBytes) {
    for (int level : {0, 2, 5}) {
        Bytes first;
        for (int round = 0; round < 2; ++round) {
            TempDir dir;
            PackOptions options;
            options.level = level;
            options.times.fixed = true;
            options.times.epochSeconds = kFixedTime;
            std::string archive;
            ASSERT_EQ(
                PackWith(dir, {{"x.txt", TextLike(300000, 9)}, {"y\\z.txt", TextLike(9000, 4)}}, options, &archive),
                PACK_OK);
            if (round == 0) {
                first = ReadFileBytes(archive);
            } else {
                EXPECT_TRUE(ReadFileBytes(archive) == first) << "level " << level;
            }
        }
    }
}

// The date is in the upper 16 bits (years since 1980, month, day) and the time in the lower. Month
// and day count from 1, so the lowest value is not zero.
TEST(Container, DosTimesAreClampedToTheirRange) {
    EXPECT_EQ(DosDateTimeOf(0, true), (1u << 21) | (1u << 16));  // 1970: 1980-01-01 00:00:00
    // 2023-11-14 22:13:20 UTC.
    EXPECT_EQ(DosDateTimeOf(kFixedTime, true), ((43u << 9 | 11u << 5 | 14u) << 16) | (22u << 11 | 13u << 5 | 10u));
    EXPECT_EQ(DosDateTimeOf(int64_t{5000000000}, true) >> 25, 127u);  // 2128: the last DOS year, 2107
}

TEST(Container, ReadOnlyFilesAndNamesInTheCodePage) {
    TempDir dir;
    const fs::path product = dir.path() / "product";
    fs::create_directories(product / "docs");
    WritePath(product / "plain.txt", TextLike(100, 1));
    // The UTF-8 bytes C3 A9 and E2 82 AC must arrive as the single Windows-1252 bytes E9 and 80 in
    // the header.
    WritePath(product / "docs" / fs::u8path("Caf\xC3\xA9 \xE2\x82\xAC.txt"), TextLike(100, 2));
    // Every write bit goes, not just the owner's; the file must then come out as 0x21, the archive
    // bit 0x20 plus read-only 0x01.
    fs::permissions(product / "plain.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    PackOptions options;
    options.productDir = product;
    options.output = dir.path() / "out.rar";
    PackReport report;
    ASSERT_EQ(PackProduct(options, &report), PACK_OK);
    const auto headers = ReadHeaders(options.output.string(), nullptr);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].first, "plain.txt");
    EXPECT_EQ(headers[0].second.attributes, 0x21u);
    EXPECT_EQ(headers[1].first, "docs\\Caf\xE9 \x80.txt");
    EXPECT_EQ(headers[1].second.attributes, 0x20u);
}
