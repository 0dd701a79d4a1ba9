// How every run starts, with the dialog or without: the pre-scan over the
// program's own file, the product's names settled, and its run lock.
#pragma once
#include <windows.h>

#include <cstdint>

#include "setup/core/prescan.h"

// Collects the description, INF and language files of the program's own
// archive (SetupState.archive) into g_state, and tells the sink what they
// offer (its toAnsi is the system's conversion, whatever it held). The
// engine's result.
ExtractResult RunPreScan(ScanSink sink);
// Where a run stands after StartRun.
enum RunStart : uint8_t {
    RUN_START_READY,    // this run holds the product's lock: it may go on
    RUN_START_DAMAGED,  // the archive or the product's names cannot be used; no lock was taken
    RUN_START_BUSY,     // another setup or uninstaller of the product holds the lock
};
// RunPreScan, then the product's names settled (SettleProductNames: a group
// name that leads outside its folders marks the setup as broken, as a
// damaged archive does) and its lock taken, each step in the log.
RunStart StartRun(ScanSink sink);
// The dialog's sink: caption, header and font for the description, an item
// of the language list for each language offered.
ScanSink DialogScanSink(HWND dialog);
