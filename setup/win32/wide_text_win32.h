// ANSI texts (the system's code page, as the programs keep every path)
// handed to the wide functions that have no ANSI form.
#pragma once
#include <cstdint>

// ANSI to UTF-16 into dst (capacity wide characters), always terminated.
// Returns the characters before the terminator (0 for a text that does not
// fit).
uint32_t ToWide(wchar_t* dst, const char* src, uint32_t capacity);
