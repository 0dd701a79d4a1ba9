#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "packer/exclusive_file.h"

namespace {

std::error_code SystemError(DWORD code) { return std::error_code(static_cast<int>(code), std::system_category()); }

}  // namespace

FILE* CreateExclusiveFile(const std::filesystem::path& path, std::error_code* error) {
    // CREATE_NEW: fails on any name that exists, a link included; no other
    // program may write or delete the file while it is made.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        *error = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS
                     ? std::make_error_code(std::errc::file_exists)
                     : SystemError(code);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    FILE* file = fd < 0 ? nullptr : _fdopen(fd, "w+b");
    if (!file) {
        *error = SystemError(ERROR_NOT_ENOUGH_MEMORY);
        // The file is ours: it goes through the handle it was made with.
        FILE_DISPOSITION_INFO dispose = {TRUE};
        SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose);
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(handle);
    }
    return file;
}

bool FlushToDisk(FILE* file) {
    return fflush(file) == 0 && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
}

bool ResizeOpenFile(FILE* file, uint64_t size) {
    return fflush(file) == 0 && _chsize_s(_fileno(file), static_cast<__int64>(size)) == 0;
}

Stream EngineStreamOf(FILE* file) {
    return static_cast<Stream>(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
}
