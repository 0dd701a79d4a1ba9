#include "setup/shortcut_boxes_win32.h"

#include "resources/resource_ids.h"
#include "setup/core/presets.h"
#include "setup/core/state.h"
#include "setup/win32/paths_win32.h"

void PresetShortcutBoxes(HWND dialog, bool earlierInstallation) {
    const bool quickLaunch = QuickLaunchExists();
    const uint8_t shortcuts = PresetShortcuts(&g_state->commandLine, earlierInstallation, quickLaunch);
    CheckDlgButton(dialog, IDC_START_MENU, (shortcuts & SHORTCUT_START_MENU) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_DESKTOP_ICON, (shortcuts & SHORTCUT_DESKTOP) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_QUICK_LAUNCH_ICON, (shortcuts & SHORTCUT_QUICK_LAUNCH) ? BST_CHECKED : BST_UNCHECKED);
    if (!earlierInstallation && !quickLaunch) ShowWindow(GetDlgItem(dialog, IDC_QUICK_LAUNCH_ICON), SW_HIDE);
}

void ReadShortcutBoxes(HWND dialog, InstallChoices* choices) {
    choices->startMenu = IsDlgButtonChecked(dialog, IDC_START_MENU) == BST_CHECKED;
    choices->desktopIcon = IsDlgButtonChecked(dialog, IDC_DESKTOP_ICON) == BST_CHECKED;
    choices->quickLaunchIcon = IsDlgButtonChecked(dialog, IDC_QUICK_LAUNCH_ICON) == BST_CHECKED;
}
