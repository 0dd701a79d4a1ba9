// setupkit list / test / extract through their entry points: exit statuses
// and what lands on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "support/archive_writer.h"
#include "tools/commands.h"

namespace fs = std::filesystem;

namespace {

// Runs a subcommand with its arguments, keeping the current folder.
int RunCommand(int (*command)(int, char**), std::vector<std::string> args) {
    // Restored after the call so that a command that changes folder cannot affect later steps;
    // Windows also refuses to remove a folder that is some process's current one.
    const fs::path cwd = fs::current_path();
    std::vector<char*> argv;
    // The pointers lead into args, which is passed by value and so stays alive and changeable
    // until the command returns.
    for (std::string& a : args) argv.push_back(&a[0]);
    const int status = command(static_cast<int>(argv.size()), argv.data());
    fs::current_path(cwd);
    return status;
}

}  // namespace

TEST(InspectCommands, ExitStatuses) {
    TempDir dir;
    const std::string good = dir.File("good.rar");
    ArchiveWriter().AddDirectory("sub").AddStored("sub\\a.txt", BytesOf("hello")).WriteTo(good);
    TestEntry broken;
    broken.name = "broken.txt";
    broken.data = BytesOf("data");
    // Only the recorded checksum of the contents is wrong. The header's own check value is
    // computed afterwards and still matches, so the failure belongs to this entry and not to the
    // archive.
    broken.overrideCrc = true;
    broken.crc = 7;
    const std::string bad = dir.File("bad.rar");
    ArchiveWriter().Add(broken).AddStored("fine.txt", BytesOf("ok")).WriteTo(bad);
    const std::string none = dir.File("none.bin");
    WriteFileBytes(none, BytesOf("no archive here"));

    EXPECT_EQ(RunCommand(RunList, {good}), EXIT_SUCCESS_ALL);
    EXPECT_EQ(RunCommand(RunTest, {good}), EXIT_SUCCESS_ALL);
    // One failed entry gives a status of its own, distinct from the one for a file that is missing
    // or holds no archive.
    EXPECT_EQ(RunCommand(RunTest, {bad}), EXIT_ENTRY_FAILED);
    EXPECT_EQ(RunCommand(RunList, {none}), EXIT_BAD_INPUT);
    EXPECT_EQ(RunCommand(RunTest, {dir.File("missing.rar")}), EXIT_BAD_INPUT);
    // Ours, cut short or with a damaged header: refused by every command.
    const Bytes sealed = ArchiveWriter().AddStored("a.txt", BytesOf("hello")).Seal().bytes();
    const std::string cut = dir.File("cut.rar");
    // Seal recorded the full length, 69 bytes here (7 + 13 + 37 + 5 + 7), so a file of 68
    // contradicts its own header.
    WriteFileBytes(cut, Bytes(sealed.begin(), sealed.end() - 1));
    Bytes changed = sealed;
    // The marker (7) and main header (13) end at 20, and the name starts 32 bytes into the entry's
    // header. Flipping the lowest bit turns 'a' into '`' and makes the header's check value wrong.
    changed[20 + 32] ^= 1;  // the entry's name
    const std::string damaged = dir.File("damaged.rar");
    WriteFileBytes(damaged, changed);
    for (const std::string& file : {cut, damaged}) {
        EXPECT_EQ(RunCommand(RunList, {file}), EXIT_BAD_INPUT);
        EXPECT_EQ(RunCommand(RunTest, {file}), EXIT_BAD_INPUT);
        EXPECT_EQ(RunCommand(RunExtract, {file, "-C", dir.File("out"), "--quiet"}), EXIT_BAD_INPUT);
        // Refusal has to come before anything is extracted.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out/a.txt")));
    }
    EXPECT_EQ(RunCommand(RunList, {}), EXIT_USAGE);
    // The archive itself is good, so the unknown option alone causes the usage status.
    EXPECT_EQ(RunCommand(RunExtract, {good, "--bogus"}), EXIT_USAGE);
}

