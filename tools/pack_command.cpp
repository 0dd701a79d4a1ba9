// setupkit pack: a product folder into a finished setup program (or an
// archive alone), with the product checks' warnings and a progress line.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "packer/install_plan.h"
#include "packer/pack_product.h"
#include "packer/product_identity.h"
#include "packer/stub_check.h"
#include "packer/uninstaller_entry.h"
#include "packer/winget_manifest.h"
#include "tools/commands.h"
#include "tools/entry_format.h"
#include "tools/shipped_files.h"

namespace fs = std::filesystem;

namespace {

// Printed by --help alone; mistakes get a short line from Usage that points here. The text repeats
// values the code holds elsewhere, such as the default stub's name and the range of --level, so
// they have to change together.
const char kUsage[] =
    "usage: setupkit pack PRODUCT_DIR -o OUT [--stub STUB.exe | --archive-only]\n"
    "                     [--no-uninstaller | --uninstaller FILE] [--company NAME] [--icon FILE]\n"
    "                     [--level 0..5] [--threads N] [--no-solid] [--quiet]\n"
    "                     [--winget DIR [--url URL] [--winget-id ID] [--winget-license TEXT]\n"
    "                      [--winget-description TEXT]]\n"
    "       setupkit pack PRODUCT_DIR --plan [--stub STUB.exe] [--no-uninstaller | --uninstaller FILE]\n"
    "                     [--company NAME] [--icon FILE] [--winget DIR ...]\n"
    "\n"
    "  -o OUT              the setup program to write (stub followed by the archive);\n"
    "                      its folder is created when missing\n"
    "  --plan              write nothing; print what the setup would offer and install:\n"
    "                      each edition's files under their installed names, by language,\n"
    "                      the main program, the registry values and the shortcuts\n"
    "                      (with the UnInst.exe the packer would add), and the identity\n"
    "                      the setup would carry\n"
    "  --stub FILE         the setup stub (setup-x64.exe or setup-x86.exe; no other program);\n"
    "                      default: setup-x64.exe beside setupkit (never one of the current folder)\n"
    "  --archive-only      write the archive alone, without a stub\n"
    "  --no-uninstaller    do not add our uninstaller\n"
    "  --uninstaller FILE  our uninstaller to add; default: the one for the stub's processor,\n"
    "                      uninst-x64.exe or uninst-x86.exe, beside setupkit as well (with\n"
    "                      --archive-only: none unless this names one)\n"
    "  --company NAME      the company in the version resource; default: the INF's Company=\n"
    "  --icon FILE         the setup's and the uninstaller's icon (.ico, every size it has);\n"
    "                      default: SETUP.ICO at the top of the product folder, else ours\n"
    "  --level N           0 stores; 1 fastest .. 5 smallest; default 3\n"
    "  --threads N         threads that compress at once; default: one per core. The\n"
    "                      setup is the same, byte for byte, for any N\n"
    "  --no-solid          every file packed on its own (default: one solid stream)\n"
    "  --quiet             no progress line, notes, warnings or summary; only errors\n"
    "  --winget DIR        also write the Windows package manager's manifests for the setup\n"
    "                      into DIR (made when missing): ID.yaml, ID.installer.yaml and\n"
    "                      ID.locale.en-US.yaml, with the finished setup's SHA-256 (--plan\n"
    "                      prints them); after signing the setup, setupkit winget DIR SETUP.exe\n"
    "                      writes its new SHA-256 into them\n"
    "  --url URL           where the setup is downloaded from (InstallerUrl; the package\n"
    "                      manager requires it, so without it the manifest is incomplete)\n"
    "  --winget-id ID      the package identifier, PUBLISHER.PRODUCT; default: from INF\n"
    "                      Vendor=, else the company, else the group name, and the product's\n"
    "                      name, each without blanks, dots and the characters \\/:*?\"<>|\n"
    "  --winget-license TEXT      the licence's name (Proprietary, MIT, ...); the package\n"
    "                             manager requires one, the product folder has none\n"
    "  --winget-description TEXT  the short description; default: FILE_ID.DIZ's second line\n"
    "\n"
    "The product folder: FILE_ID.DIZ (first line: name and version), an INF file\n"
    "(ID=, Group=, Class=, then Company=), language files BASE_XX.LNG, the icon\n"
    "SETUP.ICO, the files every edition installs at the top, and the editions' own\n"
    "files in 9x\\ and xp\\ (main program K*.exe). Everything is installed flat into\n"
    "one folder. README.md, \"Product folder\", tells every rule; --plan shows what\n"
    "they make of yours.\n"
    "\n"
    "A product without UnInst.exe (at the top or in an edition folder) gets our uninstaller\n"
    "as UnInst.exe, told which files the setup may install, with their sizes and checksums,\n"
    "so that it removes those alone (a product without a group name gets none).\n"
    "The setup and that uninstaller carry the product's identity: a version resource with\n"
    "the name and version of FILE_ID.DIZ (file description \"NAME Setup\" and \"NAME\n"
    "Uninstall\", which Windows shows in the consent prompt) and the company, and the\n"
    "product's icon in place of ours. A broken icon file is refused.\n"
    "Entry times come from the files, or from SOURCE_DATE_EPOCH (taken as UTC) when it is set.\n";

// Used by a real pack and by the manifests of a plan. The "no stub" messages and kUsage spell the
// name out themselves, so a new name has to be put there as well.
constexpr char kDefaultStubName[] = "setup-x64.exe";

// Lives in PackWithProgress and reaches ShowProgress through the user pointer. shown records that
// a line was printed, which then still needs its newline.
struct Progress {
    std::chrono::steady_clock::time_point start, last;
    bool shown = false;
};

void ShowProgress(void* user, const PackProgress& p) {
    Progress* progress = static_cast<Progress*>(user);
    const auto now = std::chrono::steady_clock::now();
    const bool done = p.bytesIn == p.totalIn;
    // At most about five updates a second, but the call that reports all input read gets through
    // regardless, so the line does not stop short of the total.
    if (!done && now - progress->last < std::chrono::milliseconds(200)) return;
    progress->last = now;
    const double seconds = std::chrono::duration<double>(now - progress->start).count();
    const double mb = 1e6;
    // The carriage return rewrites the same line, and the blanks at the end cover what a longer
    // text before it left behind. With 3 MB read and 1.2 MB written it shows 40.0% of the size;
    // with nothing read yet it shows 100% rather than dividing by zero.
    fprintf(stderr, "\rpacking: %.1f of %.1f MB, %.1f%% of the size, %.1f MB/s   ", p.bytesIn / mb, p.totalIn / mb,
            p.bytesIn ? 100.0 * p.bytesOut / p.bytesIn : 100.0, seconds > 0 ? p.bytesIn / mb / seconds : 0.0);
    progress->shown = true;
}

// False means the variable is set but is not a whole number from zero up. Unset or empty is no
// error: times stays as it was, and the entry times come from the files.
bool ParseSourceDateEpoch(TimeSource* times) {
    const char* text = getenv("SOURCE_DATE_EPOCH");
    if (!text || !*text) return true;
    char* end = nullptr;
    const long long value = strtoll(text, &end, 10);
    // end stops at the first character that is no part of the number, so "1700000000x" is refused
    // at the x and "abc" at its first letter.
    if (*end || value < 0) return false;
    times->fixed = true;
    times->epochSeconds = value;
    return true;
}

// Refuses a file that is not one of our stubs: the "setup" would only run
// as that program. A file that cannot be read is left to the packer, which
// says so.
bool IsSetupStub(const fs::path& stub) {
    std::ifstream in(stub, std::ios::binary);
    if (!in) return true;
    // Our stubs are smaller than this; a larger program is no stub anyway.
    std::vector<uint8_t> head(kLastArchiveStart + 1);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A stub shorter than the buffer puts the stream into a failed state although its bytes
    // arrived, so gcount and not the stream's state tells how much there is to identify.
    head.resize(static_cast<size_t>(in.gcount()));
    const StubKind kind = IdentifyStub(head.data(), head.size());
    if (kind == STUB_OURS) return true;
    // Two texts for two mistakes: a wrong file altogether, or a real program that would run in
    // place of the setup.
    fprintf(stderr, "setupkit pack: %s: %s; use setup-x64.exe or setup-x86.exe as made by 'make dist'\n",
            stub.u8string().c_str(),
            kind == STUB_NOT_A_PROGRAM ? "not a setup stub, not even a Windows program"
                                       : "a Windows program, but not a setupkit setup stub: the setup would "
                                         "only run that program");
    return false;
}

// The manifests --winget would write, for the plan (the stub as the pack
// would choose it tells the architecture); empty, with the error in the
// report, when the pack would refuse them.
std::string PlanManifests(const PackOptions& options, const ProductScan& scan, const ProductIdentity& identity,
                          PackReport* report) {
    // The default is looked up here because a plan does not go through ChooseStubAndUninstaller,
    // and options.stub is still empty unless --stub was given.
    const fs::path stub = options.stub.empty() ? LocateShippedFile(kDefaultStubName) : options.stub;
    if (stub.empty()) {
        // An error in the report does not stop the plan. Plan still prints the rest, puts this
        // text last and takes its exit status from it.
        report->errors.push_back(
            "no stub: setup-x64.exe is not beside setupkit ('make dist' puts it there), and the package "
            "manager's manifests name the stub's processor; give --stub FILE");
        return std::string();
    }
    WingetPackage package;
    std::string error;
    // Warnings go straight into the report, which is why Plan calls this before it prints the
    // report's warnings.
    if (!GatherWingetPackage(options.winget, scan.files, identity, stub, &package, &report->warnings, &error)) {
        report->errors.push_back(error);
        return std::string();
    }
    return WingetPlanText(package, options.winget.dir);
}

// --plan: the warnings and what the setup would do, with the uninstaller
// the packer would add and the identity it would give; nothing is written.
int Plan(const PackOptions& options, bool quiet) {
    std::error_code ec;
    // Tested on its own, so that a mistyped folder gets a plain message and EXIT_BAD_INPUT instead
    // of the scan's errors and EXIT_ENTRY_FAILED.
    if (!fs::is_directory(options.productDir, ec)) {
        fprintf(stderr, "setupkit pack: %s: no such folder\n", options.productDir.u8string().c_str());
        return EXIT_BAD_INPUT;
    }
    ProductScan scan;
    ScanProduct(options.productDir, options.times, &scan);
    // All of the scan's errors are printed before giving up, so one run shows everything the scan
    // found wrong. Nothing has gone to stdout by then, so no half plan is left there.
    for (const std::string& e : scan.errors) fprintf(stderr, "setupkit pack: %s\n", e.c_str());
    if (!scan.errors.empty()) return EXIT_ENTRY_FAILED;
    PackReport report;
    ProductIdentity identity;
    std::string error;
    const IdentityResult read = ReadProductIdentity(options.identity, scan.files, &identity, &error, &report.warnings);
    if (read != PRODUCT_IDENTITY_OK) {
        fprintf(stderr, "setupkit pack: %s\n", error.c_str());
        // A file that cannot be read is bad input; any other identity problem counts as a refused
        // pack, the same split that ExitStatusFor makes.
        return read == PRODUCT_IDENTITY_UNREADABLE ? EXIT_BAD_INPUT : EXIT_ENTRY_FAILED;
    }
    // Takes the scan by pointer and needs the identity, so it stands after ReadProductIdentity and
    // before everything that reads scan.files for the plan. Moved further down, the checks and the
    // install plan would be made without the added UnInst.exe.
    PlanUninstaller(options, identity, &scan, &report);
    std::string manifests;
    // Built now but printed after the other parts of the plan, since building it may still add
    // warnings and errors to the report.
    if (!options.winget.dir.empty()) manifests = PlanManifests(options, scan, identity, &report);
    // Quiet silences the remarks on stderr; the plan itself on stdout is what was asked for and is
    // printed either way.
    if (!quiet) {
        for (const std::string& n : report.notes) fprintf(stderr, "setupkit pack: note: %s\n", n.c_str());
        for (const std::string& w : report.warnings) fprintf(stderr, "setupkit pack: warning: %s\n", w.c_str());
        for (const std::string& w : CheckProduct(scan.files))
            fprintf(stderr, "setupkit pack: warning: %s\n", w.c_str());
    }
    fputs(InstallPlanText(scan.files).c_str(), stdout);
    fputs(IdentityPlanText(identity, report.uninstallerAdded).c_str(), stdout);
    fputs(manifests.c_str(), stdout);
    // What would refuse the pack itself comes last, where a reader of the
    // plan sees it, and the status says so.
    fflush(stdout);
    for (const std::string& e : report.errors) fprintf(stderr, "setupkit pack: %s\n", e.c_str());
    // The plan is printed in full even when the pack would be refused, so a script has to look at
    // the status and not at whether there was output.
    return report.errors.empty() ? EXIT_SUCCESS_ALL : EXIT_ENTRY_FAILED;
}

// Ours for the stub's processor, found like the stub, unless the command
// line names one or wants none. An archive alone gets none unless named:
// it is no product a setup registers.
void ChooseUninstaller(PackOptions* options, bool noUninstaller, bool haveUninstaller, bool archiveOnly) {
    // With --uninstaller the path is in the options already, and with --no-uninstaller it has to
    // stay empty. Neither case wants a reason recorded.
    if (noUninstaller || haveUninstaller) return;
    if (archiveOnly) {
        options->uninstallerLeftOut =
            "an archive alone is no product a setup registers, so no uninstaller is "
            "added (--uninstaller FILE adds one)";
        return;
    }
    // The name depends on the stub, so a pack must have settled options->stub before this call.
    // For a plan without --stub the path is still empty here.
    const char* name = OurUninstallerNameFor(options->stub);
    options->uninstaller = LocateShippedFile(name);
    // The text is filled in whether or not the file was found; an empty options->uninstaller is
    // what says that it is missing.
    options->uninstallerMissing = std::string("our uninstaller ") + name +
                                  " is not beside setupkit ('make dist' puts it there): the setup's uninstall "
                                  "entry would point to a missing UnInst.exe; give --uninstaller FILE, or "
                                  "--no-uninstaller to ship without one";
}

// 1 to kMaxThreads, in decimal digits only.
constexpr uint32_t kMaxThreads = 1024;
bool ParseThreads(const char* text, uint32_t* threads) {
    // strtoul alone would accept leading blanks and a sign, and would turn "-1" into a huge value.
    // Only a string made of digits from end to end goes on.
    if (!*text || strspn(text, "0123456789") != strlen(text)) return false;
    const unsigned long value = strtoul(text, nullptr, 10);
    // A number too long for unsigned long comes back as the largest one and fails the upper bound,
    // so what is left fits into 32 bits.
    if (value < 1 || value > kMaxThreads) return false;
    *threads = static_cast<uint32_t>(value);
    return true;
}

// Returns the status as well as printing, so that a caller can leave with "return Usage(...)".
int Usage(const char* problem) {
    fprintf(stderr, "setupkit pack: %s\n(setupkit pack --help for the options)\n", problem);
    return EXIT_USAGE;
}

int ExitStatusFor(PackResult result) {
    switch (result) {
    case PACK_OK: return EXIT_SUCCESS_ALL;
    case PACK_INPUT_FAILED: return EXIT_BAD_INPUT;
    // Any other result counts as a failed pack, so a value added to PackResult later cannot pass
    // for success by being forgotten here.
    default: return EXIT_ENTRY_FAILED;
    }
}

// What the command line asks for: the pack's options, and what decides
// how they are completed.
struct PackCommand {
    // Filled in two stages: ParseArguments stores what was typed, then the Choose functions
    // complete the stub and the uninstaller. PackProduct and Plan are meant to see it after both.
    PackOptions options;
    // These two point into argv and own nothing. Null means not given, which for output is allowed
    // with --plan alone.
    const char* product = nullptr;
    const char* output = nullptr;
    bool archiveOnly = false, quiet = false, haveStub = false, plan = false, noUninstaller = false,
         haveUninstaller = false;
    const char* wingetOnly = nullptr;  // the first option that means something with --winget only
};

enum ParseResult {
    PARSED,
    HELP_SHOWN,   // --help: the usage is printed, nothing else to do
    USAGE_ERROR,  // the problem is printed (Usage)
};

// Lets the parser print the problem and leave in one statement. The status from Usage can be
// dropped, because Pack turns USAGE_ERROR into the same one.
ParseResult Refuse(const char* problem) {
    Usage(problem);
    return USAGE_ERROR;
}

// The options that give the manifests' texts, and the field each fills.
struct WingetText {
    const char* option;
    const char* needs;
    // A pointer to member names the field without an object; ParseArguments applies it to
    // options.winget, so one branch serves all the rows.
    std::string WingetOptions::*field;
};
// The second column completes the error text, as in "--url needs a URL". A further text option
// takes a row here and its lines in kUsage, with no new branch in the parser.
constexpr WingetText kWingetTexts[] = {
    {"--url", "a URL", &WingetOptions::url},
    {"--winget-id", "an identifier (PUBLISHER.PRODUCT)", &WingetOptions::id},
    {"--winget-license", "the licence's name", &WingetOptions::license},
    {"--winget-description", "a description", &WingetOptions::description},
};

// The result points into the constant table, so it stays valid and is not to be freed. Null means
// that the argument is none of these options, and the parser goes on to its next test.
const WingetText* WingetTextOption(const char* arg) {
    for (const WingetText& t : kWingetTexts)
        if (!strcmp(arg, t.option)) return &t;
    return nullptr;
}

// --winget and what goes with it, against the rest of the command line.
ParseResult CheckWingetOptions(const PackCommand& command) {
    const WingetOptions& winget = command.options.winget;
    if (winget.dir.empty()) {
        // Without --winget these texts would go nowhere, so the first one typed is named in the
        // refusal: "--url goes with --winget DIR".
        if (!command.wingetOnly) return PARSED;
        return Refuse((std::string(command.wingetOnly) + " goes with --winget DIR").c_str());
    }
    if (command.archiveOnly)
        return Refuse("--winget and --archive-only exclude each other: an archive alone is no installer");
    // An empty string means that nothing is wrong.
    const std::string problem = WingetOptionsProblem(winget);
    return problem.empty() ? PARSED : Refuse(problem.c_str());
}

// The arguments into the command, each checked on its own and against the
// others.
ParseResult ParseArguments(int argc, char** argv, PackCommand* command) {
    // The loop takes the arguments one at a time, and what depends on several of them is checked
    // after it, so their order on the command line does not matter. The first problem ends the
    // parse, and --help wins over whatever follows it but not over a mistake before it.
    PackOptions& options = command->options;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (!strcmp(arg, "-h") || !strcmp(arg, "--help")) {
            fputs(kUsage, stdout);
            return HELP_SHOWN;
        } else if (!strcmp(arg, "-o")) {
            if (!hasValue) return Refuse("-o needs a file name");
            command->output = argv[++i];
        } else if (!strcmp(arg, "--stub")) {
            if (!hasValue) return Refuse("--stub needs a file name");
            // Path arguments are taken as UTF-8, and messages turn them back with u8string.
            options.stub = fs::u8path(argv[++i]);
            command->haveStub = true;
        } else if (!strcmp(arg, "--uninstaller")) {
            if (!hasValue) return Refuse("--uninstaller needs a file name");
            options.uninstaller = fs::u8path(argv[++i]);
            command->haveUninstaller = true;
        } else if (!strcmp(arg, "--company")) {
            // hasValue has to be tested first, since argv[i + 1] is an argument only when it
            // holds. The index moves on once the value is accepted.
            if (!hasValue || !*argv[i + 1]) return Refuse("--company needs a name");
            options.identity.company = argv[++i];
        } else if (!strcmp(arg, "--icon")) {
            if (!hasValue) return Refuse("--icon needs a file name");
            options.identity.icon = fs::u8path(argv[++i]);
        } else if (!strcmp(arg, "--no-uninstaller")) {
            command->noUninstaller = true;
        } else if (!strcmp(arg, "--archive-only")) {
            command->archiveOnly = true;
        } else if (!strcmp(arg, "--level")) {
            if (!hasValue) return Refuse("--level needs a number from 0 to 5");
            const char* level = argv[++i];
            // The length test refuses "", "03" and "3x" before the digit is looked at, so the
            // subtraction below gives 0 to 5.
            if (strlen(level) != 1 || level[0] < '0' || level[0] > '5')
                return Refuse("--level needs a number from 0 to 5");
            options.level = level[0] - '0';
        } else if (!strcmp(arg, "--threads")) {
            // The step to the value stands behind the ||, so it is taken only when there is a
            // value to step to.
            if (!hasValue || !ParseThreads(argv[++i], &options.threads))
                return Refuse(("--threads needs a number from 1 to " + std::to_string(kMaxThreads)).c_str());
        } else if (!strcmp(arg, "--no-solid")) {
            options.solid = false;
        } else if (!strcmp(arg, "--quiet")) {
            command->quiet = true;
        } else if (!strcmp(arg, "--plan")) {
            command->plan = true;
        } else if (!strcmp(arg, "--winget")) {
            // An empty folder name has to be refused here, because further on an empty winget.dir
            // means that --winget was not given.
            if (!hasValue || !*argv[i + 1]) return Refuse("--winget needs a folder");
            options.winget.dir = fs::u8path(argv[++i]);
        } else if (const WingetText* text = WingetTextOption(arg)) {
            if (!hasValue || !*argv[i + 1]) return Refuse((std::string(arg) + " needs " + text->needs).c_str());
            options.winget.*(text->field) = argv[++i];
            // Just the first such option is kept, for the message in CheckWingetOptions.
            if (!command->wingetOnly) command->wingetOnly = text->option;
        } else if (arg[0] == '-' && arg[1]) {
            // A dash needs something after it to count as an option; a lone "-" goes on to the
            // next branch and is taken as the product folder.
            return Refuse((std::string("unknown option ") + arg).c_str());
        } else if (!command->product) {
            command->product = arg;
        } else {
            return Refuse("only one product folder");
        }
    }
    if (!command->product) return Refuse("no product folder given");
    // Read after the loop, so --help still works when the variable holds something unusable. A
    // plan is refused for it as well, since the scan takes the same times.
    if (!ParseSourceDateEpoch(&options.times)) return Refuse("SOURCE_DATE_EPOCH must be a number of seconds");
    if (command->noUninstaller && command->haveUninstaller)
        return Refuse("--uninstaller and --no-uninstaller exclude each other");
    // A plan writes nothing and so needs no output. The check on --stub with --archive-only below
    // leaves plans out too.
    if (!command->plan && !command->output) return Refuse("no output given (-o OUT)");
    if (!command->plan && command->archiveOnly && command->haveStub)
        return Refuse("--stub and --archive-only exclude each other");
    const ParseResult winget = CheckWingetOptions(*command);
    if (winget != PARSED) return winget;
    options.productDir = fs::u8path(command->product);
    // output is null for a plan without -o, and u8path must not be given a null pointer.
    options.output = command->output ? fs::u8path(command->output) : fs::path();
    options.identity.give = true;
    return PARSED;
}

