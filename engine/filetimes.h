// The platform's part of writing an entry to a file the engine made.
#pragma once
#include <cstdint>

// Gives a written file its stored MS-DOS time (read as local time) and its
// attributes; failures are ignored.
void SetEntryTimeAndAttributes(const char* path, uint32_t dosDateTime, uint32_t attributes);
