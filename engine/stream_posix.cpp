// POSIX has no mandatory share modes: the archive is opened for reading and
// other processes can still write it while we read. Advisory locks would stop
// only cooperating writers, so none is taken; the checksums catch a file that
// changes under us.
#include "engine/stream.h"

Stream OpenArchiveShared(const char* path) { return fopen(path, "rb"); }

Stream CreateOutputStream(const char* path) { return fopen(path, "w+b"); }
