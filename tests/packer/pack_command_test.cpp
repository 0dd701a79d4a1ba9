// setupkit pack through its entry point: command lines, exit statuses, and
// that a failed run leaves no output behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "pack_support.h"
#include "packer/stub_check.h"
#include "tools/commands.h"

namespace fs = std::filesystem;

namespace {

// The strings are taken by value because RunPack wants writable char pointers: argv points into
// args, which lives until RunPack has returned. No program or command name goes in front, so
// argv[0] is already the first argument, and an empty list arrives as argc 0.
int Pack(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    return RunPack(static_cast<int>(argv.size()), argv.data());
}

// A temporary folder with a product of one 5000-byte file, and an output path beside the product
// folder rather than in it. dir is declared first because the constructor derives the other
// members from it. out is only a name here: nothing exists there until a run makes it.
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
    // Apart from the thing under test, the longer lines are complete, so a refused number or
    // option is the only reason left for the usage error. Thread counts 0 and 1025 are refused
    // while the next test runs with 3; "2x" must not pass as 2. --stub together with
    // --archive-only is a contradiction, not a case of one option winning.
    const std::vector<std::vector<std::string>> lines = {
        {},
        {c.product},
        {"-o", c.out},
        {c.product, "-o"},
        {c.product, "-o", c.out, "--archive-only", "--stub", "x.exe"},
        {c.product, "-o", c.out, "--archive-only", "--level", "6"},
        {c.product, "-o", c.out, "--archive-only", "--level", "x"},
        {c.product, "-o", c.out, "--archive-only", "--threads", "0"},
        {c.product, "-o", c.out, "--archive-only", "--threads", "1025"},
        {c.product, "-o", c.out, "--archive-only", "--threads", "2x"},
        {c.product, "-o", c.out, "--archive-only", "--threads", "-1"},
        {c.product, "-o", c.out, "--archive-only", "--threads"},
        {c.product, "-o", c.out, "--archive-only", "--bogus"},
        {c.product, c.product, "-o", c.out, "--archive-only"},
    };
    for (const auto& line : lines) {
        std::string shown;
        // All lines share one EXPECT, so the joined arguments are what tells a failing line from
        // the others.
        for (const std::string& a : line) shown += a + " ";
        EXPECT_EQ(Pack(line), EXIT_USAGE) << shown;
    }
    // Checked once after the loop: it covers every line, as they all name the same output or none.
    EXPECT_FALSE(fs::exists(c.out));
}

TEST(PackCommand, PacksAndLeavesNothingButTheOutput) {
    CommandProduct c;
    EXPECT_EQ(
        Pack({c.product, "-o", c.out, "--archive-only", "--level", "4", "--threads", "3", "--no-solid", "--quiet"}),
        EXIT_SUCCESS_ALL);
    EXPECT_TRUE(fs::exists(c.out));
    // The run works under a name with ".part" added; nothing may stay there once the output is in
    // place.
    EXPECT_FALSE(fs::exists(c.out + ".part"));
    std::string archive = c.out;
    // RunTest takes the archive path alone, again without a command name in front, and as a
    // writable pointer; hence the local copy, which has to live until the call returns.
    char* argv[] = {&archive[0]};
    EXPECT_EQ(RunTest(1, argv), EXIT_SUCCESS_ALL);
}

TEST(PackCommand, FailuresLeaveNoOutput) {
    CommandProduct c;
    // The output inside the product folder would pack itself next time.
    const std::string inside = (fs::path(c.product) / "out.rar").string();
    // The product can be read here and only the place of the output is refused, so the status is
    // EXIT_ENTRY_FAILED. A missing product folder or stub, as in the two runs after it, is
    // EXIT_BAD_INPUT.
    EXPECT_EQ(Pack({c.product, "-o", inside, "--archive-only"}), EXIT_ENTRY_FAILED);
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_EQ(Pack({c.dir.File("missing"), "-o", c.out, "--archive-only"}), EXIT_BAD_INPUT);
    // --archive-only has to be absent: combined with --stub it is a usage error, and the missing
    // stub would never be the reason for the failure.
    EXPECT_EQ(Pack({c.product, "-o", c.out, "--stub", c.dir.File("missing.exe")}), EXIT_BAD_INPUT);
    EXPECT_FALSE(fs::exists(c.out));
    EXPECT_FALSE(fs::exists(c.out + ".part"));
}

