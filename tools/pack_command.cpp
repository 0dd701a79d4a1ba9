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
#include "tools/commands.h"
#include "tools/entry_format.h"
#include "tools/shipped_files.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: setupkit pack PRODUCT_DIR -o OUT [--stub STUB.exe | --archive-only]\n"
    "                     [--no-uninstaller | --uninstaller FILE] [--company NAME] [--icon FILE]\n"
    "                     [--level 0..5] [--threads N] [--no-solid] [--quiet]\n"
    "       setupkit pack PRODUCT_DIR --plan [--stub STUB.exe] [--no-uninstaller | --uninstaller FILE]\n"
    "                     [--company NAME] [--icon FILE]\n"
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

constexpr char kDefaultStubName[] = "setup-x64.exe";

struct Progress {
    std::chrono::steady_clock::time_point start, last;
    bool shown = false;
};

void ShowProgress(void* user, const PackProgress& p) {
    Progress* progress = static_cast<Progress*>(user);
    const auto now = std::chrono::steady_clock::now();
    const bool done = p.bytesIn == p.totalIn;
    if (!done && now - progress->last < std::chrono::milliseconds(200)) return;
    progress->last = now;
    const double seconds = std::chrono::duration<double>(now - progress->start).count();
    const double mb = 1e6;
    fprintf(stderr, "\rpacking: %.1f of %.1f MB, %.1f%% of the size, %.1f MB/s   ", p.bytesIn / mb,
            p.totalIn / mb, p.bytesIn ? 100.0 * p.bytesOut / p.bytesIn : 100.0,
            seconds > 0 ? p.bytesIn / mb / seconds : 0.0);
    progress->shown = true;
}

bool ParseSourceDateEpoch(TimeSource* times) {
    const char* text = getenv("SOURCE_DATE_EPOCH");
    if (!text || !*text) return true;
    char* end = nullptr;
    const long long value = strtoll(text, &end, 10);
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
    head.resize(static_cast<size_t>(in.gcount()));
    const StubKind kind = IdentifyStub(head.data(), head.size());
    if (kind == STUB_OURS) return true;
    fprintf(stderr, "setupkit pack: %s: %s; use setup-x64.exe or setup-x86.exe as made by 'make dist'\n",
            stub.u8string().c_str(),
            kind == STUB_NOT_A_PROGRAM ? "not a setup stub, not even a Windows program"
                                       : "a Windows program, but not a setupkit setup stub: the setup would "
                                         "only run that program");
    return false;
}

// --plan: the warnings and what the setup would do, with the uninstaller
// the packer would add and the identity it would give; nothing is written.
int Plan(const PackOptions& options, bool quiet) {
    std::error_code ec;
    if (!fs::is_directory(options.productDir, ec)) {
        fprintf(stderr, "setupkit pack: %s: no such folder\n", options.productDir.u8string().c_str());
        return EXIT_BAD_INPUT;
    }
    ProductScan scan;
    ScanProduct(options.productDir, options.times, &scan);
    for (const std::string& e : scan.errors) fprintf(stderr, "setupkit pack: %s\n", e.c_str());
    if (!scan.errors.empty()) return EXIT_ENTRY_FAILED;
    PackReport report;
    ProductIdentity identity;
    std::string error;
    const IdentityResult read = ReadProductIdentity(options.identity, scan.files, &identity, &error, &report.warnings);
    if (read != PRODUCT_IDENTITY_OK) {
        fprintf(stderr, "setupkit pack: %s\n", error.c_str());
        return read == PRODUCT_IDENTITY_UNREADABLE ? EXIT_BAD_INPUT : EXIT_ENTRY_FAILED;
    }
    PlanUninstaller(options, identity, &scan, &report);
    if (!quiet) {
        for (const std::string& n : report.notes) fprintf(stderr, "setupkit pack: note: %s\n", n.c_str());
        for (const std::string& w : report.warnings) fprintf(stderr, "setupkit pack: warning: %s\n", w.c_str());
        for (const std::string& w : CheckProduct(scan.files)) fprintf(stderr, "setupkit pack: warning: %s\n", w.c_str());
    }
    fputs(InstallPlanText(scan.files).c_str(), stdout);
    fputs(IdentityPlanText(identity, report.uninstallerAdded).c_str(), stdout);
    // What would refuse the pack itself comes last, where a reader of the
    // plan sees it, and the status says so.
    fflush(stdout);
    for (const std::string& e : report.errors) fprintf(stderr, "setupkit pack: %s\n", e.c_str());
    return report.errors.empty() ? EXIT_SUCCESS_ALL : EXIT_ENTRY_FAILED;
}

