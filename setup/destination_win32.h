// The destination folder at dialog start, on the real registry, environment
// and file system.
#pragma once
#include <windows.h>

#include "setup/destination.h"

// The registry, environment and file-system look-ups of the destination
// search.
const DestinationSystem* RealDestinationSystem();
// Unchecks the listed languages whose language file is missing in
// destination (US and DE are left alone).
void MarkInstalledLanguages(HWND dialog, const char* destination);
// Shows the default destination in box 1032; presets the languages (an
// existing destination) or the shortcut boxes (a new one).
void InitDestination(HWND dialog);