// The output is written to a file the run creates anew: a name that is
// taken (by an earlier run, or by a link someone put there) is never
// written through, and a run that fails removes only what it created.
TEST(PackCommand, WritesOnlyFilesItCreatesItself) {
    CommandProduct c;
    const fs::path part = c.out + ".part";
    // Takes the first working name. With the link at ".part2" taking the second one, the run has
    // to go on to a third.
    WritePath(part, BytesOf("left by an interrupted run"));
#ifndef _WIN32
    const fs::path victim = c.dir.path() / "victim.txt";
    WritePath(victim, BytesOf("someone's file"));
    // The link leads to an existing file, so opening it for writing would replace that file's
    // bytes. That is why the check after the run reads victim.txt itself and not just the link.
    fs::create_symlink(victim, c.out + ".part2");
#endif
    EXPECT_EQ(Pack({c.product, "-o", c.out, "--archive-only", "--no-uninstaller", "--quiet"}), EXIT_SUCCESS_ALL);
    EXPECT_EQ(ReadFileBytes(part.string()), BytesOf("left by an interrupted run"));
#ifndef _WIN32
    EXPECT_EQ(ReadFileBytes(victim.string()), BytesOf("someone's file"));
    // The link must still be a link, neither replaced nor removed, while ".part3", the next free
    // name, must be gone after a successful run.
    EXPECT_TRUE(fs::is_symlink(c.out + ".part2"));
    EXPECT_FALSE(fs::exists(c.out + ".part3"));
#endif
    std::string archive = c.out;
    char* argv[] = {&archive[0]};
    EXPECT_EQ(RunTest(1, argv), EXIT_SUCCESS_ALL);

    // A failure (here the stub cannot be read) leaves the other files alone.
    EXPECT_EQ(Pack({c.product, "-o", c.dir.File("second.exe"), "--stub", c.dir.File("missing.exe")}), EXIT_BAD_INPUT);
    EXPECT_EQ(ReadFileBytes(part.string()), BytesOf("left by an interrupted run"));
}

TEST(PackCommand, SourceDateEpochFixesTheTimes) {
    CommandProduct c;
    // A value that is not a number stops the run as a usage error; it is not ignored in favour of
    // the files' own times.
    SetEnvironment("SOURCE_DATE_EPOCH", "not a number");
    EXPECT_EQ(Pack({c.product, "-o", c.out, "--archive-only"}), EXIT_USAGE);
    SetEnvironment("SOURCE_DATE_EPOCH", "1700000000");
    EXPECT_EQ(Pack({c.product, "-o", c.out, "--archive-only", "--no-uninstaller", "--quiet"}), EXIT_SUCCESS_ALL);
    // The environment belongs to the whole process. The variable is removed before the ASSERT
    // below, which could leave the test early and hand the value on to later tests.
    SetEnvironment("SOURCE_DATE_EPOCH", nullptr);
    const auto headers = ReadHeaders(c.out, nullptr);
    // --no-uninstaller keeps the archive to the single entry for a.txt. That file was written
    // moments ago, so its own time cannot be mistaken for 1700000000 seconds after the start of
    // 1970.
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].second.dosDateTime, DosDateTimeOf(1700000000, true));
}

TEST(PackCommand, TakesOnlyOurStubs) {
    CommandProduct c;
    // The two refusals lie at different depths: the text is no program at all, while
    // MinimalProgram(true) is an executable image without the resource. The run after the loop
    // uses the same image with kStubResourceName and kStubResourceText added and succeeds, so the
    // resource alone makes the difference.
    const struct {
        const char* what;
        Bytes file;
        const char* says;
    } stubs[] = {
        {"a text file", BytesOf("not a program\r\n"), "not even a Windows program"},
        {"an ordinary program", MinimalProgram(true), "not a setupkit setup stub"},
    };
    for (const auto& s : stubs) {
        SCOPED_TRACE(s.what);
        WriteFileBytes(c.dir.File("stub.exe"), s.file);
        // GoogleTest allows one stderr capture at a time, so each pass has to end its own with
        // GetCapturedStderr before the next begins.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Pack({c.product, "-o", c.out, "--stub", c.dir.File("stub.exe")}), EXIT_ENTRY_FAILED);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(s.says), std::string::npos);
        EXPECT_FALSE(fs::exists(c.out));
    }
    WriteFileBytes(c.dir.File("stub.exe"), MinimalProgram(true, kStubResourceName, kStubResourceText));
    EXPECT_EQ(Pack({c.product, "-o", c.out, "--stub", c.dir.File("stub.exe"), "--quiet"}), EXIT_SUCCESS_ALL);
}

