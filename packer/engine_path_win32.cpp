#include <windows.h>

#include <vector>

#include "packer/engine_path.h"

namespace {

// WideCharToMultiByte without best-fit guesses: a character the code page
// lacks makes the conversion fail rather than name another file.
bool ToAnsi(const std::wstring& wide, std::string* out) {
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, bytes.data(), size, nullptr, &lossy);
    if (lossy) return false;
    out->assign(bytes.data());
    return true;
}

}  // namespace

bool EnginePath(const std::filesystem::path& path, std::string* out) {
    if (ToAnsi(path.native(), out)) return true;
    // The short (8.3) name of an existing file is plain ASCII where the file
    // system keeps one.
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return false;
    std::vector<wchar_t> shortName(size);
    if (GetShortPathNameW(path.c_str(), shortName.data(), size) == 0) return false;
    return ToAnsi(shortName.data(), out);
}