// Ours for the stub's processor, found like the stub, unless the command
// line names one or wants none. An archive alone gets none unless named:
// it is no product a setup registers.
void ChooseUninstaller(PackOptions* options, bool noUninstaller, bool haveUninstaller, bool archiveOnly) {
    if (noUninstaller || haveUninstaller) return;
    if (archiveOnly) {
        options->uninstallerLeftOut = "an archive alone is no product a setup registers, so no uninstaller is "
                                      "added (--uninstaller FILE adds one)";
        return;
    }
    const char* name = OurUninstallerNameFor(options->stub);
    options->uninstaller = LocateShippedFile(name);
    options->uninstallerMissing = std::string("our uninstaller ") + name +
                                  " is not beside setupkit ('make dist' puts it there): the setup's uninstall "
                                  "entry would point to a missing UnInst.exe; give --uninstaller FILE, or "
                                  "--no-uninstaller to ship without one";
}

// 1 to kMaxThreads, in decimal digits only.
constexpr uint32_t kMaxThreads = 1024;
bool ParseThreads(const char* text, uint32_t* threads) {
    if (!*text || strspn(text, "0123456789") != strlen(text)) return false;
    const unsigned long value = strtoul(text, nullptr, 10);
    if (value < 1 || value > kMaxThreads) return false;
    *threads = static_cast<uint32_t>(value);
    return true;
}

int Usage(const char* problem) {
    fprintf(stderr, "setupkit pack: %s\n(setupkit pack --help for the options)\n", problem);
    return EXIT_USAGE;
}

int ExitStatusFor(PackResult result) {
    switch (result) {
        case PACK_OK: return EXIT_SUCCESS_ALL;
        case PACK_INPUT_FAILED: return EXIT_BAD_INPUT;
        default: return EXIT_ENTRY_FAILED;
    }
}

