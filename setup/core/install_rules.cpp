#include "setup/core/install_rules.h"

#include <cstring>

#include "engine/extract.h"
#include "setup/core/name_rules.h"
#include "setup/core/state.h"
#include "setup/core/string_tables.h"

namespace {

// A code of this many characters or more is no language code.
constexpr uint32_t MAX_CODE_LENGTH = 4;
// Main program and INF tests apply only to names longer than this.
constexpr uint32_t SHORTEST_TESTED_NAME = 4;

}  // namespace

void SetEditionCode(InstallJob* job, EditionCode code) {
    for (int i = 0; i < 3; ++i) job->editionCode[i] = char((code >> (8 * i)) & 0xFF);
    job->editionCode[3] = 0;  // at most three characters, always terminated
}

bool PassesEditionFilter(const InstallJob* job, const char* name, const char** examined) {
    const char* backslash = FindSeparator(name);  // names come with '\\' only
    if (!backslash) {
        *examined = name;
        return true;  // top-level entries belong to every edition
    }
    // Only entries directly in the edition's folder pass: the folder of
    // 'xp\sub\a.txt' is 'xp\sub', which never equals a code.
    char folder[PATH_CAPACITY];
    CopyBounded(folder, name, PATH_CAPACITY);
    StripLastComponent(folder);
    if (!EqualsIgnoreCase(folder, job->editionCode)) return false;
    *examined = backslash + 1;
    return true;
}

bool PassesLanguageFilter(const SetupState* state, const char* examined,
                          LanguageUncheckedFn isUnchecked, void* context) {
    // Whatever stands in front of the "_" is not compared with the base
    // name: 'Help_de.chm' follows the DE item like 'Prog_de.chm'.
    uint32_t base = TextLength(state->languageBaseName);
    if (TextLength(examined) <= base || examined[base] != '_') return true;
    char code[PATH_CAPACITY];
    CopyBounded(code, examined + base + 1, PATH_CAPACITY);
    char* dot = strchr(code, '.');
    if (dot) *dot = 0;
    if (TextLength(code) > MAX_CODE_LENGTH) return true;  // 'Prog_longer.txt'
    UpperCaseAscii(code);
    if (isUnchecked && isUnchecked(context, PackCode(code, MAX_CODE_LENGTH))) return false;
    return true;
}

bool IsMainProgramCandidate(const char* namePart) {
    return TextLength(namePart) > SHORTEST_TESTED_NAME && (namePart[0] == 'K' || namePart[0] == 'k') &&
           EndsWithIgnoreCase(namePart, ".EXE");
}

bool ApplyNamePartRules(InstallJob* job, const char* namePart, const char* targetPath) {
    if (TextLength(namePart) <= SHORTEST_TESTED_NAME) return true;
    if (EndsWithIgnoreCase(namePart, ".INF")) return false;  // INF files are never installed
    if (!IsMainProgramCandidate(namePart)) return true;
    // "K" always wins (the last one met); "k" only while nothing is known.
    if (namePart[0] == 'K' || !job->mainProgram[0]) CopyBounded(job->mainProgram, targetPath, PATH_CAPACITY);
    return true;
}

PlanDecision PlanInstallEntry(const SetupState* state, InstallJob* job, const char* name,
                              char* targetPath, LanguageUncheckedFn isUnchecked, void* context) {
    const char* examined = nullptr;
    if (!PassesEditionFilter(job, name, &examined)) return PLAN_SKIP;
    if (!PassesLanguageFilter(state, examined, isUnchecked, context)) return PLAN_SKIP;
    const char* namePart = name + NamePartOffset(name);
    // An empty name part would make the destination folder itself the
    // target, "." or ".." a folder next to it; a device name opens the
    // device, and Windows drops a trailing dot or blank, so that 'a.txt.'
    // would overwrite 'a.txt'. None of them is a file to write.
    if (CheckNamePart(namePart, TextLength(namePart)) != NAMEPART_OK) return PLAN_SKIP;
    // A name of the run's own temporary files: a later run would take the
    // file for a leftover and delete it.
    if (IsInstallLeftoverName(namePart)) return PLAN_SKIP;
    CopyBounded(targetPath, job->destination, PATH_CAPACITY);
    if (AppendPathPart(targetPath, namePart, PATH_CAPACITY) != APPEND_OK) return PLAN_TOO_LONG;
    return ApplyNamePartRules(job, namePart, targetPath) ? PLAN_INSTALL : PLAN_SKIP;
}

namespace {

// By TemporaryKind; the same length each.
constexpr char TEMPORARY_NAMES[2][15] = {"~setupkit-new-", "~setupkit-old-"};
constexpr uint32_t TEMPORARY_NAME_LENGTH = 14;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

}  // namespace

bool BuildTemporaryPath(const char* targetPath, TemporaryKind kind, uint32_t counter, char* out, uint32_t capacity) {
    char name[TEMPORARY_NAME_LENGTH + 9];
    memcpy(name, TEMPORARY_NAMES[kind], TEMPORARY_NAME_LENGTH);
    uint32_t n = TEMPORARY_NAME_LENGTH;
    int shift = 28;
    while (shift > 0 && !(counter >> shift)) shift -= 4;  // no leading zeros
    for (; shift >= 0; shift -= 4) name[n++] = HEX_DIGITS[(counter >> shift) & 15];
    name[n] = 0;
    CopyBounded(out, targetPath, capacity);
    out[NamePartOffset(out)] = 0;  // the target's folder, its separator kept
    return AppendBounded(out, name, capacity) == APPEND_OK;
}

