#include "setup/shortcuts_win32.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "setup/core/shortcut_paths.h"
#include "setup/core/state.h"
#include "setup/win32/log_win32.h"
#include "setup/win32/owners_win32.h"
#include "setup/win32/paths_win32.h"
#include "setup/win32/seh_guard_win32.h"
#include "setup/win32/wide_text_win32.h"
#include "text/strings.h"

namespace {

// The guard passes its body a single pointer, so the arguments and the result travel in this
// struct. The strings are borrowed and need to live only until CreateShortcut returns.
struct ShortcutCall {
    const char* linkPath;
    const char* target;
    const char* workingDirectory;
    HRESULT result;
};

void CreateShortcutUnguarded(void* argument) {
    ShortcutCall* call = static_cast<ShortcutCall*>(argument);
    ComRef<IShellLinkA> link;
    call->result =
        CoCreateInstance(__uuidof(ShellLink), nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkA), link.outVoid());
    if (FAILED(call->result)) return;
    link->SetPath(call->target);
    link->SetWorkingDirectory(call->workingDirectory);
    link->SetShowCmd(SW_SHOW);
    ComRef<IPersistFile> file;
    call->result = link->QueryInterface(__uuidof(IPersistFile), file.outVoid());
    if (FAILED(call->result)) return;
    wchar_t widePath[LONG_PATH_CAPACITY];
    ToWide(widePath, call->linkPath, LONG_PATH_CAPACITY);
    call->result = file->Save(widePath, TRUE);
}

struct FolderShortcutCall {
    const char* target;
    const char* name;
    bool quickLaunch;
};

void CreateFolderShortcutUnguarded(void* argument) {
    FolderShortcutCall* call = static_cast<FolderShortcutCall*>(argument);
    char folder[LONG_PATH_CAPACITY];
    if (call->quickLaunch) {
        GetQuickLaunchPath(folder, LONG_PATH_CAPACITY);
        // In the user's own profile, written with the setup's rights: a
        // folder that is, or lies behind, a junction or link the user made
        // would send the link anywhere.
        if (LiesBehindLink(folder)) {
            LogFormat("Left behind a link: %s", folder);
            return;
        }
    } else {
        GetDesktopPath(folder);
    }
    char linkPath[LONG_PATH_CAPACITY];
    BuildFolderLinkPath(folder, call->name, linkPath, LONG_PATH_CAPACITY);
    if (!linkPath[0]) return;
    char workingDirectory[LONG_PATH_CAPACITY];
    BuildWorkingDirectory(call->target, workingDirectory, LONG_PATH_CAPACITY);
    CreateShortcut(linkPath, call->target, workingDirectory);
}

}  // namespace

HRESULT CreateShortcut(const char* linkPath, const char* target, const char* workingDirectory) {
    ShortcutCall call = {linkPath, target, workingDirectory, S_OK};
    // After a fault the link is not saved, whatever call.result says by then.
    if (RunWithSehGuard(CreateShortcutUnguarded, &call)) call.result = E_UNEXPECTED;
    if (SUCCEEDED(call.result)) {
        LogFormat("Shortcut %s -> %s", linkPath, target);
    } else {
        LogFormat("Shortcut %s not made (error 0x%08lX)", linkPath, static_cast<unsigned long>(call.result));
    }
    return call.result;
}

// The folder must end in a separator, because the link path is joined without adding one.
void CreateGroupShortcut(const char* name, const char* target, const char* folder) {
    if (!name || !name[0] || !target || !target[0]) return;
    char workingDirectory[LONG_PATH_CAPACITY];
    BuildWorkingDirectory(target, workingDirectory, LONG_PATH_CAPACITY);
    char linkPath[LONG_PATH_CAPACITY];
    BuildGroupLinkPath(folder, name, linkPath, LONG_PATH_CAPACITY);
    CreateShortcut(linkPath, target, workingDirectory);
}

void CreateStartMenuGroup(const char* mainProgram) {
    char programs[PATH_CAPACITY];
    GetSpecialFolderPath(SETUP_CSIDL_COMMON_PROGRAMS, programs);
    // The programs folder of all users comes first; the current user's own is the fallback when
    // that one is empty.
    if (!programs[0]) GetSpecialFolderPath(SETUP_CSIDL_PROGRAMS, programs);
    if (!programs[0]) return;
    char folder[PATH_CAPACITY];
    BuildGroupFolder(programs, g_state->groupName, folder, PATH_CAPACITY);
    // One level only: a group name with a folder of its own ('Vendor\Name')
    // whose parent is missing gets no group.
    if (PathMissing(folder)) CreateDirectoryA(folder, nullptr);
    // Looking again, instead of testing CreateDirectoryA's result, covers both a folder that was
    // there before and one that could not be made.
    if (PathMissing(folder)) return;
    // Needed before the two calls below, which append the link name directly.
    AddTrailingSeparator(folder, PATH_CAPACITY);
    CreateGroupShortcut(g_state->groupName, mainProgram, folder);
    char uninstaller[PATH_CAPACITY];
    BuildUninstallerTarget(mainProgram, uninstaller, PATH_CAPACITY);
    CreateGroupShortcut(UNINSTALL_LINK_NAME, uninstaller, folder);
}

void CreateDesktopShortcut(const char* target, const char* name) {
    FolderShortcutCall call = {target, name, false};
    RunWithSehGuard(CreateFolderShortcutUnguarded, &call);
}

void CreateQuickLaunchShortcut(const char* target, const char* name) {
    FolderShortcutCall call = {target, name, true};
    RunWithSehGuard(CreateFolderShortcutUnguarded, &call);
}

void CreateTickedShortcuts(const InstallJob* job) {
    // The shell's link objects live in a COM apartment of this thread.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (job->choices.startMenu) CreateStartMenuGroup(job->mainProgram);
    if (job->choices.desktopIcon) CreateDesktopShortcut(job->mainProgram, g_state->groupName);
    if (job->choices.quickLaunchIcon) CreateQuickLaunchShortcut(job->mainProgram, g_state->groupName);
    if (SUCCEEDED(com)) CoUninitialize();
}
