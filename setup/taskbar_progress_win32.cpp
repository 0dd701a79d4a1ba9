#include "setup/taskbar_progress_win32.h"

#include <shobjidl.h>

namespace {

// Made on first use, for the rest of the program (the system releases it
// as the process ends); asked for once.
ITaskbarList3* taskbar;
bool asked;

}  // namespace

void ShowTaskbarProgress(HWND dialog, uint32_t permille) {
    if (!asked) {
        asked = true;
        if (FAILED(CoCreateInstance(__uuidof(TaskbarList), nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskbarList3),
                                    reinterpret_cast<void**>(&taskbar))))
            taskbar = nullptr;
    }
    if (taskbar) taskbar->SetProgressValue(dialog, permille, 1000);
}

void EndTaskbarProgress(HWND dialog) {
    if (taskbar) taskbar->SetProgressState(dialog, TBPF_NOPROGRESS);
}
