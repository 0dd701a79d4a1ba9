/*
 * Passes the path's native bytes through unchanged and always returns true.
 */
#include "packer/engine_path.h"

bool EnginePath(const std::filesystem::path& path, std::string* out) {
    *out = path.native();
    return true;
}
