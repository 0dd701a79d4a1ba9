// The dialog's three shortcut boxes: Start-menu group, desktop icon, Quick
// Launch icon.
#pragma once
#include <windows.h>

#include "setup/core/install_plan.h"

// The boxes as the command line (/SHORTCUTS=) or PresetShortcuts has them:
// for a new installation the Start-menu and desktop boxes ticked, and the
// Quick Launch box too where that folder exists (it is hidden where it does
// not); over an earlier installation all unticked and visible.
void PresetShortcutBoxes(HWND dialog, bool earlierInstallation);
// The boxes' ticks into the choices.
void ReadShortcutBoxes(HWND dialog, InstallChoices* choices);
