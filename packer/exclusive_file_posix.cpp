/*
 * Creates files through exclusively opened descriptors wrapped in C streams, so that flushing,
 * resizing and the engine's reads share one handle.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "packer/exclusive_file.h"

FILE* CreateExclusiveFile(const std::filesystem::path& path, std::error_code* error) {
    // O_EXCL: fails on any name that exists, a dangling link included.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = std::error_code(errno, std::generic_category());
        return nullptr;
    }
    FILE* file = fdopen(fd, "w+b");
    if (!file) {
        *error = std::error_code(errno, std::generic_category());
        // errno was saved above first, since close and unlink may change it.
        close(fd);
        unlink(path.c_str());
    }
    return file;
}

bool FlushToDisk(FILE* file) { return fflush(file) == 0 && fsync(fileno(file)) == 0; }

bool ResizeOpenFile(FILE* file, uint64_t size) {
    // Flushing first keeps buffered bytes from being written after the cut.
    return fflush(file) == 0 && ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

Stream EngineStreamOf(FILE* file) { return file; }
