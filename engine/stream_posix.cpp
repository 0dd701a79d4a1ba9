// POSIX has no mandatory share modes: the archive is opened for reading and
// other processes can still write it while we read. Advisory locks would stop
// only cooperating writers, so none is taken; the checksums catch a file that
// changes under us.
#include <sys/stat.h>

#include <cerrno>

#include "engine/stream.h"

Stream OpenArchiveShared(const char* path) { return fopen(path, "rb"); }

Stream CreateOutputStream(const char* path) { return fopen(path, "w+b"); }

int64_t StreamSize(Stream stream) {
    struct stat info;
    if (fstat(fileno(stream), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

void ClearSystemError() { errno = 0; }

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }
