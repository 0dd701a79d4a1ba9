// setupkit pack through its entry point: command lines, exit statuses, and
// that a failed run leaves no output behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pack_support.h"
#include "tools/commands.h"

namespace fs = std::filesystem;

namespace {

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

int Pack(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    return RunPack(static_cast<int>(argv.size()), argv.data());
}

struct CommandProduct {
    TempDir dir;
    std::string product, out;
    CommandProduct() {
        const fs::path p = dir.path() / "product";
        fs::create_directories(p);
        WritePath(p / "a.txt", TextLike(5000, 1));
        product = p.string();
        out = dir.File("out.rar");
    }
};

}  // namespace

TEST(PackCommand, CommandLineMistakesAreUsageErrors) {
    CommandProduct c;
    const std::vector<std::vector<std::string>> lines = {
        {},
        {c.product},
        {"-o", c.out},
        {c.product, "-o"},
        {c.product, "-o", c.out, "--archive-only", "--stub", "x.exe"},
        {c.product, "-o", c.out, "--archive-only", "--level", "6"},
        {c.product, "-o", c.out, "--archive-only", "--level", "x"},
        {c.product, "-o", c.out, "--archive-only", "--bogus"},
        {c.product, c.product, "-o", c.out, "--archive-only"},
    };
    for (const auto& line : lines) {
        std::string shown;
        for (const std::string& a : line) shown += a + " ";
        EXPECT_EQ(Pack(line), EXIT_USAGE) << shown;
    }
    EXPECT_FALSE(fs::exists(c.out));
}

TEST(PackCommand, PacksAndLeavesNothingButTheOutput) {
    CommandProduct c;
    EXPECT_EQ(Pack({c.product, "-o", c.out, "--archive-only", "--level", "4", "--no-solid", "--quiet"}),
              EXIT_SUCCESS_ALL);
    EXPECT_TRUE(fs::exists(c.out));
    EXPECT_FALSE(fs::exists(c.out + ".part"));
    std::string archive = c.out;
    char* argv[] = {&archive[0]};
    EXPECT_EQ(RunTest(1, argv), EXIT_SUCCESS_ALL);
}

TEST(PackCommand, FailuresLeaveNoOutput) {
    CommandProduct c;
    // The output inside the product folder would pack itself next time.
    const std::string inside = (fs::path(c.product) / "out.rar").string();
    EXPECT_EQ(Pack({c.product, "-o", inside, "--archive-only"}), EXIT_ENTRY_FAILED);
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_EQ(Pack({c.dir.File("missing"), "-o", c.out, "--archive-only"}), EXIT_BAD_INPUT);
    EXPECT_EQ(Pack({c.product, "-o", c.out, "--stub", c.dir.File("missing.exe")}), EXIT_BAD_INPUT);
    EXPECT_FALSE(fs::exists(c.out));
    EXPECT_FALSE(fs::exists(c.out + ".part"));
}

TEST(PackCommand, SourceDateEpochFixesTheTimes) {
    CommandProduct c;
    SetEnvironment("SOURCE_DATE_EPOCH", "not a number");
    EXPECT_EQ(Pack({c.product, "-o", c.out, "--archive-only"}), EXIT_USAGE);
    SetEnvironment("SOURCE_DATE_EPOCH", "1700000000");
    EXPECT_EQ(Pack({c.product, "-o", c.out, "--archive-only", "--no-uninstaller", "--quiet"}), EXIT_SUCCESS_ALL);
    SetEnvironment("SOURCE_DATE_EPOCH", nullptr);
    const auto headers = ReadHeaders(c.out, nullptr);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].second.dosDateTime, DosDateTimeOf(1700000000, true));
}
