// The package manager's manifests: the package identifier made from the
// product and checked against the manifests' pattern, and `setupkit pack
// --winget` and `setupkit winget` through their entry points: what is
// refused before anything is written, what is left out with a warning, the
// plan, the SHA-256 of the finished setup and again after it changed.
// Whether the files are what the package manager's schemas allow is
// checked by winget_manifests_test.sh on the cases WingetSchemaCases writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pack_support.h"
#include "packer/sha256.h"
#include "packer/stub_check.h"
#include "packer/winget_manifest.h"
#include "tools/commands.h"

namespace fs = std::filesystem;

namespace {

// The strings are taken by value because argv points into them: the copy keeps them alive and
// writable until the command returns. No program name is put in front, so argv[0] is already the
// first argument after the command's own name.
int RunCommand(int (*command)(int, char**), std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    return command(static_cast<int>(argv.size()), argv.data());
}
int Pack(const std::vector<std::string>& args) { return RunCommand(RunPack, args); }

std::string ReadText(const fs::path& path) {
    const Bytes bytes = ReadFileBytes(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// The InstallerSha256 an installer manifest gives.
std::string ManifestSha256(const fs::path& manifest) {
    // The first occurrence counts, and the value runs to the end of its line. A file without the
    // key gives an empty string, which equals no real hash, so comparisons in the tests fail
    // instead of passing by chance. Without a newline behind the value, the length becomes huge
    // and substr cuts it at the end of the text.
    const std::string text = ReadText(manifest);
    const std::string key = "InstallerSha256: ";
    const size_t at = text.find(key);
    if (at == std::string::npos) return std::string();
    return text.substr(at + key.size(), text.find('\n', at) - at - key.size());
}

// The sample product's descriptors, as tests build products: its INF and
// FILE_ID.DIZ (name, version and a line of description), a language file,
// the editions' main programs and an uninstaller of its own.
std::vector<TestFile> SampleLike() {
    // The order is relied on: tests replace files[0], the INF, and files[1], the FILE_ID.DIZ, by
    // index, so new entries belong behind these two. The product has a group name and thus gets an
    // uninstall entry; its own UnInst.exe keeps the pack from being refused for want of an
    // uninstaller.
    return {
        {"NOTES.INF", BytesOf("[Setup]\r\nID=KNO\r\nGroup=Kelmora Notes\r\nClass=KelmoraNotesMain\r\n"
                              "Company=Kelmora Software\r\nAboutURL=https://kelmora.example/notes\r\n"
                              "HelpURL=https://kelmora.example/notes/help\r\n")},
        {"FILE_ID.DIZ", BytesOf("Kelmora Notes Version 2.1 (build 140)\r\n"
                                "A small notebook: one window, one file of plain-text notes.\r\n"
                                "Kelmora Software, sample product of the setupkit demo.\r\n")},
        {"Notes_US.LNG", BytesOf("[Names]\r\nLanguage=English\r\n")},
        {"ReadMe.txt", TextLike(3000, 7)},
        {"UnInst.exe", BytesOf("MZ uninstaller")},
        {"9x\\KNotes.exe", BytesOf("MZ 9x")},
        {"xp\\KNotes.exe", BytesOf("MZ xp")},
    };
}

// A product, a stub of ours for either processor, and room for the output.
struct WingetCase {
    // Declared first, so it is destroyed last, and the product, the stubs and what a test writes
    // below it live as long as the case does.
    TempDir dir;
    fs::path product;
    std::string stub64, stub32;
    explicit WingetCase(const std::vector<TestFile>& files = SampleLike()) {
        product = dir.path() / "product";
        WriteProduct(product, files);
        stub64 = dir.File("setup-x64.exe");
        stub32 = dir.File("setup-x86.exe");
        // Both stubs carry the same resource name and text and differ in the first argument,
        // 64-bit or 32-bit. The pack reads the architecture for the manifest from the stub, so
        // these two are enough to test x64 and x86.
        WriteFileBytes(stub64, MinimalProgram(true, kStubResourceName, kStubResourceText));
        WriteFileBytes(stub32, MinimalProgram(false, kStubResourceName, kStubResourceText));
    }
    // Builds a command line that is valid as it stands. The positions matter: [0] is the product,
    // [2] the output and [4] the stub, and tests for x86 overwrite [4]. Further options must go
    // behind these seven, as With() puts them.
    std::vector<std::string> Line(const std::string& out, const fs::path& manifests) const {
        return {product.string(), "-o", out, "--stub", stub64, "--winget", manifests.string()};
    }
};

// Works on a copy of the line, so one base line can be extended in several ways without the cases
// affecting each other.
std::vector<std::string> With(std::vector<std::string> line, const std::vector<std::string>& more) {
    line.insert(line.end(), more.begin(), more.end());
    return line;
}

constexpr char kUrl[] = "https://kelmora.example/notes/KelmoraNotes-2.1-Setup.exe";
// The identifier made from SampleLike(): "Kelmora Software" from the INF's Company and "Kelmora
// Notes" from the first line of FILE_ID.DIZ, each without its blank and joined by a dot. The
// manifests' file names start with it, so a change to either text has to be made here as well.
constexpr char kSampleId[] = "KelmoraSoftware.KelmoraNotes";

}  // namespace

TEST(WingetId, DerivedFromTheProduct) {
    // Longer than a part may be even without its blanks. The cut comes after the blanks are
    // dropped: Forty (5), Characters (15), Of (17), Company (24), Name (28), Go (30), and then two
    // letters of Here make 32.
    const std::string longCompany = "Forty Characters Of Company Name Go Here, Indeed";
    // The sources stand in the order vendor, company, group name, product name. The publisher part
    // takes the first of vendor, company and group name that leaves something usable; the product
    // part takes the product's name, then the group name. A product name alone gives no publisher,
    // and a company alone no product. Some literals are split behind a \x escape because a
    // following letter such as b or e would be read as another hex digit.
    const struct {
        const char* what;
        WingetIdSources sources;
        // Empty where no identifier can be made; the text that says where it came from is then
        // empty too.
        const char* id;
        const char* how;
    } cases[] = {
        {"the sample",
         {"", "Kelmora Software", "Kelmora Notes", "Kelmora Notes"},
         "KelmoraSoftware.KelmoraNotes",
         "from the company and the product's name"},
        {"a vendor wins",
         {"Harbor Works", "Kelmora Software", "Kelmora Notes", "Kelmora Notes"},
         "HarborWorks.KelmoraNotes",
         "from INF \"Vendor\" and the product's name"},
        {"no company",
         {"", "", "Kelmora Notes", "Notes"},
         "KelmoraNotes.Notes",
         "from the group name and the product's name"},
        {"no product name",
         {"", "Kelmora Software", "Kelmora Notes", ""},
         "KelmoraSoftware.KelmoraNotes",
         "from the company and the group name"},
        {"dots and marks dropped",
         {"", "A.B. Tools: \"Pro\" <Inc>", "G", "Notes 2.0 / Beta?"},
         "ABToolsProInc.Notes20Beta",
         "from the company and the product's name"},
        {"a company of nothing usable",
         {"", "*** ...", "Kelmora Notes", "Notes"},
         "KelmoraNotes.Notes",
         "from the group name and the product's name"},
        {"letters beyond ASCII kept",
         {"",
          "Caf\xC3\xA9 \xC3\x9C"
          "ber",
          "G", "\xC3\x9Cnotes"},
         "Caf\xC3\xA9\xC3\x9C"
         "ber.\xC3\x9Cnotes",
         "from the company and the product's name"},
        {"tabs and no-break spaces are blanks",
         {"", "Tab\tCo\xC2\xA0Ltd", "G", "N"},
         "TabCoLtd.N",
         "from the company and the product's name"},
        {"cut at 32 characters",
         {"", longCompany, "G", "N"},
         "FortyCharactersOfCompanyNameGoHe.N",
         "from the company and the product's name"},
        {"no product part", {"", "Kelmora Software", "", ""}, "", ""},
        {"no publisher part", {"", "", "", "Notes"}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string how;
        const std::string id = DeriveWingetId(c.sources, &how);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(how, c.how);
        // What is derived should also pass the check for typed identifiers, so that the two agree
        // on length and characters. That does not hold for every product: a company named Con
        // derives "Con.Notes", which the pack refuses in RefusedBeforeAnythingIsWritten.
        if (!id.empty()) {
            EXPECT_EQ(CheckWingetId(id), WINGET_ID_OK);
        }
    }
}

TEST(WingetId, CheckedAgainstThePattern) {
    // The longest part that is allowed; one more character, as in part32 + "p", is already too
    // long.
    const std::string part32(32, 'p');
    // The rows sit on both sides of each limit: eight parts pass and nine fail, one part fails and
    // two pass. Each identifier has one expected problem, so the order of the checks shows: the
    // empty string is reported for its number of parts, not for an empty part. A device name
    // counts when it is the whole first part, in either case of letters: com1 is refused, Console
    // is not.
    const struct {
        std::string id;
        WingetIdProblem problem;
    } cases[] = {
        {"Kelmora.Notes", WINGET_ID_OK},
        {"Kelmora.Notes.Beta", WINGET_ID_OK},
        {"A.B.C.D.E.F.G.H", WINGET_ID_OK},
        {part32 + "." + part32, WINGET_ID_OK},
        {"Caf\xC3\xA9.Notes", WINGET_ID_OK},
        {"Notepad++.Notepad++", WINGET_ID_OK},
        {"", WINGET_ID_PART_COUNT},
        {"Kelmora", WINGET_ID_PART_COUNT},
        {"A.B.C.D.E.F.G.H.I", WINGET_ID_PART_COUNT},
        {"Kelmora..Notes", WINGET_ID_EMPTY_PART},
        {".Kelmora.Notes", WINGET_ID_EMPTY_PART},
        {"Kelmora.Notes.", WINGET_ID_EMPTY_PART},
        {part32 + "p.Notes", WINGET_ID_LONG_PART},
        {"Kelmora Soft.Notes", WINGET_ID_FORBIDDEN},
        {"Kelmora.No\ttes", WINGET_ID_FORBIDDEN},
        {"Kelmora\xC2\xA0Soft.Notes", WINGET_ID_FORBIDDEN},
        {"Kelmora/Soft.Notes", WINGET_ID_FORBIDDEN},
        {"Kelmora.Notes?", WINGET_ID_FORBIDDEN},
        {"Kelmora.\"Notes\"", WINGET_ID_FORBIDDEN},
        {"Kel\x01mora.Notes", WINGET_ID_FORBIDDEN},
        {"Kelmora.\xFFNotes", WINGET_ID_NOT_UTF8},
        // Each part fits, the whole does not: 4 * 32 + 3 dots.
        {part32 + "." + part32 + "." + part32 + "." + part32, WINGET_ID_TOO_LONG},
        {"CON.Notes", WINGET_ID_DEVICE_NAME},
        {"com1.Notes", WINGET_ID_DEVICE_NAME},
        {"Console.Notes", WINGET_ID_OK},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckWingetId(c.id), c.problem) << c.id;
}

TEST(WingetCommand, CommandLineMistakesAreUsageErrors) {
    WingetCase c;
    const std::string out = c.dir.File("Setup.exe");
    const fs::path manifests = c.dir.path() / "manifests";
    // Valid by itself, so a line made from it with With() fails for the one option that was added.
    const std::vector<std::string> line = c.Line(out, manifests);
    const std::vector<std::vector<std::string>> lines = {
        {c.product.string(), "-o", out, "--archive-only", "--winget", manifests.string()},
        {c.product.string(), "-o", out, "--stub", c.stub64, "--url", kUrl},
        {c.product.string(), "-o", out, "--stub", c.stub64, "--winget-license", "MIT"},
        {c.product.string(), "-o", out, "--stub", c.stub64, "--winget"},
        {c.product.string(), "-o", out, "--stub", c.stub64, "--winget", ""},
        With(line, {"--url", "ftp://kelmora.example/Setup.exe"}),
        With(line, {"--url", "https://"}),
        With(line, {"--url"}),
        With(line, {"--winget-id", "Kelmora Notes"}),
        With(line, {"--winget-id", "KelmoraNotes"}),
        With(line, {"--winget-license", ""}),
    };
    for (const auto& l : lines) {
        std::string shown;
        for (const std::string& a : l) shown += a + " ";
        // Captured to keep the messages out of the test's output; their text is not compared here,
        // just the exit status.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Pack(l), EXIT_USAGE) << shown;
        testing::internal::GetCapturedStderr();
    }
    // Once after the loop is enough, because all the lines name the same output and the same
    // folder or none: a single line that wrote something would leave it here.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(manifests));
}

TEST(WingetCommand, WritesTheManifestsOfTheFinishedSetup) {
    WingetCase c;
    for (const bool x86 : {false, true}) {
        SCOPED_TRACE(x86 ? "x86" : "x64");
        const std::string out = c.dir.File(x86 ? "Setup32.exe" : "Setup.exe");
        // Neither the folder m64 or m32 nor "new" inside it exists yet, so the pack has to create
        // both levels. A folder of its own for each processor also keeps the count of files below
        // exact.
        const fs::path manifests = c.dir.path() / (x86 ? "m32" : "m64") / "new";
        std::vector<std::string> line = With(c.Line(out, manifests), {"--url", kUrl, "--winget-license", "Freeware"});
        // Position 4 is the value of --stub in WingetCase::Line.
        if (x86) line[4] = c.stub32;
        testing::internal::CaptureStderr();
        ASSERT_EQ(Pack(line), EXIT_SUCCESS_ALL);
        const std::string log = testing::internal::GetCapturedStderr();
        for (const char* name : {".yaml", ".installer.yaml", ".locale.en-US.yaml"})
            EXPECT_TRUE(fs::exists(manifests / (std::string(kSampleId) + name))) << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(manifests), {}), 3) << "nothing beside the manifests";
        const fs::path installer = manifests / (std::string(kSampleId) + ".installer.yaml");
        std::string sha256;
        // Hashed from the file on disk after the pack has returned. The two agree only if the pack
        // took its hash from the finished setup, with nothing written to it afterwards.
        ASSERT_TRUE(FileSha256(out, &sha256));
        EXPECT_EQ(ManifestSha256(installer), sha256);
        EXPECT_NE(log.find("note: the package manager's manifests of KelmoraSoftware.KelmoraNotes 2.1 (from the "
                           "company and the product's name)"),
                  std::string::npos)
            << log;
        // The sample gives company, description and version, and the line adds the URL and the
        // licence, so no gap is left to warn about.
        EXPECT_EQ(log.find("warning: the package manager"), std::string::npos) << log;
        EXPECT_NE(ReadText(installer).find(std::string("  - Architecture: ") + (x86 ? "x86" : "x64") + "\n"),
                  std::string::npos);
    }
}

// Without what only the vendor can give, the manifests are written with
// the field left out, each gap named in a warning with what closes it.
TEST(WingetCommand, SaysWhatTheManifestsLack) {
    std::vector<TestFile> files = SampleLike();
    // No Company, and an AboutURL without a scheme: one value is missing, the other is there but
    // cannot be used. Both must be left out of the manifests, each with its own warning.
    files[0].data = BytesOf("[Setup]\r\nID=KNO\r\nGroup=Kelmora Notes\r\nAboutURL=kelmora.example\r\n");
    // A first line with name and version but no line behind it, so there is no description to
    // take.
    files[1].data = BytesOf("Kelmora Notes Version 2.1\r\n");
    WingetCase c(files);
    const fs::path manifests = c.dir.path() / "manifests";
    testing::internal::CaptureStderr();
    // Gaps are no failure: the setup and its manifests are written and the status is success.
    // Compare RefusedBeforeAnythingIsWritten, where the version or the identifier itself is at
    // fault.
    ASSERT_EQ(Pack(c.Line(c.dir.File("Setup.exe"), manifests)), EXIT_SUCCESS_ALL);
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char* said : {
             "warning: no --url: the installer manifest has no InstallerUrl",
             "needs a Publisher, but none is given: it is left out, and the manifest is incomplete until INF "
             "\"Company\" or --company names the company",
             "needs a License, but none is given",
             "needs a ShortDescription, but none is given: it is left out, and the manifest is incomplete until "
             "FILE_ID.DIZ has a line of description behind its first, or --winget-description gives one",
             "INF \"AboutURL\" (kelmora.example) is no http:// or https:// URL: the manifests leave it out",
         })
        EXPECT_NE(log.find(said), std::string::npos) << said << "\nin:\n" << log;
    // Without a company the publisher part falls back to the group name, and the product part is
    // the name from FILE_ID.DIZ; both are "Kelmora Notes", hence the doubled identifier.
    // PackageUrl is among the missing keys because the AboutURL was not usable.
    const std::string locale = ReadText(manifests / "KelmoraNotes.KelmoraNotes.locale.en-US.yaml");
    for (const char* key : {"Publisher:", "License:", "ShortDescription:", "PackageUrl:"})
        EXPECT_EQ(locale.find(key), std::string::npos) << key;

