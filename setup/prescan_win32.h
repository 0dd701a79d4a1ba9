// The pre-scan's dialog side: the entry callback that the dialog start hands
// to ExtractArchive, with the dialog window as user value.
#pragma once
#include <windows.h>

#include <cstdint>

#include "setup/prescan.h"

// EntryCallback: collects the description, INF and language files and
// applies them to SetupState and the dialog. Always returns 0.
int ScanCallback(char* name, const uint8_t* data, uint32_t size, void* userValue);
// Description file: caption += name and version, header label in the
// 18-point header font, groupName when empty.
void ReadDescriptionFile(HWND dialog, const char* text);
// Language file: adds the language to list 1010 unless its code is listed.
void ReadLanguageFile(HWND dialog, const uint8_t* data, uint32_t size, const char* name);
