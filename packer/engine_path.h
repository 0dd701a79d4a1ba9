// Paths handed to the engine, which opens files with the C runtime's narrow
// functions: UTF-8 bytes on POSIX, the ANSI code page on Windows.
#pragma once
#include <filesystem>
#include <string>

// False when this host cannot name the file that way (a Windows path with
// characters outside the ANSI code page and no short name).
bool EnginePath(const std::filesystem::path& path, std::string* out);
