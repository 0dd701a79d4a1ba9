// Windows: the archive is opened sharing reading only, so others may read it
// but not write, rename or delete it while the engine holds it. Every
// operation is one system call on the handle: nothing is buffered.
#include <windows.h>

#include "engine/stream.h"

namespace {

// The code of the first operation that failed since ClearSystemError (the
// engine asks for it after the failure, and another call in between may
// have set the thread's last error anew). One engine run at a time.
DWORD firstFailure;

bool Succeeded(BOOL ok) {
    if (!ok && firstFailure == 0) firstFailure = GetLastError();
    return ok != FALSE;
}

Stream Open(const char* path, DWORD access, DWORD sharing, DWORD disposition) {
    HANDLE file = CreateFileA(path, access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return Succeeded(file != INVALID_HANDLE_VALUE) ? static_cast<Stream>(file) : nullptr;
}

bool Move(Stream stream, int32_t distance, DWORD method, LARGE_INTEGER* position) {
    LARGE_INTEGER by;
    by.QuadPart = distance;
    return Succeeded(SetFilePointerEx(stream, by, position, method));
}

}  // namespace

Stream OpenArchiveShared(const char* path) { return Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING); }

// Others may read and write it, as the C runtime's fopen lets them.
Stream CreateOutputStream(const char* path) {
    return Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
}

int CloseStream(Stream stream) { return !stream || Succeeded(CloseHandle(stream)) ? 0 : -1; }

uint32_t ReadStream(Stream stream, void* buffer, uint32_t n) {
    DWORD got = 0;
    return Succeeded(ReadFile(stream, buffer, n, &got, nullptr)) ? got : 0;
}

// A disk that fills up fails the call, or takes part of the bytes.
uint32_t WriteStream(Stream stream, const void* data, uint32_t n) {
    DWORD written = 0;
    if (Succeeded(WriteFile(stream, data, n, &written, nullptr)) && written < n && firstFailure == 0)
        firstFailure = ERROR_DISK_FULL;
    return written;
}

int FlushStream(Stream) { return 0; }

int SeekStream(Stream stream, int32_t offset, int origin) {
    return Move(stream, offset, origin == SEEK_FROM_START ? FILE_BEGIN : FILE_CURRENT, nullptr) ? 0 : -1;
}

int32_t TellStream(Stream stream) {
    LARGE_INTEGER position;
    if (!Move(stream, 0, FILE_CURRENT, &position)) return -1;
    return position.QuadPart > INT32_MAX ? -1 : static_cast<int32_t>(position.QuadPart);
}

int64_t StreamSize(Stream stream) {
    LARGE_INTEGER size;
    return Succeeded(GetFileSizeEx(stream, &size)) ? size.QuadPart : -1;
}

int DeleteFileByName(const char* path) { return Succeeded(DeleteFileA(path)) ? 0 : -1; }

void ClearSystemError() { firstFailure = 0; }

uint32_t LastSystemError() { return firstFailure; }
