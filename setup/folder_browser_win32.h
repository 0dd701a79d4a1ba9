// The shell's folder browser behind "...", starting at the folder the
// destination box names (or its parent, when it does not exist yet).
#pragma once
#include <windows.h>

void BrowseForDestination(HWND dialog, int editId);
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data);
// path (260 bytes) := its full form, when the system can give one.
void MakeFullPath(char* path);
