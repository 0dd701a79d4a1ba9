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

bool LiesDirectlyIn(const char* path, const char* folder) {
    char own[PATH_CAPACITY];
    CopyBounded(own, path, PATH_CAPACITY);
    StripLastComponent(own);
    return SameFolder(own, folder);
}
