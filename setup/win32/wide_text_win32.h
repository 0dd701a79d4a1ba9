// ANSI texts (the system's code page, as the programs keep every path)
// handed to the wide functions that have no ANSI form.
#pragma once
#include <cstdint>

// ANSI to UTF-16 into dst (capacity wide characters), always terminated.
// Returns the characters before the terminator (0 for a text that does not
// fit).
uint32_t ToWide(wchar_t* dst, const char* src, uint32_t capacity);

// Whether two names or paths (ANSI, at most PATH_CAPACITY bytes) name the
// same file as the file system compares names: case folded over all of
// Unicode (CompareStringOrdinal), not the ASCII letters alone, so that
// "\xC4rger.txt" and "\xE4rger.txt" are one file, as NTFS takes them.
bool SameFileName(const char* a, const char* b);
