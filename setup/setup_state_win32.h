// The setup program's start-up state on the real system (setup/core/state.h
// holds the record).
#pragma once
#include <windows.h>

// WinMain calls it after COM is up: common controls, the state cleared
// (but for the command line, which WinMain reads first), icon 1, interface
// language (for the system's default language), own path and own file
// (SetupState.archive).
void InitSetupState(HINSTANCE instance);
// Closes the own file and releases g_state.
void ReleaseSetupState();
