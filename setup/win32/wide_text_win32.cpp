#include "setup/win32/wide_text_win32.h"

#include <windows.h>

#include "text/strings.h"

uint32_t ToWide(wchar_t* dst, const char* src, uint32_t capacity) {
    if (capacity == 0 || !dst || !src) {
        if (dst && capacity) dst[0] = 0;
        return 0;
    }
    dst[0] = 0;
    const int n = MultiByteToWideChar(CP_ACP, 0, src, -1, dst, static_cast<int>(capacity - 1));
    dst[capacity - 1] = 0;
    return n > 0 ? static_cast<uint32_t>(n - 1) : 0;
}

bool SameFileName(const char* a, const char* b) {
    wchar_t first[PATH_CAPACITY], second[PATH_CAPACITY];
    ToWide(first, a, PATH_CAPACITY);
    ToWide(second, b, PATH_CAPACITY);
    return CompareStringOrdinal(first, -1, second, -1, TRUE) == CSTR_EQUAL;
}