    // The options fill the gaps; one that the schema would refuse is refused.
    testing::internal::CaptureStderr();
    // The company given on the command line also changes the identifier, so the locale manifest
    // read below has another file name than the one above, although the folder is the same.
    ASSERT_EQ(Pack(With(c.Line(c.dir.File("Setup.exe"), manifests),
                        {"--company", "Kelmora Software", "--winget-license", "Proprietary", "--winget-description",
                         "A small notebook.", "--url", kUrl})),
              EXIT_SUCCESS_ALL);
    // The INF still has its AboutURL without a scheme, so the test looks for warnings that begin
    // with the package manager's gaps instead of asking for an empty log.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("warning: the package manager"), std::string::npos);
    const std::string filled = ReadText(manifests / "KelmoraSoftware.KelmoraNotes.locale.en-US.yaml");
    for (const char* line :
         {"Publisher: Kelmora Software\n", "License: Proprietary\n", "ShortDescription: A small notebook.\n"})
        EXPECT_NE(filled.find(line), std::string::npos) << line << "\nin:\n" << filled;
    testing::internal::CaptureStderr();
    // Two characters, one below the least that is taken. A fresh output name is needed: Setup.exe
    // is there from the packs above, so its presence would prove nothing.
    EXPECT_EQ(Pack(With(c.Line(c.dir.File("Other.exe"), manifests), {"--winget-description", "ab"})), EXIT_USAGE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--winget-description takes 3 to 256 characters, not 2"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(c.dir.File("Other.exe")));
}

// What would leave the setup without manifests refuses the pack before
// anything is written.
TEST(WingetCommand, RefusedBeforeAnythingIsWritten) {
    // In each row the product itself is at fault. The INF texts have no [Setup] line, and their
    // keys are still read: the third row gets its "Con" from Company and its "Notes" from the
    // first line of the description. In the last row nothing stands before "Version", so neither
    // the group name nor a product name is left for the second part.
    const struct {
        const char* what;
        const char* inf;
        const char* description;
        const char* says;
    } cases[] = {
        {"no version", "ID=KNO\r\nGroup=Kelmora Notes\r\nCompany=Kelmora\r\n", "Kelmora Notes\r\n",
         "the package manager needs the product's version, but FILE_ID.DIZ gives none"},
        {"a version with a slash", "ID=KNO\r\nGroup=Kelmora Notes\r\nCompany=Kelmora\r\n",
         "Kelmora Notes Version 2.1/beta\r\n", "holds a character the package manager does not take in a version"},
        {"an identifier naming a device", "ID=KNO\r\nGroup=Notes\r\nCompany=Con\r\n", "Notes Version 1\r\n",
         "the package identifier \"Con.Notes\" (from the company and the product's name) starts with a device name"},
        // No group name and a description without a name: no product part.
        {"no identifier", "ID=KNO\r\nCompany=Kelmora\r\n", " Version 1\r\n",
         "no package identifier for the package manager can be made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TestFile> files = SampleLike();
        files[0].data = BytesOf(c.inf);
        files[1].data = BytesOf(c.description);
        // A new folder for each row, so that the checks for missing files cannot be upset by an
        // earlier row.
        WingetCase w(files);
        const std::string out = w.dir.File("Setup.exe");
        const fs::path manifests = w.dir.path() / "manifests";
        testing::internal::CaptureStderr();
        // A fault in the product's files gives EXIT_ENTRY_FAILED; a bad value typed as an option
        // gives EXIT_USAGE, as with --winget-id in the next test.
        EXPECT_EQ(Pack(With(w.Line(out, manifests), {"--url", kUrl})), EXIT_ENTRY_FAILED);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(out));
        // A .part file beside the output would show that writing had begun before the refusal.
        EXPECT_FALSE(fs::exists(out + ".part"));
        EXPECT_FALSE(fs::exists(manifests));
    }
}

TEST(WingetCommand, PlanShowsTheManifestsAndWritesNothing) {
    WingetCase c;
    const fs::path manifests = c.dir.path() / "manifests";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A plan needs no -o. The 32-bit stub and the typed identifier differ from what the other
    // tests use, so x86 and Kelmora.Notes in the text show that both options reach the plan.
    EXPECT_EQ(Pack({c.product.string(), "--plan", "--stub", c.stub32, "--winget", manifests.string(), "--url", kUrl,
                    "--winget-id", "Kelmora.Notes"}),
              EXIT_SUCCESS_ALL);
    const std::string plan = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(manifests));
    // The version is in quotes because a YAML reader would take a bare 2.1 for a number.
    // ProductCode is the group name, which is also the last part of the uninstall key. The hash is
    // ~, YAML's null: no setup has been written that could be hashed.
    for (const char* line : {
             "The package manager's manifests, package Kelmora.Notes (--winget-id), written into ",
             "  Kelmora.Notes.installer.yaml:\n",
             "    PackageVersion: '2.1'\n",
             "    ProductCode: Kelmora Notes\n",
             "  - Architecture: x86\n",
             "    InstallerSha256: ~\n",
             "  Kelmora.Notes.locale.en-US.yaml:\n",
         })
        EXPECT_NE(plan.find(line), std::string::npos) << line << "\nin:\n" << plan;

