/*
 * Composes shortcut paths by copying a base folder into out and appending to it there. Nothing
 * reports a path that did not fit, so callers must pass buffers of the sizes the header gives.
 */
#include "setup/core/shortcut_paths.h"

#include "setup/core/install_records.h"
#include "text/strings.h"

void BuildWorkingDirectory(const char* target, char* out, uint32_t capacity) {
    CopyBounded(out, target, capacity);
    StripLastComponent(out);
}

void BuildGroupFolder(const char* programsFolder, const char* groupName, char* out, uint32_t capacity) {
    CopyBounded(out, programsFolder, capacity);
    // Without this an empty base would give a path starting at the separator.
    if (!out[0]) return;
    AddTrailingSeparator(out, capacity);
    AppendBounded(out, groupName, capacity);
}

// Adds no separator itself, and BuildGroupFolder leaves none at the end, so its result needs one
// first.
void BuildGroupLinkPath(const char* folder, const char* name, char* out, uint32_t capacity) {
    CopyBounded(out, folder, capacity);
    AppendBounded(out, name, capacity);
    AppendBounded(out, LINK_EXTENSION, capacity);
}

void BuildFolderLinkPath(const char* folder, const char* name, char* out, uint32_t capacity) {
    CopyBounded(out, folder, capacity);
    if (!out[0]) return;
    AppendPathPart(out, name, capacity);
    AppendBounded(out, LINK_EXTENSION, capacity);
}

void BuildUninstallerTarget(const char* mainProgram, char* out, uint32_t capacity) {
    CopyBounded(out, mainProgram, capacity);
    StripLastComponent(out);
    // Needed whether or not StripLastComponent left a separator, as UNINSTALLER_NAME is appended
    // directly.
    AddTrailingSeparator(out, capacity);
    AppendBounded(out, UNINSTALLER_NAME, capacity);
}

void BuildQuickLaunchPath(const char* appDataPath, char* out, uint32_t capacity) {
    CopyBounded(out, appDataPath, capacity);
    if (out[0]) AppendBounded(out, QUICK_LAUNCH_SUFFIX, capacity);
}
