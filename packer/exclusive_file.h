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

// Creates path for reading and writing; null when something is there
// already (*error: std::errc::file_exists) or it cannot be made.
FILE* CreateExclusiveFile(const std::filesystem::path& path, std::error_code* error);
// The C library's buffer and then the system's go to the disk.
bool FlushToDisk(FILE* file);
// Cuts (or extends) the open file to size bytes.
bool ResizeOpenFile(FILE* file, uint64_t size);
