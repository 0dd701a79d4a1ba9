// setupkit list / test / extract: the engine run with an observer, and each
// entry reported on its own line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/extract.h"
#include "tools/commands.h"
#include "tools/entry_format.h"
#include "tools/entry_names.h"

namespace fs = std::filesystem;

namespace {

struct RunTotals {
    unsigned files = 0, folders = 0, passed = 0, failed = 0;
    unsigned long long unpacked = 0, packed = 0;
    bool columnsShown = false;  // list: the column header is printed once an archive shows an entry
};

// Callers return this status in place of their entry tally, so a run the engine broke off ends
// with EXIT_BAD_INPUT even when entries had failed before.
int ReportEngineFailure(const char* path, ExtractResult result, const ExtractReport& report) {
    fprintf(stderr, "setupkit: %s: %s\n", path, ResultText(result, report.badArchiveReason));
    return EXIT_BAD_INPUT;
}

// Parses "COMMAND FILE" with no options. kTakeFile with *file set, else the
// status the command ends with: success after -h or --help, a usage error
// otherwise (the usage printed either way).
constexpr int kTakeFile = -1;
int TakeSingleFile(int argc, char** argv, const char* usage, const char** file) {
    // argc is tested first because argv[0] is no argument when the list is empty. A lone "-"
    // begins with a dash and so ends as a usage error.
    if (argc == 1 && argv[0][0] != '-') {
        *file = argv[0];
        return kTakeFile;
    }
    if (argc == 1 && (!strcmp(argv[0], "-h") || !strcmp(argv[0], "--help"))) {
        printf("usage: %s\n", usage);
        return EXIT_SUCCESS_ALL;
    }
    fprintf(stderr, "usage: %s\n", usage);
    return EXIT_USAGE;
}

// ---- list -------------------------------------------------------------

// The column header, printed only when there is something to list: a file
// with no archive gets its one error line and nothing before it.
void ShowListColumns(RunTotals* totals) {
    if (totals->columnsShown) return;
    totals->columnsShown = true;
    printf("%10s %10s %5s  %-19s  %-5s  %-4s %3s  %s  %-8s  %s\n", "Size", "Packed", "Ratio", "Date       Time", "Attr",
           "Meth", "Ver", "S", "CRC-32", "Name");
}

// Runs as observer.onEntry, with user pointing at RunList's totals. Folders are counted, but their
// sizes stay out of the sums, so the ratio in the summary line describes files alone.
void ListEntry(const FileHeader* h, const char* name, int32_t, void* user) {
    RunTotals* totals = static_cast<RunTotals*>(user);
    ShowListColumns(totals);
    const bool folder = IsDirectoryEntry(*h);
    if (folder) {
        totals->folders++;
    } else {
        totals->files++;
        totals->unpacked += h->unpackedSize;
        totals->packed += h->packedSize;
    }
    std::string shown = DisplayName(name);
    // DisplayName leaves the stored separators as they are, so the folder mark is a backslash on
    // POSIX too.
    if (folder) shown += "\\";
    if (h->blockFlags & FLAG_ENCRYPTED) shown += "  (encrypted)";
    // The formatted strings are temporaries that live until the whole printf statement ends, so
    // their c_str() pointers hold for the call.
    printf("%10u %10u %5s  %s  %s  %-4s %3u  %c  %08x  %s\n", h->unpackedSize, h->packedSize,
           folder ? "" : FormatRatio(h->packedSize, h->unpackedSize).c_str(), FormatDosDateTime(h->dosDateTime).c_str(),
           FormatAttributes(h->attributes).c_str(), FormatMethod(h->method).c_str(), h->unpackVersion,
           (h->blockFlags & FLAG_SOLID) ? 'S' : '-', h->fileCrc, shown.c_str());
}

// The name callback of both list and test: it turns down whatever entry it is offered, so neither
// command writes a file.
int SkipEverything(char* name, const uint8_t*, uint32_t, void*) {
    SkipEntry(name);
    return 0;
}

}  // namespace

int RunList(int argc, char** argv) {
    const char* file;
    const int taken = TakeSingleFile(argc, argv, "setupkit list FILE", &file);
    if (taken != kTakeFile) return taken;
    RunTotals totals;
    ExtractObserver observer = {};
    observer.onEntry = ListEntry;
    observer.headersOnly = true;
    ExtractReport report;
    const ExtractResult result = ExtractArchiveObserved(file, SkipEverything, &totals, &observer, &report);
    if (result != EXTRACT_OK) {
        fflush(stdout);  // the entries listed before the fault come before its line
        return ReportEngineFailure(file, result, report);
    }
    // An archive without entries never reached ListEntry, so its column header is printed here.
    // After a listed entry columnsShown makes this call do nothing.
    ShowListColumns(&totals);
    printf("%u file%s, %u folder%s, %llu bytes, %llu packed (%s); archive at offset %d%s%s\n", totals.files,
           totals.files == 1 ? "" : "s", totals.folders, totals.folders == 1 ? "" : "s", totals.unpacked, totals.packed,
           FormatRatio(totals.packed, totals.unpacked).c_str(), report.archiveOffset,
           (report.archiveFlags & ARCHIVE_SOLID) ? ", solid" : "",
           (report.archiveFlags & ARCHIVE_VOLUME) ? ", volume of a set" : "");
    return EXIT_SUCCESS_ALL;
}

