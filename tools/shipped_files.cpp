#include "tools/shipped_files.h"

#include <system_error>

namespace fs = std::filesystem;

fs::path LocateShippedFile(const char* name) { return LocateShippedFileFrom(RunningProgramFolder(), name); }

fs::path LocateShippedFileFrom(const fs::path& programFolder, const char* name) {
    std::error_code ec;
    if (!programFolder.empty()) {
        const fs::path beside = programFolder / name;
        if (fs::is_regular_file(beside, ec)) return beside;
    }
    const fs::path dist = fs::path("dist") / name;
    if (fs::is_regular_file(dist, ec)) return dist;
    return fs::path();
}
