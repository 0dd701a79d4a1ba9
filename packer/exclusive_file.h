// Files the packer writes (the output while it is made, our uninstaller with
// its data): each is created anew under its name, never taking over a file
// or following a link that is there already, written through the one handle
// it was created with, and flushed to the disk before it is renamed into
// place. A run that fails removes only the files it created itself.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/stream.h"

// Creates path for reading and writing; null when something is there
// already (*error: std::errc::file_exists) or it cannot be made.
FILE* CreateExclusiveFile(const std::filesystem::path& path, std::error_code* error);
// Creates the file a target is written into before it is renamed into
// place: TARGET.part, or TARGET.part2 and on when a name is taken (left by
// an interrupted run, or a link someone put there: such names are passed
// over, never reused). *part names the last name tried.
FILE* CreatePartFile(const std::filesystem::path& target, std::filesystem::path* part, std::error_code* error);
// The C library's buffer and then the system's go to the disk.
bool FlushToDisk(FILE* file);
// Cuts (or extends) the open file to size bytes.
bool ResizeOpenFile(FILE* file, uint64_t size);
// The engine's stream over the open file, through the same handle: for
// reading back what was written (after an fflush), not for closing.
Stream EngineStreamOf(FILE* file);
