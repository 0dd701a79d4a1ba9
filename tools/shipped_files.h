// Files that ship with setupkit (the setup stubs and our uninstallers): found
// beside the running setupkit or setupkit.exe, where `make dist` puts them
// together. Never in the current folder: a folder a vendor packs in may hold
// anything, and the stub becomes every customer's setup.
#pragma once
#include <filesystem>

// The file's path, or empty when it is not beside the program.
std::filesystem::path LocateShippedFile(const char* name);
// The same with the running program's folder given.
std::filesystem::path LocateShippedFileFrom(const std::filesystem::path& programFolder, const char* name);

// The folder of the running program's own file, or empty when the system
// does not say.
std::filesystem::path RunningProgramFolder();
