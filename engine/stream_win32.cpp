// Windows: _fsopen with _SH_DENYWR lets other openers read the archive but not
// write it while the engine holds it open.
#include <windows.h>
#include <io.h>
#include <share.h>

#include <cerrno>
#include <cstdlib>

#include "engine/stream.h"

Stream OpenArchiveShared(const char* path) { return _fsopen(path, "rb", _SH_DENYWR); }

Stream CreateOutputStream(const char* path) { return fopen(path, "w+b"); }

int64_t StreamSize(Stream stream) { return _filelengthi64(_fileno(stream)); }

void ClearSystemError() {
    _doserrno = 0;
    errno = 0;
}

// The C runtime keeps the code of the system call that failed in _doserrno.
// A write that the system accepted only in part (a full disk) sets errno to
// ENOSPC and leaves _doserrno at 0: that is the system's ERROR_DISK_FULL.
uint32_t LastSystemError() {
    if (_doserrno != 0) return static_cast<uint32_t>(_doserrno);
    if (errno == ENOSPC) return ERROR_DISK_FULL;
    return 0;
}