// ---- test -------------------------------------------------------------

namespace {

void TestEntryDone(const FileHeader* h, const char* name, EntryStatus status, void* user) {
    RunTotals* totals = static_cast<RunTotals*>(user);
    if (IsDirectoryEntry(*h)) return;
    totals->files++;
    const bool ok = status == ENTRY_OK;
    ok ? totals->passed++ : totals->failed++;
    const char* why = StatusText(status);
    // For a failed entry the encryption flag explains more than the engine's status, so it
    // replaces the status text. An entry that passed is left alone, whatever its flags.
    if (!ok && (h->blockFlags & FLAG_ENCRYPTED)) why = "encrypted entries are not supported";
    printf("%-6s %s%s%s\n", ok ? "OK" : "FAILED", DisplayName(name).c_str(), ok ? "" : ": ", ok ? "" : why);
    // Flushed after each file so that a long test shows its results on a pipe too, and so that a
    // later engine error on stderr follows the lines it belongs after.
    fflush(stdout);
}

}  // namespace

int RunTest(int argc, char** argv) {
    const char* file;
    const int taken = TakeSingleFile(argc, argv, "setupkit test FILE", &file);
    if (taken != kTakeFile) return taken;
    RunTotals totals;
    ExtractObserver observer = {};
    observer.onEntryDone = TestEntryDone;
    // SkipEverything turns down all entries, so this flag is what gets their data unpacked and
    // checked at all. keepGoing then lets the run go past a failed entry, so that the totals cover
    // the rest.
    observer.verifySkipped = true;
    observer.keepGoing = true;
    ExtractReport report;
    const ExtractResult result = ExtractArchiveObserved(file, SkipEverything, &totals, &observer, &report);
    if (result != EXTRACT_OK) return ReportEngineFailure(file, result, report);
    printf("%u file%s tested: %u OK, %u failed\n", totals.files, totals.files == 1 ? "" : "s", totals.passed,
           totals.failed);
    return totals.failed ? EXIT_ENTRY_FAILED : EXIT_SUCCESS_ALL;
}

// ---- extract ----------------------------------------------------------

