/*
 * Takes the folder part of the /proc/self/exe link's target; a failed read gives an empty path.
 */
#include <system_error>

#include "tools/shipped_files.h"

std::filesystem::path RunningProgramFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}
