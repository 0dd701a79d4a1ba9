/*
 * Joins a name to the program's folder and accepts only a regular file there.
 */
#include "tools/shipped_files.h"

#include <system_error>

namespace fs = std::filesystem;

fs::path LocateShippedFile(const char* name) { return LocateShippedFileFrom(RunningProgramFolder(), name); }

fs::path LocateShippedFileFrom(const fs::path& programFolder, const char* name) {
    // An empty folder would leave a relative name, looked up in the current folder.
    if (programFolder.empty()) return fs::path();
    std::error_code ec;
    const fs::path beside = programFolder / name;
    return fs::is_regular_file(beside, ec) ? beside : fs::path();
}