namespace {

// State that the three extract callbacks share through their user pointer. It relies on the order
// within an entry: ExtractEntryStart stores the header and clears attempted, ExtractEntryName
// reads the header and may set attempted, and ExtractEntryDone reads attempted.
struct ExtractJob {
    RunTotals totals;
    bool overwrite = false;
    bool quiet = false;
    FileHeader header = {};
    bool attempted = false;  // the engine was given a path for the current entry
};

// Extract counts its failures here alone, so an entry must come through once at most. An entry
// refused by ExtractEntryName keeps attempted false, which stops ExtractEntryDone from reporting
// it again.
void Fail(ExtractJob* job, const std::string& shown, const char* why) {
    job->totals.failed++;
    fprintf(stderr, "setupkit: %s: %s\n", shown.c_str(), why);
}

void ExtractEntryStart(const FileHeader* h, const char* name, int32_t, void* user) {
    ExtractJob* job = static_cast<ExtractJob*>(user);
    // Copied because the name callback receives no header of its own and needs the attributes,
    // flags and method.
    job->header = *h;
    job->attempted = false;
    if (!IsDirectoryEntry(*h)) return;
    std::string path;
    const NameCheck check = MakeRelativeOutputPath(name, &path);
    if (check != NAME_OK) {
        Fail(job, DisplayName(name), (std::string("refused: ") + NameCheckText(check)).c_str());
        return;
    }
    std::error_code ec;
    // A folder that exists already sets no error, so extracting twice into the same place does not
    // fail on folders.
    fs::create_directories(path, ec);
    if (ec) Fail(job, DisplayName(name), "cannot create the folder");
    job->totals.folders++;
}

int ExtractEntryName(char* name, const uint8_t*, uint32_t, void* user) {
    ExtractJob* job = static_cast<ExtractJob*>(user);
    const FileHeader& h = job->header;
    // Copied before SkipEntry gets the buffer, since the checks and messages below work on the
    // stored name.
    const std::string stored = name;
    const std::string shown = DisplayName(stored);
    SkipEntry(name);  // skipped unless every test below passes
    // A label is neither created nor counted as a failure, and as attempted stays false,
    // ExtractEntryDone passes over it as well.
    if (h.attributes & ATTRIBUTE_LABEL) return 0;
    std::string path;
    const NameCheck check = MakeRelativeOutputPath(stored, &path);
    if (check != NAME_OK) {
        Fail(job, shown, (std::string("refused: ") + NameCheckText(check)).c_str());
        return 0;
    }
    if (IsOldMethod(h)) {
        Fail(job, shown, StatusText(ENTRY_UNSUPPORTED_METHOD));
        return 0;
    }
    if (h.blockFlags & FLAG_ENCRYPTED) {
        Fail(job, shown, "encrypted entries are not supported");
        return 0;
    }
    // A stored name within the limit can still grow past it, since on POSIX one Windows-1252 byte
    // may become two or three in UTF-8: 0xE9 turns into C3 A9. The test must come before the
    // memcpy below, which copies path.size() + 1 bytes into the engine's buffer.
    if (path.size() > kMaxNameBytes) {  // the engine takes a destination as long as a name
        Fail(job, shown, "path too long");
        return 0;
    }
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing. Plain exists(path) would follow it and find nothing.
    if (!job->overwrite && fs::exists(fs::symlink_status(path, ec))) {
        Fail(job, shown, "already exists, not overwritten (use --overwrite)");
        return 0;
    }
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    // Reached with a link in place when --overwrite is given. Removing it makes the new file
    // replace the link instead of being written through it into the link's target.
    if (fs::is_symlink(fs::symlink_status(path, ec))) fs::remove(path, ec);
    // Overwriting the buffer undoes the SkipEntry above and tells the engine where to create the
    // file.
    memcpy(name, path.c_str(), path.size() + 1);
    job->attempted = true;
    return 0;
}

void ExtractEntryDone(const FileHeader* h, const char* name, EntryStatus status, void* user) {
    ExtractJob* job = static_cast<ExtractJob*>(user);
    if (IsDirectoryEntry(*h) || !job->attempted) return;
    job->totals.files++;
    if (status == ENTRY_OK) {
        job->totals.passed++;
        if (!job->quiet) printf("%s\n", DisplayName(name).c_str());
    } else {
        Fail(job, DisplayName(name), StatusText(status));
    }
    fflush(stdout);
}

const char* kExtractUsage = "setupkit extract FILE [-C DIR] [--overwrite] [--quiet]";

}  // namespace

int RunExtract(int argc, char** argv) {
    const char* file = nullptr;
    const char* dir = ".";
    ExtractJob job;
    // Options and FILE may come in any order. A second FILE, an unknown option, or "-C" with
    // nothing after it falls through to the last branch and ends as a usage error.
    for (int i = 0; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            printf("usage: %s\n", kExtractUsage);
            return EXIT_SUCCESS_ALL;
        } else if (arg == "-C" && i + 1 < argc) {
            dir = argv[++i];
        } else if (arg == "--overwrite") {
            job.overwrite = true;
        } else if (arg == "-q" || arg == "--quiet") {
            job.quiet = true;
        } else if (arg[0] != '-' && !file) {
            file = argv[i];
        } else {
            fprintf(stderr, "setupkit extract: unexpected argument '%s'\nusage: %s\n", argv[i], kExtractUsage);
            return EXIT_USAGE;
        }
    }
    if (!file) {
        fprintf(stderr, "usage: %s\n", kExtractUsage);
        return EXIT_USAGE;
    }
    std::error_code ec;
    // Made absolute before current_path changes the folder below; a relative FILE would otherwise
    // be looked up inside DIR.
    const std::string archive = fs::absolute(file, ec).string();
    // An error here needs no test of its own: if DIR is still missing, current_path fails on it
    // and sets ec afresh.
    fs::create_directories(dir, ec);
    // Entries are created relative to DIR, so every path the engine gets is
    // the checked entry name itself and nothing can land outside DIR.
    fs::current_path(dir, ec);
    if (ec) {
        fprintf(stderr, "setupkit: cannot use '%s' as the destination folder: %s\n", dir, ec.message().c_str());
        return EXIT_BAD_INPUT;
    }
    ExtractObserver observer = {};
    observer.onEntry = ExtractEntryStart;
    observer.onEntryDone = ExtractEntryDone;
    observer.keepGoing = true;
    ExtractReport report;
    const ExtractResult result = ExtractArchiveObserved(archive.c_str(), ExtractEntryName, &job, &observer, &report);
    if (result != EXTRACT_OK) return ReportEngineFailure(file, result, report);
    // --quiet drops the summary of a clean run, but a run with failures still prints its counts.
    if (!job.quiet || job.totals.failed)
        printf("%u file%s extracted, %u failed\n", job.totals.passed, job.totals.passed == 1 ? "" : "s",
               job.totals.failed);
    return job.totals.failed ? EXIT_ENTRY_FAILED : EXIT_SUCCESS_ALL;
}
