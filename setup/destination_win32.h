// The destination at dialog start, on the real registry, environment and
// file system: the default destination shown in its box, and what an
// earlier installation there says about the languages.
#pragma once
#include <windows.h>

#include "setup/core/destination.h"

// The registry, environment and file-system look-ups of the destination
// search.
const DestinationSystem* RealDestinationSystem();
// Unchecks the listed languages whose language file is missing in
// destination (US and DE are left alone).
void MarkInstalledLanguages(HWND dialog, const char* destination);
// destination (260 bytes) := the one /D= names, else the default one, and
// the log says which.
void PresetDestination(char* destination);
// Shows PresetDestination's in box 1032. True when it names a folder that
// exists, an earlier installation, whose languages then decide.
bool InitDestination(HWND dialog);
