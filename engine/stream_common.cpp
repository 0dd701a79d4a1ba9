// Stream operations shared by every platform; opening, sizes and error codes
// are platform-specific.
#include "engine/stream.h"

int CloseStream(Stream stream) {
    if (!stream) return 0;
    return fclose(stream) == 0 ? 0 : -1;
}

uint32_t ReadStream(Stream stream, void* buffer, uint32_t n) {
    // With an element size of 1, a short read returns its byte count.
    return static_cast<uint32_t>(fread(buffer, 1, n, stream));
}

uint32_t WriteStream(Stream stream, const void* data, uint32_t n) {
    return static_cast<uint32_t>(fwrite(data, 1, n, stream));
}

// ferror stays set after an earlier failed write, so that failure is reported even if this flush
// succeeds.
int FlushStream(Stream stream) { return fflush(stream) == 0 && !ferror(stream) ? 0 : -1; }

int SeekStream(Stream stream, int32_t offset, int origin) {
    return fseek(stream, offset, origin == SEEK_FROM_START ? SEEK_SET : SEEK_CUR);
}

int32_t TellStream(Stream stream) {
    long position = ftell(stream);
    // Where long is 64 bits wide, a position past INT32_MAX gives -1, as a failed ftell does.
    return position < 0 || position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

int DeleteFileByName(const char* path) { return remove(path); }