    // What the pack would refuse, the plan refuses too, saying why.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The device name comes from an option here, so the status is a usage error, while the same
    // kind of identifier derived from the product gives EXIT_ENTRY_FAILED.
    EXPECT_EQ(Pack({c.product.string(), "--plan", "--stub", c.stub64, "--winget", manifests.string(), "--winget-id",
                    "nul.Notes"}),
              EXIT_USAGE);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("starts with a device name"), std::string::npos);
}

// Signing appends to the setup: `setupkit winget` gives the installer
// manifest the new hash and changes nothing else.
TEST(WingetCommand, RehashesAChangedSetup) {
    WingetCase c;
    const std::string out = c.dir.File("Setup.exe");
    const fs::path manifests = c.dir.path() / "manifests";
    testing::internal::CaptureStderr();
    ASSERT_EQ(Pack(With(c.Line(out, manifests), {"--url", kUrl, "--quiet"})), EXIT_SUCCESS_ALL);
    testing::internal::GetCapturedStderr();
    const fs::path installer = manifests / (std::string(kSampleId) + ".installer.yaml");
    // Kept whole, so that the text after rehashing can be compared in full and not just at the
    // hash.
    const std::string before = ReadText(installer);
    const std::string version = ReadText(manifests / (std::string(kSampleId) + ".yaml"));

    Bytes signed_ = ReadFileBytes(out);
    // The 1000 bytes behind the setup stand in for a signature; their value does not matter, just
    // that the file's hash becomes another one.
    signed_.resize(signed_.size() + 1000, 0x5A);
    WriteFileBytes(out, signed_);
    std::string sha256;
    ASSERT_TRUE(FileSha256(out, &sha256));
    // Makes sure that the manifest is out of date at this point. If it still matched, the checks
    // below would pass even with a command that did nothing.
    ASSERT_NE(ManifestSha256(installer), sha256);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunCommand(RunWinget, {manifests.string(), out}), EXIT_SUCCESS_ALL);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("InstallerSha256 " + sha256), std::string::npos);
    const std::string after = ReadText(installer);
    EXPECT_EQ(ManifestSha256(installer), sha256);
    std::string expected = before;
    // 17 is the length of "InstallerSha256: " with its blank, and 64 the number of hex digits in a
    // SHA-256 of 32 bytes. The old hash is replaced in place, so the expected text keeps its
    // length.
    expected.replace(expected.find("InstallerSha256: ") + 17, 64, sha256);
    EXPECT_EQ(after, expected) << "only the hash changes";
    EXPECT_EQ(ReadText(manifests / (std::string(kSampleId) + ".yaml")), version);
    // Still the three manifests: a temporary file used for the rewrite must not stay behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(manifests), {}), 3) << "nothing left beside the manifests";

    const fs::path empty = c.dir.path() / "empty";
    fs::create_directories(empty);
    // Has an InstallerSha256 key but is not laid out as the pack writes it, so finding the key is
    // not enough for the command to accept a file. It lies directly in the case's folder, which
    // thereby becomes the folder for the "not ours" row.
    WriteFileBytes((c.dir.path() / "foreign.installer.yaml").string(), BytesOf("Installers:\n- InstallerSha256: 0\n"));
    // The status tells the kinds apart: a folder or setup that cannot be read is EXIT_BAD_INPUT, a
    // readable folder without a manifest of ours is EXIT_ENTRY_FAILED, and a wrong number of
    // arguments is EXIT_USAGE.
    const struct {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* says;
    } refusals[] = {
        {"no manifest", {empty.string(), out}, EXIT_ENTRY_FAILED, "no installer manifest (*.installer.yaml) in it"},
        {"not ours", {c.dir.path().string(), out}, EXIT_ENTRY_FAILED, "not an installer manifest setupkit pack wrote"},
        {"no setup", {manifests.string(), c.dir.File("missing.exe")}, EXIT_BAD_INPUT, "cannot read it"},
        {"no folder", {c.dir.File("missing"), out}, EXIT_BAD_INPUT, "cannot read the folder"},
        {"one argument", {manifests.string()}, EXIT_USAGE, "usage: setupkit winget DIR SETUP.exe"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunCommand(RunWinget, r.args), r.status);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(r.says), std::string::npos);
    }
    // None of the refusals may touch the manifest, above all the one with the right folder and a
    // missing setup.
    EXPECT_EQ(ReadText(installer), after);
}

