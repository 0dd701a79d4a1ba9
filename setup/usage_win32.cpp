#include "setup/usage_win32.h"

#include <windows.h>

#include "setup/core/command_line.h"
#include "setup/messages_win32.h"
#include "text/strings.h"

namespace {

// The switches alone: the stub carries every byte of it. The exit codes
// and the rest: docs/unattended.md.
constexpr char USAGE[] =
    "Setup [/S|/PASSIVE] [/EDITION=9x|xp] [/LANG=CODE,...|ALL]\n"
    "[/SHORTCUTS=startmenu,desktop,quicklaunch|none] [/LOG=FILE]\n"
    "[/ALLOWDOWNGRADE] [/D=PATH]";

}  // namespace

void ShowUsage(const char* offending) {
    char message[sizeof USAGE + COMMAND_LINE_WORD_CAPACITY + 32] = "";
    if (offending && offending[0]) {
        AppendBounded(message, "Not understood: ", sizeof message);
        AppendBounded(message, offending, sizeof message);
        AppendBounded(message, "\n\n", sizeof message);
    }
    AppendBounded(message, USAGE, sizeof message);
    ShowMessage(nullptr, message, "Setup", offending && offending[0] ? MB_ICONERROR : MB_ICONINFORMATION);
}
