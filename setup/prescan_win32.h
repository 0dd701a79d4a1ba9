// The pre-scan's dialog side: the entry callback that the dialog start hands
// to ExtractArchive, with the dialog window as user value.
#pragma once
#include <windows.h>

#include <cstdint>

#include "setup/core/prescan.h"

// EntryCallback: collects the description, INF and language files and
// applies them to SetupState and the dialog. Always returns 0.
int ScanCallback(char* name, const uint8_t* data, uint32_t size, void* userValue);
