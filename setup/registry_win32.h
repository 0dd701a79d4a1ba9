// The registry as the setup program reads and writes it: the two roots,
// string and number values.
#pragma once
#include <windows.h>

#include <cstdint>

#include "setup/win32/owners_win32.h"

// The roots are HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; tests point them
// at keys of their own so that a test run leaves the real ones alone. Null
// (as they start: the program has no initialised data to carry) stands for
// the real root.
struct RegistryRoots {
    HKEY user;     // the per-user install location
    HKEY machine;  // the uninstall entry, the system's programs folder
};
extern RegistryRoots SetupRegistryRoots;
HKEY UserRegistryRoot();
HKEY MachineRegistryRoot();

// A string value as stored (its type is not checked) into out (capacity
// bytes), zeroed first and its last byte forced to a terminator, so that a
// value stored without one still ends within it. False when the key or the
// value cannot be read.
bool ReadRegistryText(HKEY root, const char* keyPath, const char* valueName, char* out, uint32_t capacity);
// Opens keyPath below root for writing, creating it when missing.
bool CreateKeyForWriting(HKEY root, const char* keyPath, RegistryKey* key);
void WriteRegistryText(HKEY key, const char* valueName, const char* text);
void WriteRegistryNumber(HKEY key, const char* valueName, DWORD number);
// The text, or no value at all for an empty one (so that none of an earlier
// installation stays wrong).
void WriteOrDeleteRegistryText(HKEY key, const char* valueName, const char* text);
