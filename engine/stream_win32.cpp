// Windows: _fsopen with _SH_DENYWR lets other openers read the archive but not
// write it while the engine holds it open.
#include <share.h>

#include "engine/stream.h"

Stream OpenArchiveShared(const char* path) { return _fsopen(path, "rb", _SH_DENYWR); }

Stream CreateOutputStream(const char* path) { return fopen(path, "w+b"); }
