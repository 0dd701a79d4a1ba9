// ANSI texts (the system's code page, as the programs keep every path)
// handed to the wide functions that have no ANSI form.
#pragma once
#include <cstdint>

// ANSI to UTF-16 into dst (capacity wide characters), always terminated.
void ToWide(wchar_t* dst, const char* src, uint32_t capacity);
