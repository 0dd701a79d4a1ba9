#include "setup/core/destination.h"

#include "setup/core/install_records.h"
#include "setup/core/name_rules.h"
#include "setup/core/state.h"
#include "text/strings.h"

namespace {

// Runs one reader; out is empty unless it succeeded with a text.
void ReadInto(bool ok, char* out, uint32_t capacity) {
    if (!ok) out[0] = 0;
    out[capacity - 1] = 0;  // a reader that forgot the terminator cannot overrun
}

// A previous location as stored, when it is one to offer.
bool ReadPreviousLocation(bool ok, char* out, uint32_t capacity) {
    ReadInto(ok, out, capacity);
    if (out[0] && IsAbsolutePath(out)) return true;
    out[0] = 0;
    return false;
}

bool IsMissing(const DestinationSystem* system, const char* path) {
    return system->pathMissing ? system->pathMissing(system->context, path) : true;
}

}  // namespace

DestinationSource FindDefaultDestination(const SetupState* state, const DestinationSystem* system, char* out,
                                         uint32_t capacity) {
    if (capacity == 0) return DESTINATION_NONE;
    out[0] = 0;
    // The previous location is used exactly as stored, existing or not.
    char keyPath[LONG_PATH_CAPACITY];
    if (system->readUninstallLocation && CheckGroupName(state->groupName) == NAMEPART_OK &&
        BuildUninstallKeyPath(state->groupName, keyPath, LONG_PATH_CAPACITY) &&
        ReadPreviousLocation(system->readUninstallLocation(system->context, keyPath, out, capacity), out, capacity))
        return DESTINATION_UNINSTALL_ENTRY;
    if (state->productId[0] && system->readInstallLocation &&
        ReadPreviousLocation(system->readInstallLocation(system->context, state->productId, out, capacity), out,
                             capacity))
        return DESTINATION_INSTALL_LOCATION;
    if (system->readProgramFilesDir)
        ReadInto(system->readProgramFilesDir(system->context, out, capacity), out, capacity);
    if (!out[0] && system->readEnvironment)
        ReadInto(system->readEnvironment(system->context, PROGRAM_FILES_VARIABLE, out, capacity), out, capacity);
    if (!out[0] && system->readWindowsDirectory) {
        ReadInto(system->readWindowsDirectory(system->context, out, capacity), out, capacity);
        // Without a Windows folder there is no drive to build on: a bare
        // "Program Files\<group>" would be relative to the current folder.
        if (out[0]) {
            StripLastComponent(out);  // 'C:\WINDOWS' -> 'C:\'
            AddTrailingSeparator(out, capacity);
            uint32_t stem = TextLength(out);
            AppendBounded(out, GERMAN_PROGRAMS_FOLDER, capacity);
            if (IsMissing(system, out)) {
                out[stem] = 0;
                AppendBounded(out, ENGLISH_PROGRAMS_FOLDER, capacity);  // not tested
            }
        }
    }
    if (!out[0]) return DESTINATION_NONE;
    AddTrailingSeparator(out, capacity);
    // A group that would lead outside the programs folder is not offered;
    // such a setup installs nothing anyway.
    if (CheckGroupName(state->groupName) == NAMEPART_OK) AppendBounded(out, state->groupName, capacity);
    return DESTINATION_PROGRAMS_FOLDER;
}

void GetDefaultDestination(const SetupState* state, const DestinationSystem* system, char* out, uint32_t capacity) {
    FindDefaultDestination(state, system, out, capacity);
}

bool IsAbsolutePath(const char* path) {
    const char c = UpperAscii(path[0]);
    if (c >= 'A' && c <= 'Z') return path[1] == ':' && IsPathSeparator(path[2]);
    // "\\server\share": two separators, a server name, a separator, a share
    // name. "\\.\" and "\\?\" name devices and raw paths, no shares.
    if (!IsPathSeparator(path[0]) || !IsPathSeparator(path[1])) return false;
    const char* server = path + 2;
    if (server[0] == '.' || server[0] == '?') return false;
    const char* share = FindSeparator(server);
    return share && share != server && share[1] && !IsPathSeparator(share[1]);
}

void BuildLanguageFilePath(const SetupState* state, const char* destination, const char* code, char* out,
                           uint32_t capacity) {
    CopyBounded(out, destination, capacity);
    AddTrailingSeparator(out, capacity);
    AppendBounded(out, state->languageBaseName, capacity);
    AppendBounded(out, "_", capacity);
    AppendBounded(out, code, capacity);
    AppendBounded(out, ".LNG", capacity);
}

void MarkInstalledLanguages(const SetupState* state, const DestinationSystem* system, const LanguageListAccess* list,
                            const char* destination) {
    if (!list || !list->count || !list->codeAt || !list->uncheck) return;
    int n = list->count(list->context);
    for (int i = 0; i < n; ++i) {
        LanguageCode code = list->codeAt(list->context, i);
        // The two fixed languages are always offered as they stand.
        if (code == LANGUAGE_US || code == LANGUAGE_DE) continue;
        char codeText[5];
        UnpackCode(code, codeText);
        char path[PATH_CAPACITY];
        BuildLanguageFilePath(state, destination, codeText, path, PATH_CAPACITY);
        if (IsMissing(system, path)) list->uncheck(list->context, i);
    }
}
