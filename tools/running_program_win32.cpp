/*
 * Asks Windows for the program's file name and returns its folder, or an empty path on failure.
 */
#include <windows.h>

#include <vector>

#include "tools/shipped_files.h"

std::filesystem::path RunningProgramFolder() {
    // Long paths: grow the buffer until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::filesystem::path();
        // A cut name returns the full buffer size, so only a smaller length is whole; 260 doubles
        // up to 33280 at most.
        if (length < buffer.size()) return std::filesystem::path(buffer.data()).parent_path();
        if (buffer.size() >= 32768) return std::filesystem::path();
        buffer.resize(buffer.size() * 2);
    }
}