// A file with no archive gets its error line only: no column header or
// anything else on standard output before it.
TEST(InspectCommands, NothingIsPrintedBeforeAnArchiveIsFound) {
    TempDir dir;
    const std::string none = dir.File("none.bin");
    WriteFileBytes(none, BytesOf("no archive here"));
    for (auto command : {RunList, RunTest}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(RunCommand(command, {none}), EXIT_BAD_INPUT);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    const std::string good = dir.File("good.rar");
    ArchiveWriter().AddStored("a.txt", BytesOf("hello")).WriteTo(good);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunCommand(RunList, {good}), EXIT_SUCCESS_ALL);
    const std::string listed = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the column header.
    EXPECT_EQ(listed.rfind("      Size     Packed", 0), 0u) << listed;
    EXPECT_NE(listed.find("a.txt"), std::string::npos) << listed;
}

TEST(InspectCommands, ExtractRecreatesFoldersAndKeepsGoingPastFailures) {
    TempDir dir;
    TestEntry broken;
    broken.name = "broken.txt";
    broken.data = BytesOf("data");
    broken.overrideCrc = true;
    broken.crc = 7;
    const std::string archive = dir.File("a.rar");
    ArchiveWriter()
        .AddDirectory("empty")
        .AddStored("sub\\deeper\\a.txt", BytesOf("hello"))
        .Add(broken)
        .AddStored("last.txt", BytesOf("still here"))
        .WriteTo(archive);
    const std::string out = dir.File("out");
    // The broken entry decides the status, but last.txt stands behind it in the archive, so its
    // presence shows that extraction went on. No entry exists for "sub" or "sub\deeper"; both must
    // be created from the file's name.
    EXPECT_EQ(RunCommand(RunExtract, {archive, "-C", out, "--quiet"}), EXIT_ENTRY_FAILED);
    EXPECT_TRUE(fs::is_directory(fs::path(out) / "empty"));
    EXPECT_EQ(ReadFileBytes((fs::path(out) / "sub" / "deeper" / "a.txt").string()), BytesOf("hello"));
    EXPECT_FALSE(fs::exists(fs::path(out) / "broken.txt"));  // deleted after its checksum failed
    EXPECT_EQ(ReadFileBytes((fs::path(out) / "last.txt").string()), BytesOf("still here"));
    // A second run leaves existing files alone unless asked to overwrite.
    WriteFileBytes((fs::path(out) / "last.txt").string(), BytesOf("mine"));
    // The status cannot show that last.txt was skipped, since the broken entry fails again in this
    // run. The contents checked next do.
    EXPECT_EQ(RunCommand(RunExtract, {archive, "-C", out, "--quiet"}), EXIT_ENTRY_FAILED);
    EXPECT_EQ(ReadFileBytes((fs::path(out) / "last.txt").string()), BytesOf("mine"));
    RunCommand(RunExtract, {archive, "-C", out, "--quiet", "--overwrite"});
    EXPECT_EQ(ReadFileBytes((fs::path(out) / "last.txt").string()), BytesOf("still here"));
}

// Covers a parent folder, a drive and a rooted path. The fourth entry shows that a refused name
// costs only its own entry, though the status still reports a failure.
TEST(InspectCommands, ExtractWritesNothingOutsideTheFolder) {
    TempDir dir;
    const std::string archive = dir.File("evil.rar");
    ArchiveWriter()
        .AddStored("..\\escaped.txt", BytesOf("x"))
        .AddStored("C:\\absolute.txt", BytesOf("x"))
        .AddStored("\\rooted.txt", BytesOf("x"))
        .AddStored("inside.txt", BytesOf("fine"))
        .WriteTo(archive);
    const std::string out = dir.File("out");
    EXPECT_EQ(RunCommand(RunExtract, {archive, "-C", out, "--quiet"}), EXIT_ENTRY_FAILED);
    std::vector<std::string> found;
    // Walks the whole scratch folder and not just "out", because "..\escaped.txt" would land
    // beside it. The exact list would also reveal a refused name that was shortened and written
    // inside "out".
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        found.push_back(fs::relative(e.path(), dir.path()).generic_string());
    // Directory iteration has no fixed order, so the names are sorted before comparing.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"evil.rar", "out", "out/inside.txt"}));
}
