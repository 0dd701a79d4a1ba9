// Shell shortcuts (.lnk files) made through the shell's link object over
// COM: the Start-menu group, the desktop and the Quick Launch shortcut,
// those the install run's user ticked among them. COM must be initialised
// on the calling thread (WinMain does it), but for CreateTickedShortcuts.
#pragma once
#include <windows.h>

#include <cstdint>

#include "setup/core/install_job.h"

// Creates one shell link: target, working directory, show command SW_SHOW.
// Returns the HRESULT of CoCreateInstance, QueryInterface or Save, the first
// that failed or Save's; E_UNEXPECTED when a structured exception that the
// shell did not handle itself ended the call.
HRESULT CreateShortcut(const char* linkPath, const char* target, const char* workingDirectory);
// folder (ending in a separator) + name + ".lnk", pointing at target.
void CreateGroupShortcut(const char* name, const char* target, const char* folder);
// {Programs}\{groupName}\{groupName}.lnk and ...\Uninstall.lnk; the
// all-users Programs folder when the system has one.
void CreateStartMenuGroup(const char* mainProgram);
// {Desktop}\{name}.lnk (GetDesktopPath: the all-users desktop when
// elevated) and {Quick Launch}\{name}.lnk.
void CreateDesktopShortcut(const char* target, const char* name);
void CreateQuickLaunchShortcut(const char* target, const char* name);
// The shortcuts whose boxes the job has ticked, to its main program (there
// must be one), in a COM apartment of the calling thread.
void CreateTickedShortcuts(const InstallJob* job);
