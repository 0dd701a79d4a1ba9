/*
 * Tries one sibling name after another by exclusive creation, so testing for a free name and
 * taking it are one step.
 */
#include "packer/exclusive_file.h"

#include <string>

namespace {

constexpr int kPartNameTries = 100;

}  // namespace

FILE* CreatePartFile(const std::filesystem::path& target, std::filesystem::path* part, std::error_code* error) {
    for (int n = 1; n <= kPartNameTries; ++n) {
        *part = target;
        *part += n == 1 ? std::string(".part") : ".part" + std::to_string(n);
        FILE* file = CreateExclusiveFile(*part, error);
        if (file || *error != std::errc::file_exists) return file;
    }
    // All 100 names were taken; *error still says file_exists.
    return nullptr;
}