TEST(PackCommand, MakesTheOutputFolderOrSaysWhyNot) {
    CommandProduct c;
    // Neither "out" nor "out/setups" exists yet, so two levels have to be created before the
    // output can be written.
    const std::string nested = (c.dir.path() / "out" / "setups" / "Setup.rar").string();
    EXPECT_EQ(Pack({c.product, "-o", nested, "--archive-only", "--quiet"}), EXIT_SUCCESS_ALL);
    EXPECT_TRUE(fs::exists(nested));

    // A file where a folder of the path should be.
    WriteFileBytes(c.dir.File("taken"), BytesOf("a file"));
    const std::string blocked = (c.dir.path() / "taken" / "sub" / "Setup.rar").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Pack({c.product, "-o", blocked, "--archive-only"}), EXIT_ENTRY_FAILED);
    const std::string said = testing::internal::GetCapturedStderr();
    // The expected text is asked of the library instead of spelled out, because its wording
    // belongs to the platform. "taken" is a file, so creating "taken/sub" fails with
    // not_a_directory.
    const std::string reason = std::make_error_code(std::errc::not_a_directory).message();
    EXPECT_NE(said.find("cannot create the output's folder: "), std::string::npos) << said;
#ifndef _WIN32
    EXPECT_NE(said.find(reason), std::string::npos) << said;  // the system's own words
#endif
}