// The stub (the default one beside setupkit unless one is named, and only
// one of ours) and the uninstaller for a pack; EXIT_SUCCESS_ALL, or the
// exit status after the problem is printed.
int ChooseStubAndUninstaller(PackCommand* command) {
    PackOptions& options = command->options;
    if (!command->archiveOnly && !command->haveStub) {
        // Stored in the options, so that the stub check, the choice of the uninstaller and the
        // pack all work with the same path.
        options.stub = LocateShippedFile(kDefaultStubName);
        if (options.stub.empty())
            return Usage(
                "no stub: setup-x64.exe is not beside setupkit ('make dist' puts it there); give "
                "--stub FILE, or use --archive-only");
    }
    // Checked before ChooseUninstaller, which picks the uninstaller by this stub. For an archive
    // alone there is no stub to check.
    if (!command->archiveOnly && !IsSetupStub(options.stub)) return EXIT_ENTRY_FAILED;
    ChooseUninstaller(&options, command->noUninstaller, command->haveUninstaller, command->archiveOnly);
    return EXIT_SUCCESS_ALL;
}

// The notes, warnings and errors of a pack. The progress line is for a
// terminal only; the rest goes to stderr on a pipe as well (a build log is
// where a vendor finds out what was packed and whether the setup would
// misbehave), unless --quiet.
void PrintReport(const PackReport& report, bool quiet) {
    // Errors are printed even with --quiet, since the exit status alone would not say what went
    // wrong.
    if (!quiet) {
        for (const std::string& n : report.notes) fprintf(stderr, "setupkit pack: note: %s\n", n.c_str());
        for (const std::string& w : report.warnings) fprintf(stderr, "setupkit pack: warning: %s\n", w.c_str());
    }
    for (const std::string& e : report.errors) fprintf(stderr, "setupkit pack: %s\n", e.c_str());
}

