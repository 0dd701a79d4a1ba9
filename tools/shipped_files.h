// Files that ship with setupkit in dist/ (the setup stubs and our
// uninstallers): found beside the running setupkit or setupkit.exe, else in
// dist/ below the current folder, where `make dist` puts them.
#pragma once
#include <filesystem>

// The file's path, or empty when it is in neither place.
std::filesystem::path LocateShippedFile(const char* name);
// The same with the running program's folder given.
std::filesystem::path LocateShippedFileFrom(const std::filesystem::path& programFolder, const char* name);

// The folder of the running program's own file, or empty when the system
// does not say.
std::filesystem::path RunningProgramFolder();