// The cases winget_manifests_test.sh validates against the package
// manager's schemas and reads back value by value: written below
// $SETUPKIT_WINGET_OUT when it is set (the check's fixture), else in a
// folder of this test's own. Each case: CASE/Setup.exe and CASE/manifests/.
TEST(WingetSchemaCases, WrittenForTheSchemaCheck) {
    TempDir own;
    const char* given = std::getenv("SETUPKIT_WINGET_OUT");
    // A variable that is set but empty counts as not set; otherwise the root would be an empty
    // path.
    const fs::path root = given && *given ? fs::u8path(given) : own.path();
    std::error_code ec;
    // Clears the cases of an earlier run, so that the counts below hold. Everything below the root
    // goes, so the variable must name a folder kept for this purpose. The error code keeps the
    // call from throwing.
    fs::remove_all(root, ec);
    fs::create_directories(root);

    // Lacks company, description and, through its empty list of options, URL and licence, so the
    // schema check also sees manifests with those fields left out.
    std::vector<TestFile> incomplete = SampleLike();
    incomplete[0].data = BytesOf("[Setup]\r\nID=KNO\r\nGroup=Kelmora Notes\r\n");
    incomplete[1].data = BytesOf("Kelmora Notes Version 2.1\r\n");
    // Texts a YAML reader could take for something else: a truth value, a
    // number, a key, a comment, quotes, a tab, letters beyond ASCII (the
    // INF and FILE_ID.DIZ are Windows-1252).
    std::vector<TestFile> quoting = SampleLike();
    // Group and Vendor are the truth values, and Company holds the tab, the quotes, a colon
    // followed by a blank, and a # behind a blank.
    quoting[0].data =
        BytesOf("[Setup]\r\nID=QT\r\nGroup=No\r\nCompany=Tab\there & O'Brien: \"Co\" # 1\r\nVendor=Yes\r\n");
    // \xDC is a capital U with diaeresis in Windows-1252, the bytes C3 9C in UTF-8. The hyphen
    // behind it ends the escape; a hex digit there would be read as part of it.
    quoting[1].data = BytesOf("\xDC-Notes: \"Yes\" Version 1.0\r\n");
    const struct {
        const char* name;
        std::vector<TestFile> files;
        bool x86;
        std::vector<std::string> options;
    } cases[] = {
        {"sample-x64", SampleLike(), false, {"--url", kUrl, "--winget-license", "Proprietary"}},
        {"sample-x86", SampleLike(), true, {"--url", kUrl, "--winget-license", "Proprietary"}},
        {"incomplete", incomplete, false, {}},
        {"quoting",
         quoting,
         false,
         {"--url", "https://example.com/get?file=Setup.exe&v=1.0#top", "--winget-license", "Proprietary",
          "--winget-description", "Notes \xE2\x80\x93 a dash, 'quotes' and a # sign"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Product and stubs live in this case's temporary folder and go with it, while the output
        // is put below root and outlasts the loop.
        WingetCase w(c.files);
        const fs::path folder = root / c.name;
        // The folder of the case is not created here: the pack has to make it for the setup and
        // the manifests.
        const std::string out = (folder / "Setup.exe").string();
        std::vector<std::string> line = With(w.Line(out, folder / "manifests"), c.options);
        // Still the stub's position, since With() adds the options at the end.
        if (c.x86) line[4] = w.stub32;
        line.push_back("--quiet");
        EXPECT_EQ(Pack(line), EXIT_SUCCESS_ALL);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / "manifests"), {}), 3);
    }
}