// The one-line summary of a pack that succeeded.
void PrintSummary(const char* output, const PackReport& report, double seconds) {
    // The ratio is the archive's own: the stub is a fixed cost beside it,
    // which would make a small product look as if it grew.
    const unsigned long long archiveBytes = report.outputBytes - report.stubBytes;
    // An output of 1,100,000 bytes with a stub of 100,000, made from 2,500,000 bytes, is shown as
    // 40.0%: 100 * 1,000,000 / 2,500,000. When nothing was unpacked the figure is 100%, which
    // avoids dividing by zero.
    fprintf(stderr, "%s: %u files%s, %s packed to %.1f%% (%s)", output, report.entries,
            report.uninstallerAdded ? " (our UnInst.exe among them)" : "", FormatSize(report.unpackedBytes).c_str(),
            report.unpackedBytes ? 100.0 * archiveBytes / report.unpackedBytes : 100.0,
            FormatSize(archiveBytes).c_str());
    // Rounded up to whole KiB: a stub of 100,000 bytes is shown as 98. An archive alone has no
    // stub bytes, and the phrase is left out.
    if (report.stubBytes)
        fprintf(stderr, ", plus the %llu KiB stub,", static_cast<unsigned long long>((report.stubBytes + 1023) / 1024));
    fprintf(stderr, " in %.1f s\n", seconds);
}

