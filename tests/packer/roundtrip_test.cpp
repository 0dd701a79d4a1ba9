// The round-trip table: each case packed at every level, then tested and
// unpacked by the engine and compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pack_support.h"
#include "tools/commands.h"

namespace {

constexpr size_t kMiB = 1u << 20;

struct RoundTripCase {
    const char* name;
    // A function rather than the data, so the table holds no large buffers: a case's files are
    // built when its test runs and freed when it ends.
    std::function<std::vector<TestFile>()> files;
    bool solid;
    bool heavy;  // reduced in the sanitizer tree
};

std::vector<TestFile> One(const Bytes& data) { return {{"data.bin", data}}; }

// Every seventh file, starting with the first, is empty, which makes 43 of the 300. The other
// sizes stay below 2500 bytes: i = 26 gives 2522 % 2500 = 22. Folders cycle through the root, xp
// and docs, so i = 1 becomes xp\f1.txt.
std::vector<TestFile> ManySmall() {
    std::vector<TestFile> files;
    for (int i = 0; i < 300; ++i) {
        const size_t size = (i % 7 == 0) ? 0 : static_cast<size_t>((i * 97) % 2500);
        const std::string folder = i % 3 == 0 ? "" : (i % 3 == 1 ? "xp\\" : "docs\\");
        files.push_back({folder + "f" + std::to_string(i) + (i % 2 ? ".txt" : ".dat"),
                         TextLike(size, static_cast<uint32_t>(i % 40 + 1))});
    }
    return files;
}

// Six files of 700 KiB; each repeats stretches of the ones before it, so
// matches reach across entries and up to the window's far end while the
// window wraps four times.
std::vector<TestFile> WindowWraps() {
    std::vector<TestFile> files;
    Bytes all;
    for (int i = 0; i < 6; ++i) {
        Bytes data = TextLike(700 * 1024, static_cast<uint32_t>(100 + i));
        if (!all.empty()) {
            for (size_t at = 0; at + 4096 < data.size(); at += 40000) {
                const size_t back = kMiB - 1 - (at % 5000);  // just inside the window
                // Positions count from the start of all files joined together. In the second file
                // at = 360000 is position 716800 + 360000 = 1076800, and going back 1048575 gives
                // 28225. While fewer bytes than that lie behind, the copy starts at 0 instead.
                const size_t from = all.size() + at >= back ? all.size() + at - back : 0;
                for (size_t k = 0; k < 4096 && from + k < all.size(); ++k) data[at + k] = all[from + k];
            }
        }
        // Appended only after the copying, so a stretch is taken from earlier files alone, and
        // later files see the bytes as they were really packed.
        all.insert(all.end(), data.begin(), data.end());
        files.push_back({"part" + std::to_string(i) + ".bin", data});
    }
    return files;
}

std::vector<TestFile> EmptyFirst() {
    return {{"a.inf", {}}, {"b.txt", TextLike(5000, 3)}, {"c.txt", {}}, {"d.txt", TextLike(3000, 3)}};
}

// Stored entries (random bytes) between compressed ones.
std::vector<TestFile> Mixed() {
    return {{"a.txt", TextLike(60000, 5)},
            {"b.bin", RandomBytes(40000, 6)},
            {"c.txt", TextLike(30000, 5)},
            {"d\\e.bin", RandomBytes(9000, 7)},
            {"d\\f.txt", TextLike(5000, 8)}};
}

std::vector<TestFile> AllEmpty() { return {{"a.txt", {}}, {"b.txt", {}}, {"c\\d.txt", {}}}; }

// A test knows its case by the index in this table. The name becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores, or GoogleTest rejects it.
const RoundTripCase kCases[] = {
    {"Empty", [] { return One({}); }, true, false},
    {"OneByte", [] { return One({0x42}); }, true, false},
    {"TwoBytes",
     [] {
         return One({0x42, 0x42});
     },
     true, false},
    {"Exactly1MiB", [] { return One(TextLike(kMiB, 1)); }, true, false},
    {"OneMiBPlusOne", [] { return One(TextLike(kMiB + 1, 2)); }, true, false},
    {"Above4MiB", [] { return One(TextLike(4 * kMiB + 12345, 3)); }, true, true},
    {"TenMiBZeros", [] { return One(Bytes(10 * kMiB, 0)); }, true, true},
    {"TwoMiBRandom", [] { return One(RandomBytes(2 * kMiB, 7)); }, true, true},
    {"ManySmallSolid", ManySmall, true, false},
    {"ManySmallNotSolid", ManySmall, false, false},
    {"SolidRunWrapsTheWindow", WindowWraps, true, true},
    {"EmptyFirstEntrySolid", EmptyFirst, true, false},
    {"EmptyFirstEntryNotSolid", EmptyFirst, false, false},
    {"AllEmptySolid", AllEmpty, true, false},
    {"StoredAmongPackedSolid", Mixed, true, false},
    {"StoredAmongPackedNotSolid", Mixed, false, false},
};

class RoundTrip : public ::testing::TestWithParam<std::tuple<size_t, int>> {};

// Joins the case name and the level, as in Empty_Level0.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<size_t, int>>& info) {
    return std::string(kCases[std::get<0>(info.param)].name) + "_Level" + std::to_string(std::get<1>(info.param));
}

// The commands want writable char pointers, so the arguments are taken by value and the pointers
// lead into that copy. It must not change until the command returns. The first argument is
// argv[0]; no program name goes before it.
int RunCommand(int (*command)(int, char**), std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    return command(static_cast<int>(argv.size()), argv.data());
}

// Entry names use backslashes as separators; with slashes the path also works where a backslash is
// an ordinary character.
std::filesystem::path OnDisk(const std::filesystem::path& folder, std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return folder / name;
}

}  // namespace

TEST_P(RoundTrip, PackTestAndUnpackGiveTheSameBytes) {
    const RoundTripCase& c = kCases[std::get<0>(GetParam())];
    const int level = std::get<1>(GetParam());
#ifdef SETUPKIT_SANITIZE
    // Skipped before the files are built, so the large buffers are never allocated here.
    if (c.heavy) GTEST_SKIP() << "large case: run in the native and Windows trees only";
#endif
    const std::vector<TestFile> files = c.files();
    TempDir dir;
    PackReport report;
    std::string archive;
    ASSERT_EQ(PackTestProduct(dir, files, level, c.solid, &report, &archive), PACK_OK)
        << (report.errors.empty() ? "" : report.errors.front());
    EXPECT_EQ(RunCommand(RunTest, {archive}), EXIT_SUCCESS_ALL);
    const std::filesystem::path out = dir.path() / "extracted";
    ASSERT_EQ(RunCommand(RunExtract, {archive, "-C", out.string(), "--quiet"}), EXIT_SUCCESS_ALL);
    // Catches surplus entries, which the loop over the expected names would not notice.
    ASSERT_EQ(UnpackToMemory(archive).entries.size(), files.size());
    for (const TestFile& f : files) {
        const Bytes extracted = ReadFileBytes(OnDisk(out, f.name).string());
        EXPECT_TRUE(extracted == f.data) << f.name << ": " << extracted.size() << " bytes, want " << f.data.size();
    }
}

// The end of a range is excluded: levels run from 0 to 5, and a new row in the table is picked up
// by itself.
INSTANTIATE_TEST_SUITE_P(Table, RoundTrip,
                         ::testing::Combine(::testing::Range<size_t>(0, sizeof kCases / sizeof kCases[0]),
                                            ::testing::Range(0, 6)),
                         CaseName);
