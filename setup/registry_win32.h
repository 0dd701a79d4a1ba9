// The registry roots the setup program reads and writes. They are
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; tests point them at keys of
// their own so that a test run leaves the real ones alone.
#pragma once
#include <windows.h>

struct RegistryRoots {
    HKEY user;     // the per-user install location
    HKEY machine;  // the uninstall entry, the system's programs folder
};
extern RegistryRoots SetupRegistryRoots;
