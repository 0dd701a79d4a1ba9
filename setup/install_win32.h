// The installation run behind OK and its registry records.
#pragma once
#include <windows.h>

#include <cstdint>

#include "engine/extract.h"
#include "setup/core/install_rules.h"

// No failure (RunFailed) on success: the dialog then closes.
// INSTALL_NO_DESTINATION when the destination is empty or the edition box
// is missing; else what ended the run, after one message box (none for
// INSTALL_CANCELLED). What the user chose is read from the dialog first;
// the work then runs on threads of its own while the dialog answers, its
// input controls and close box disabled (and enabled again after a
// failure):
//  1. a destination that is no absolute path, or lies in or behind a
//     junction or symbolic link, is refused; when the uninstall entry
//     names a newer version of the product than this setup's, the user is
//     asked whether to replace it with the older one, and No ends the run
//     as INSTALL_CANCELLED;
//  2. what a killed run left in the destination is removed, the data of
//     the UnInst.exe an earlier version of the product left there is read
//     (what that version installed), the entries to install are counted,
//     and when they do not fit in the free space of the destination's
//     volume the run ends with the system's message for a full disk;
//  3. running copies of the product are asked to close; while one stays,
//     the user is asked to close it ("Please close ..., then press
//     Retry."): Retry asks again, Cancel ends the run;
//  4. the files are written and put in place all together or not at all
//     (entry_files_win32.h), together with the removal of the earlier
//     version's files that this run does not write, a destination folder
//     the run made is removed again after a failure, and only after a
//     success are the installation recorded and the shortcuts made.
// Nothing is written before step 4, and a run that fails or is cancelled
// leaves the destination as it was.
[[nodiscard]] InstallOutcome RunInstallation(HWND dialog);
// True while RunInstallation works: the dialog then takes no commands.
bool IsInstallationRunning();
// The dialog procedure's answer while RunInstallation works: the wait
// cursor, and the messages the run's threads post (the status line, the
// end of each step); FALSE for everything else.
INT_PTR AnswerDuringInstallation(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// HKEY_CURRENT_USER\Software\{vendor, else Kelmora}, value productId :=
// destination.
void WriteInstallLocation(const char* destination);
// HKEY_LOCAL_MACHINE\...\Uninstall\{groupName}: DisplayName, the quoted
// UninstallString and QuietUninstallString (with /S), InstallLocation,
// EstimatedSize (installedBytes in KiB), NoModify and NoRepair (1), and
// DisplayVersion, DisplayIcon (the main program), Publisher, URLInfoAbout
// and HelpLink when there are such; a value without data goes, so that
// none of an earlier installation stays wrong. Nothing without a group
// name.
void WriteUninstallEntry(const char* destination, const char* mainProgram, uint64_t installedBytes);