// The pack itself, with a progress line on a terminal, its report and its
// summary.
int PackWithProgress(PackCommand* command) {
    PackOptions& options = command->options;
    Progress progress;
    // last begins equal to start, so the first 200 ms show nothing unless the input is finished by
    // then.
    progress.start = progress.last = std::chrono::steady_clock::now();
    if (!command->quiet && isatty(fileno(stderr))) {
        options.progress = ShowProgress;
        // The packer gets the address of a local variable, which is sound as long as it reports
        // progress no later than the return of PackProduct below.
        options.progressUser = &progress;
    }
    PackReport report;
    const PackResult result = PackProduct(options, &report);
    // The progress line ends without a newline; this one keeps the report from being written on
    // top of it.
    if (progress.shown) fputc('\n', stderr);
    PrintReport(report, command->quiet);
    // output cannot be null here, because ParseArguments refuses a pack without -o. The time is
    // measured from before PackProduct was called.
    if (result == PACK_OK && !command->quiet)
        PrintSummary(command->output, report,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.start).count());
    return ExitStatusFor(result);
}

int Pack(int argc, char** argv) {
    PackCommand command;
    // Help and usage errors leave with their own status; after PARSED the options are complete but
    // for the stub and the uninstaller.
    switch (ParseArguments(argc, argv, &command)) {
    case HELP_SHOWN: return EXIT_SUCCESS_ALL;
    case USAGE_ERROR: return EXIT_USAGE;
    default: break;
    }
    if (command.plan) {
        // A plan goes without ChooseStubAndUninstaller, so a missing stub does not stop it. Only
        // the manifests need one, and PlanManifests looks for it itself.
        ChooseUninstaller(&command.options, command.noUninstaller, command.haveUninstaller, command.archiveOnly);
        return Plan(command.options, command.quiet);
    }
    // Relies on EXIT_SUCCESS_ALL being zero: the condition holds when there was a problem, which
    // has been printed by then.
    if (const int refused = ChooseStubAndUninstaller(&command)) return refused;
    return PackWithProgress(&command);
}

}  // namespace

// The outer edge for exceptions: path conversions, allocations and file system calls made without
// an error_code may throw. Caught here, they end as one line on stderr and a failed pack, where
// otherwise the process would be terminated.
int RunPack(int argc, char** argv) {
    try {
        return Pack(argc, argv);
    } catch (const std::exception& e) {
        fprintf(stderr, "setupkit pack: %s\n", e.what());
        return EXIT_ENTRY_FAILED;
    }
}
