// setupkit list and test on the third-party archives, as a vendor runs them.
#include <gtest/gtest.h>

#include <vector>

#include "support/testutil.h"
#include "tools/commands.h"

namespace {

struct CommandOutput {
    int status;
    std::string out;
};

// Only standard output is collected, so text a command writes to standard error is not in out. The
// name is copied because argv needs characters that can be changed.
CommandOutput Capture(int (*command)(int, char**), const std::string& file) {
    std::string arg = file;
    char* argv[] = {&arg[0]};
    testing::internal::CaptureStdout();
    const int status = command(1, argv);
    return {status, testing::internal::GetCapturedStdout()};
}

// An empty search text is found in every line, which makes this a plain line count. A last line
// without a line break counts too: "a\nb" has two lines, "a\n" one.
size_t CountLines(const std::string& text, const std::string& containing) {
    size_t n = 0, start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.substr(start, end - start).find(containing) != std::string::npos) n++;
        start = end + 1;
    }
    return n;
}

}  // namespace

TEST(FixturesCli, ListShowsEveryEntryOfEveryFile) {
    REQUIRE_SHARED(base, "fixtures/real");
    struct Case {
        const char* file;
        size_t lines;  // header line + entries + summary
        const char* summary;
    };
    const Case cases[] = {
        {"Rar2.rar", 7, "3 files, 2 folders"},           {"AY.RAR", 89, "87 files, 0 folders"},
        {"readme.EXE", 3, "archive at offset 7259"},     {"test_v2solid5.rar", 4, ", solid"},
        {"rar2-unix-owner.rar", 3, "1 file, 0 folders"}, {"doc_154_best.rar", 19, "17 files"},
    };
    for (const Case& c : cases) {
        const CommandOutput r = Capture(RunList, base + "/" + c.file);
        EXPECT_EQ(r.status, EXIT_SUCCESS_ALL) << c.file;
        EXPECT_EQ(CountLines(r.out, ""), c.lines) << r.out;
        EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
    }
}

// An entry whose method is not supported makes the command fail, but it must be reported as such
// and not as damage, which is why lines mentioning a checksum are counted and must be absent.
TEST(FixturesCli, TestReportsOldMethodsAsUnsupported) {
    REQUIRE_SHARED(base, "fixtures/real");
    CommandOutput r = Capture(RunTest, base + "/Rar15.rar");
    EXPECT_EQ(r.status, EXIT_ENTRY_FAILED);
    EXPECT_EQ(CountLines(r.out, "unsupported method (1.5 or older)"), 3u) << r.out;
    EXPECT_EQ(CountLines(r.out, "checksum"), 0u) << r.out;
    r = Capture(RunTest, base + "/readme.EXE");
    EXPECT_EQ(r.status, EXIT_ENTRY_FAILED);
    EXPECT_EQ(CountLines(r.out, "unsupported method (1.5 or older)"), 1u) << r.out;
    // The counterpart: an archive whose three entries can all be tested ends in success.
    r = Capture(RunTest, base + "/Rar.none.rar");
    EXPECT_EQ(r.status, EXIT_SUCCESS_ALL) << r.out;
    EXPECT_EQ(CountLines(r.out, "OK "), 3u) << r.out;
}