int Pack(int argc, char** argv) {
    PackOptions options;
    bool archiveOnly = false, quiet = false, haveStub = false, plan = false, noUninstaller = false,
         haveUninstaller = false;
    const char* product = nullptr;
    const char* output = nullptr;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (!strcmp(arg, "-h") || !strcmp(arg, "--help")) {
            fputs(kUsage, stdout);
            return EXIT_SUCCESS_ALL;
        } else if (!strcmp(arg, "-o")) {
            if (!hasValue) return Usage("-o needs a file name");
            output = argv[++i];
        } else if (!strcmp(arg, "--stub")) {
            if (!hasValue) return Usage("--stub needs a file name");
            options.stub = fs::u8path(argv[++i]);
            haveStub = true;
        } else if (!strcmp(arg, "--uninstaller")) {
            if (!hasValue) return Usage("--uninstaller needs a file name");
            options.uninstaller = fs::u8path(argv[++i]);
            haveUninstaller = true;
        } else if (!strcmp(arg, "--company")) {
            if (!hasValue || !*argv[i + 1]) return Usage("--company needs a name");
            options.identity.company = argv[++i];
        } else if (!strcmp(arg, "--icon")) {
            if (!hasValue) return Usage("--icon needs a file name");
            options.identity.icon = fs::u8path(argv[++i]);
        } else if (!strcmp(arg, "--no-uninstaller")) {
            noUninstaller = true;
        } else if (!strcmp(arg, "--archive-only")) {
            archiveOnly = true;
        } else if (!strcmp(arg, "--level")) {
            if (!hasValue) return Usage("--level needs a number from 0 to 5");
            const char* level = argv[++i];
            if (strlen(level) != 1 || level[0] < '0' || level[0] > '5')
                return Usage("--level needs a number from 0 to 5");
            options.level = level[0] - '0';
        } else if (!strcmp(arg, "--threads")) {
            if (!hasValue || !ParseThreads(argv[++i], &options.threads))
                return Usage(("--threads needs a number from 1 to " + std::to_string(kMaxThreads)).c_str());
        } else if (!strcmp(arg, "--no-solid")) {
            options.solid = false;
        } else if (!strcmp(arg, "--quiet")) {
            quiet = true;
        } else if (!strcmp(arg, "--plan")) {
            plan = true;
        } else if (arg[0] == '-' && arg[1]) {
            return Usage((std::string("unknown option ") + arg).c_str());
        } else if (!product) {
            product = arg;
        } else {
            return Usage("only one product folder");
        }
    }
    if (!product) return Usage("no product folder given");
    if (!ParseSourceDateEpoch(&options.times)) return Usage("SOURCE_DATE_EPOCH must be a number of seconds");
    if (noUninstaller && haveUninstaller) return Usage("--uninstaller and --no-uninstaller exclude each other");
    options.productDir = fs::u8path(product);
    options.identity.give = true;
    if (plan) {
        ChooseUninstaller(&options, noUninstaller, haveUninstaller, archiveOnly);
        return Plan(options, quiet);
    }
    if (!output) return Usage("no output given (-o OUT)");
    if (archiveOnly && haveStub) return Usage("--stub and --archive-only exclude each other");
    if (!archiveOnly && !haveStub) {
        options.stub = LocateShippedFile(kDefaultStubName);
        if (options.stub.empty())
            return Usage("no stub: setup-x64.exe is not beside setupkit ('make dist' puts it there); give "
                         "--stub FILE, or use --archive-only");
    }
    if (!archiveOnly && !IsSetupStub(options.stub)) return EXIT_ENTRY_FAILED;
    ChooseUninstaller(&options, noUninstaller, haveUninstaller, archiveOnly);
    options.output = fs::u8path(output);

    Progress progress;
    progress.start = progress.last = std::chrono::steady_clock::now();
    if (!quiet && isatty(fileno(stderr))) {
        options.progress = ShowProgress;
        options.progressUser = &progress;
    }
    PackReport report;
    const PackResult result = PackProduct(options, &report);
    if (progress.shown) fputc('\n', stderr);
    // The progress line is for a terminal only; warnings and the summary go
    // to stderr on a pipe as well (a build log is where a vendor finds out
    // what was packed and whether the setup would misbehave), unless --quiet.
    if (!quiet) {
        for (const std::string& n : report.notes) fprintf(stderr, "setupkit pack: note: %s\n", n.c_str());
        for (const std::string& w : report.warnings) fprintf(stderr, "setupkit pack: warning: %s\n", w.c_str());
    }
    for (const std::string& e : report.errors) fprintf(stderr, "setupkit pack: %s\n", e.c_str());
    if (result == PACK_OK && !quiet) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.start).count();
        // The ratio is the archive's own: the stub is a fixed cost beside it,
        // which would make a small product look as if it grew.
        const unsigned long long archiveBytes = report.outputBytes - report.stubBytes;
        fprintf(stderr, "%s: %u files%s, %s packed to %.1f%% (%s)", output, report.entries,
                report.uninstallerAdded ? " (our UnInst.exe among them)" : "",
                FormatSize(report.unpackedBytes).c_str(),
                report.unpackedBytes ? 100.0 * archiveBytes / report.unpackedBytes : 100.0,
                FormatSize(archiveBytes).c_str());
        if (report.stubBytes)
            fprintf(stderr, ", plus the %llu KiB stub,", static_cast<unsigned long long>((report.stubBytes + 1023) / 1024));
        fprintf(stderr, " in %.1f s\n", seconds);
    }
    return ExitStatusFor(result);
}

}  // namespace

int RunPack(int argc, char** argv) {
    try {
        return Pack(argc, argv);
    } catch (const std::exception& e) {
        fprintf(stderr, "setupkit pack: %s\n", e.what());
        return EXIT_ENTRY_FAILED;
    }
}