bool IsInstallLeftoverName(const char* namePart) {
    for (const char* kind : TEMPORARY_NAMES) {
        uint32_t n = 0;
        while (n < TEMPORARY_NAME_LENGTH && UpperAscii(namePart[n]) == UpperAscii(kind[n])) ++n;
        if (n < TEMPORARY_NAME_LENGTH) continue;
        const char* digits = namePart + n;
        for (n = 0; digits[n]; ++n)
            if (n == 8 || !strchr(HEX_DIGITS, UpperAscii(digits[n]))) return false;
        return n > 0;
    }
    return false;
}

uint64_t SpaceForFile(uint32_t size) {
    const uint64_t clusters = (uint64_t{size} + INSTALL_CLUSTER_BYTES - 1) / INSTALL_CLUSTER_BYTES;
    return (clusters ? clusters : 1) * INSTALL_CLUSTER_BYTES;
}

bool IsUncheckedInJob(void* job, LanguageCode code) {
    const InstallJob* j = static_cast<const InstallJob*>(job);
    for (uint32_t i = 0; i < j->uncheckedCount; ++i)
        if (j->uncheckedLanguages[i] == code) return true;
    return false;
}

bool BuildUninstallKeyPath(const char* groupName, char* keyPath, uint32_t capacity) {
    keyPath[0] = 0;
    if (!groupName[0]) return false;  // would name the Uninstall key itself
    CopyBounded(keyPath, UNINSTALL_KEY_PREFIX, capacity);
    AppendBounded(keyPath, groupName, capacity);
    return true;
}

void BuildUninstallString(const char* destination, char* out, uint32_t capacity) {
    CopyBounded(out, "\"", capacity);
    AppendBounded(out, destination, capacity);
    AppendPathPart(out, UNINSTALLER_NAME, capacity);
    AppendBounded(out, "\"", capacity);
}

void AddQuietSwitch(char* uninstallString, uint32_t capacity) {
    AppendBounded(uninstallString, UNINSTALL_QUIET_SWITCH, capacity);
}

uint32_t EstimatedSizeKiB(uint64_t bytes) {
    const uint64_t kib = bytes / 1024 + (bytes % 1024 != 0);
    return kib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(kib);
}

void BuildInstallLocationKey(const char* vendor, char* keyPath, uint32_t capacity) {
    CopyBounded(keyPath, INSTALL_LOCATION_KEY_STEM, capacity);
    AppendBounded(keyPath, vendor[0] ? vendor : INSTALL_LOCATION_DEFAULT_VENDOR, capacity);
}

bool IsInstallLocationKey(const char* keyPath) {
    const uint32_t stem = sizeof INSTALL_LOCATION_KEY_STEM - 1;
    const char* vendor = keyPath + stem;
    return TextLength(keyPath) > stem && memcmp(keyPath, INSTALL_LOCATION_KEY_STEM, stem) == 0 &&
           CheckVendorName(vendor) == NAMEPART_OK && !IsWindowsSoftwareKey(vendor);
}

// The setup's own codes lie below the engine's, so one switch over the code
// that ended the run serves both sets.
static_assert(INSTALL_NO_DESTINATION < INSTALL_NAME_TOO_LONG && int(INSTALL_NAME_TOO_LONG) < int(EXTRACT_WRITE_FAILED) &&
              EXTRACT_WRITE_FAILED < EXTRACT_NO_COPY_BUFFER);
namespace {
int EndingCode(const InstallOutcome& outcome) {
    return outcome.engine != EXTRACT_OK ? int(outcome.engine) : int(outcome.own);
}
}  // namespace

uint32_t FailureSystemError(const InstallOutcome& outcome) {
    const uint32_t systemError = outcome.systemError;
    switch (EndingCode(outcome)) {
    case EXTRACT_WRITE_FAILED:
    case INSTALL_PLACE_FAILED:
        return systemError ? systemError : SYSTEM_ERROR_WRITE_FAULT;
    case EXTRACT_CREATE_FAILED:
        // "The directory or file cannot be created." says more than most of
        // the reasons behind it (a path not found for a destination that is
        // a file, say); a full disk is the exception worth naming.
        if (systemError == SYSTEM_ERROR_DISK_FULL || systemError == SYSTEM_ERROR_HANDLE_DISK_FULL)
            return systemError;
        return SYSTEM_ERROR_CANNOT_MAKE;
    case INSTALL_NAME_TOO_LONG:
        return SYSTEM_ERROR_FILENAME_EXCED_RANGE;
    case INSTALL_NO_ROOM:
        return SYSTEM_ERROR_DISK_FULL;
    case EXTRACT_NO_CONTEXT:
    case EXTRACT_NO_WINDOW:
    case EXTRACT_NO_COPY_BUFFER:
        return SYSTEM_ERROR_NOT_ENOUGH_MEMORY;
    default:
        return 0;  // a damaged archive, a bad group name, a refused destination
    }
}

uint16_t FailureTextId(const InstallOutcome& outcome) {
    switch (EndingCode(outcome)) {
    case INSTALL_RELATIVE_DESTINATION:
        return TEXT_RELATIVE_DESTINATION;
    case INSTALL_DESTINATION_LINK:
        return TEXT_DESTINATION_LINK;
    default:
        return TEXT_BROKEN_FILE;
    }
}

bool BuildSuccessMessage(const StringTable* table, const char* groupName, char* out) {
    CopyBounded(out, groupName, PATH_CAPACITY);
    uint32_t n = TextLength(out);
    if (n + 10 >= PATH_CAPACITY) return false;
    LookupString(table, TEXT_INSTALLED_SUFFIX, out + n, PATH_CAPACITY - 1 - n);
    return true;
}
