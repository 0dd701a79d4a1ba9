// Thin byte-stream layer: the only way the engine touches files.
// Positions are signed 32-bit offsets from the start of the file.
#pragma once
#include <cstdint>

#if defined(_WIN32)
// Windows: the file's own handle (a HANDLE), read and written without a
// buffer of the C runtime's. The engine reads whole headers and large runs
// of packed data, and the setup stub then needs no stdio (and not the
// kilobyte of its imports). A type of its own, so that no other pointer
// (a FILE*) passes for one: a HANDLE becomes a Stream by static_cast.
struct StreamFile;
typedef StreamFile* Stream;
#else
#include <cstdio>
typedef FILE* Stream;
#endif

constexpr int SEEK_FROM_START = 0;
constexpr int SEEK_FROM_CURRENT = 1;

// Opens for binary reading so that others may still read the file but not
// write it while it is open (see the platform files for what each offers).
Stream OpenArchiveShared(const char* path);
// Creates or truncates a file for reading and writing ("w+b").
Stream CreateOutputStream(const char* path);
// 0 when everything written reached the file; a null stream is ignored.
int CloseStream(Stream stream);
uint32_t ReadStream(Stream stream, void* buffer, uint32_t n);
uint32_t WriteStream(Stream stream, const void* data, uint32_t n);
// Hands buffered bytes to the system (on Windows there are none); 0 on
// success.
int FlushStream(Stream stream);
// 0 on success.
int SeekStream(Stream stream, int32_t offset, int origin);
int32_t TellStream(Stream stream);
// The file's size in bytes (it may pass 2 GiB), or -1 when unknown.
int64_t StreamSize(Stream stream);
int DeleteFileByName(const char* path);

// The system's error code (GetLastError's on Windows, errno elsewhere) of
// the first stream operation that failed since ClearSystemError; 0 when
// none failed or the failure carried no code.
void ClearSystemError();
uint32_t LastSystemError();
