#include "uninstall/uninstall_rules.h"

#include "setup/strings.h"

namespace {

// Length without trailing separators, keeping the separator of a root
// ("\" or "C:\").
uint32_t FolderLength(const char* path) {
    uint32_t n = TextLength(path);
    while (n > 1 && IsPathSeparator(path[n - 1]) && !(n == 3 && path[1] == ':')) --n;
    return n;
}

}  // namespace

int SameFolder(const char* a, const char* b) {
    const uint32_t n = FolderLength(a);
    if (n == 0 || n != FolderLength(b)) return 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (IsPathSeparator(a[i]) && IsPathSeparator(b[i])) continue;
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return 0;
    }
    return 1;
}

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

int LiesDirectlyIn(const char* path, const char* folder) {
    char own[PATH_CAPACITY];
    CopyBounded(own, path, PATH_CAPACITY);
    StripLastComponent(own);
    return SameFolder(own, folder);
}
