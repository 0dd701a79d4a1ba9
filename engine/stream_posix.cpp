// POSIX has no mandatory share modes: the archive is opened for reading and
// other processes can still write it while we read. Advisory locks would stop
// only cooperating writers, so none is taken; the checksums catch a file that
// changes under us.
#include <sys/stat.h>

#include <cerrno>

#include "engine/stream.h"

Stream OpenArchiveShared(const char* path) { return fopen(path, "rb"); }

Stream CreateOutputStream(const char* path) { return fopen(path, "w+b"); }

int CloseStream(Stream stream) {
    if (!stream) return 0;
    return fclose(stream) == 0 ? 0 : -1;
}

uint32_t ReadStream(Stream stream, void* buffer, uint32_t n) {
    return static_cast<uint32_t>(fread(buffer, 1, n, stream));
}

uint32_t WriteStream(Stream stream, const void* data, uint32_t n) {
    return static_cast<uint32_t>(fwrite(data, 1, n, stream));
}

int FlushStream(Stream stream) { return fflush(stream) == 0 && !ferror(stream) ? 0 : -1; }

int SeekStream(Stream stream, int32_t offset, int origin) {
    return fseek(stream, offset, origin == SEEK_FROM_START ? SEEK_SET : SEEK_CUR);
}

int32_t TellStream(Stream stream) {
    long position = ftell(stream);
    return position < 0 || position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

int64_t StreamSize(Stream stream) {
    struct stat info;
    if (fstat(fileno(stream), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

int DeleteFileByName(const char* path) { return remove(path); }

void ClearSystemError() { errno = 0; }

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }
