#include "uninstall/uninstall_rules.h"

#include "text/strings.h"

void UninstallCommandFolder(const char* command, char* out, uint32_t capacity) {
    if (capacity == 0) return;
    if (command[0] == '"') {
        CopyBounded(out, command + 1, capacity);
        for (char* p = out; *p; ++p)
            if (*p == '"') *p = 0;
    } else {
        CopyBounded(out, command, capacity);
    }
    StripLastComponent(out);
}

bool ParseUninstallCommandLine(const char* arguments, UninstallCommandLine* out) {
    SetupCommandLine line;
    const CommandLineError error = ParseSetupCommandLine(arguments, &line);
    out->silent = line.silent;
    out->hasLog = line.hasLog;
    CopyBounded(out->logPath, line.logPath, PATH_CAPACITY);
    CopyBounded(out->offending, line.offending, COMMAND_LINE_WORD_CAPACITY);
    if (error != COMMAND_LINE_OK) return false;
    // The setup's own switches, in the order its usage names them.
    const struct {
        bool given;
        const char* word;
    } others[] = {
        {line.passive, "/PASSIVE"},         {line.hasEdition, "/EDITION="},           {line.hasLanguages, "/LANG="},
        {line.hasShortcuts, "/SHORTCUTS="}, {line.allowDowngrade, "/ALLOWDOWNGRADE"}, {line.usage, "/?"},
        {line.hasDestination, "/D="}};
    for (const auto& other : others) {
        if (!other.given) continue;
        CopyBounded(out->offending, other.word, COMMAND_LINE_WORD_CAPACITY);
        return false;
    }
    return true;
}

bool LiesDirectlyIn(const char* path, const char* folder) {
    char own[PATH_CAPACITY];
    CopyBounded(own, path, PATH_CAPACITY);
    StripLastComponent(own);
    return SameFolder(own, folder);
}