TEST(PackCommand, SummaryReachesLogsToo) {
    CommandProduct c;
    testing::internal::CaptureStderr();
    // Without our uninstaller, whether or not one is found beside the tool.
    EXPECT_EQ(Pack({c.product, "-o", c.out, "--archive-only", "--no-uninstaller"}), EXIT_SUCCESS_ALL);
    const std::string log = testing::internal::GetCapturedStderr();
    // 5000 bytes show as 5.0 KB because KB counts 1000 bytes here; in units of 1024 it would be
    // 4.9. The stub further down is given in KiB.
    EXPECT_NE(log.find(c.out + ": 1 files, 5.0 KB packed to "), std::string::npos) << log;
    EXPECT_EQ(log.find("stub"), std::string::npos) << log;
    // A setup's ratio is its archive's; the stub is named apart.
    WriteFileBytes(c.dir.File("stub.exe"), MinimalProgram(true, kStubResourceName, kStubResourceText));
    // Rounds up to whole KiB, as the summary does: the stub has 1024 bytes, and (1024 + 1023) /
    // 1024 is 1.
    const uint64_t stubKiB = (fs::file_size(c.dir.File("stub.exe")) + 1023) / 1024;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Pack({c.product, "-o", c.out, "--stub", c.dir.File("stub.exe"), "--no-uninstaller"}), EXIT_SUCCESS_ALL);
    const std::string setupLog = testing::internal::GetCapturedStderr();
    const size_t ratio = setupLog.find("packed to ");
    ASSERT_NE(ratio, std::string::npos) << setupLog;
    // 10 is the length of "packed to ", so atof starts at the number behind it and stops at the
    // first character that cannot belong to one.
    EXPECT_LT(std::atof(setupLog.c_str() + ratio + 10), 100.0) << setupLog;
    EXPECT_NE(setupLog.find(", plus the " + std::to_string(stubKiB) + " KiB stub, in "), std::string::npos) << setupLog;
    testing::internal::CaptureStderr();
    // The setup of the run before still lies at c.out, so this run also replaces an existing
    // output. With --quiet not a single byte may reach stderr.
    EXPECT_EQ(Pack({c.product, "-o", c.out, "--archive-only", "--quiet"}), EXIT_SUCCESS_ALL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PackCommand, PlanTellsWhatTheSetupWouldDoAndWritesNothing) {
    TempDir dir;
    const fs::path p = dir.path() / "product";
    // The files give each part of the plan something to tell: a help file that goes with one
    // language, a program in both editions and one in XP only, and an uninstaller of the product's
    // own. Vendor and Company differ so that the registry key and the publisher cannot be mixed up
    // unnoticed.
    for (const auto& f : std::vector<std::pair<std::string, std::string>>{
             {"NOTES.INF",
              "ID=KNO\r\nGroup=Kelmora Notes\r\nCompany=Kelmora Software\r\n"
              "AboutURL=https://kelmora.example/notes\r\nHelpURL=https://kelmora.example/help\r\n"
              "Vendor=Harbor Works\r\n"},
             {"FILE_ID.DIZ", "Kelmora Notes Version 2.1\r\n"},
             {"Notes_US.LNG", "[Names]\r\nLanguage=English\r\n"},
             {"Notes_IT.LNG", "[Names]\r\nLanguage=Italiano\r\n"},
             {"Notes_IT.hlp", "aiuto"},
             {"UnInst.exe", "MZ"},
             {"9x/KNotes.exe", "MZ 9x"},
             {"xp/KNotes.exe", "MZ xp"},
             {"xp/Tool.exe", "MZ" + std::string(3000, 't')},
         }) {
        fs::create_directories((p / f.first).parent_path());
        WritePath(p / f.first, BytesOf(f.second));
    }
    // Counts every file and folder below dir; the empty braces become a default-constructed
    // iterator, which is the end of the walk.
    const auto before = std::distance(fs::recursive_directory_iterator(dir.path()), {});
    testing::internal::CaptureStdout();
    EXPECT_EQ(Pack({p.string(), "--plan"}), EXIT_SUCCESS_ALL);
    const std::string plan = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.path()), {}), before) << "--plan wrote something";
    // Each piece must occur somewhere in the plan; their order is not checked. The sizes add up as
    // follows: the installed files at the top and 9x/KNotes.exe have 94 bytes, rounded up to 1
    // KiB. XP has a KNotes.exe of the same size and the 3002 bytes of Tool.exe, so 3096 bytes,
    // rounded up to 4 KiB.
    for (const char* line : {
             "  caption       \"Setup Kelmora Notes 2.1\"",
             "  languages     English (US), German (DE), Italiano (IT, Notes_IT.LNG); all ticked",
             "  destination   {Program Files}\\Kelmora Notes,",
             "XP-Edition installs, every file directly into the destination folder DEST:\n",
             "  KNotes.exe        xp\\KNotes.exe           main program\n",
             "  Notes_IT.hlp      Notes_IT.hlp            only with Italiano (IT)\n",
             "  Tool.exe          xp\\Tool.exe\n",
             "Never installed (INF files, and files outside the top and the edition folders):\n  NOTES.INF\n",
             "  HKEY_CURRENT_USER\\Software\\Harbor Works, value \"KNO\" = DEST (INF \"Vendor\")\n",
             "    UninstallString = \"DEST\\UnInst.exe\"\n"
             "    QuietUninstallString = \"DEST\\UnInst.exe\" /S\n"
             "    InstallLocation = DEST\n"
             "    DisplayVersion = 2.1 (FILE_ID.DIZ)\n"
             "    DisplayIcon = DEST\\KNotes.exe (the main program)\n"
             "    Publisher = Kelmora Software (INF \"Company\")\n"
             "    URLInfoAbout = https://kelmora.example/notes (INF \"AboutURL\")\n"
             "    HelpLink = https://kelmora.example/help (INF \"HelpURL\")\n"
             // Tool.exe is XP's alone: 3000 bytes more there.
             "    EstimatedSize = 1 for Classic (9x), 4 for XP (DWORD: KiB of the files the run installs, every "
             "language ticked)\n"
             "    NoModify = 1 (DWORD)\n"
             "    NoRepair = 1 (DWORD)\n",
             "  {Programs}\\Kelmora Notes\\Uninstall.lnk -> DEST\\UnInst.exe\n",
             "  {Quick Launch}\\Kelmora Notes.lnk -> DEST\\KNotes.exe\n",
         })
        EXPECT_NE(plan.find(line), std::string::npos) << line << "\nin:\n" << plan;
    EXPECT_EQ(Pack({dir.File("missing"), "--plan"}), EXIT_BAD_INPUT);

    // Without a UnInst.exe of its own the product gets ours, and the plan
    // shows it where the setup installs it; --no-uninstaller leaves it out.
    fs::remove(p / "UnInst.exe");
    // Lies beside the product folder, not in it, so it can enter the plan only through
    // --uninstaller. Its file name is the one the note on stderr has to quote.
    const std::string ours = dir.File("uninst-x64.exe");
    WritePath(ours, MinimalProgram(true, "OURS", "our uninstaller"));  // read and given the identity, as the pack would
    for (const bool wanted : {true, false}) {
        SCOPED_TRACE(wanted ? "--uninstaller" : "--no-uninstaller");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Pack(wanted ? std::vector<std::string>{p.string(), "--plan", "--uninstaller", ours}
                              : std::vector<std::string>{p.string(), "--plan", "--no-uninstaller"}),
                  EXIT_SUCCESS_ALL);
        const std::string shown = testing::internal::GetCapturedStdout();
        const std::string log = testing::internal::GetCapturedStderr();
        const std::string installed = "  UnInst.exe        UnInst.exe\n";
        // Comparing the search result with wanted tests both directions in one line: the entry
        // must be there with --uninstaller and must be absent with --no-uninstaller.
        EXPECT_EQ(shown.find(installed) != std::string::npos, wanted) << shown;
        EXPECT_EQ(log.find("note: the product has no UnInst.exe: ours (uninst-x64.exe)") != std::string::npos, wanted)
            << log;
    }
}
