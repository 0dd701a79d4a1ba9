#include "setup/shortcut_boxes_win32.h"

#include "resources/resource_ids.h"
#include "setup/win32/paths_win32.h"

void PresetShortcutBoxes(HWND dialog, bool earlierInstallation) {
    if (earlierInstallation) return;
    CheckDlgButton(dialog, IDC_START_MENU, BST_CHECKED);
    CheckDlgButton(dialog, IDC_DESKTOP_ICON, BST_CHECKED);
    if (QuickLaunchExists()) {
        CheckDlgButton(dialog, IDC_QUICK_LAUNCH_ICON, BST_CHECKED);
    } else {
        ShowWindow(GetDlgItem(dialog, IDC_QUICK_LAUNCH_ICON), SW_HIDE);
    }
}

void ReadShortcutBoxes(HWND dialog, InstallChoices* choices) {
    choices->startMenu = IsDlgButtonChecked(dialog, IDC_START_MENU) == BST_CHECKED;
    choices->desktopIcon = IsDlgButtonChecked(dialog, IDC_DESKTOP_ICON) == BST_CHECKED;
    choices->quickLaunchIcon = IsDlgButtonChecked(dialog, IDC_QUICK_LAUNCH_ICON) == BST_CHECKED;
}
