// The destination folder at dialog start, on the real registry, environment
// and file system.
#pragma once
#include <windows.h>

#include "setup/core/destination.h"

// The registry, environment and file-system look-ups of the destination
// search.
const DestinationSystem* RealDestinationSystem();
// The DisplayVersion of the product's uninstall entry (group name's key):
// true, or false with out empty when there is none.
bool ReadInstalledVersion(char* out, uint32_t capacity);
// Unchecks the listed languages whose language file is missing in
// destination (US and DE are left alone).
void MarkInstalledLanguages(HWND dialog, const char* destination);
// Creates the destination folder and its missing parents. Below the
// system's programs folders they take that folder's protected access list;
// elsewhere (a folder at a drive's root, where every user may create and
// change folders) each gets its own, inheriting nothing: administrators
// and the system full control, users read and execute, so that no program
// without administrator rights can change what an administrator later runs
// from there.
void CreateDestination(const char* destination);
// Shows the default destination in box 1032; presets the languages (an
// existing destination) or the shortcut boxes (a new one).
void InitDestination(HWND dialog);
