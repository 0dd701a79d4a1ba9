// Windows: the stored MS-DOS time replaces the last-write time (read as local
// time), the creation and access times are written back as they were, and the
// stored attributes are applied even when the time could not be set.
#include <windows.h>

#include "engine/filetimes.h"

void SetEntryTimeAndAttributes(const char* path, uint32_t dosDateTime, uint32_t attributes) {
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        FILETIME created, accessed, written;
        if (GetFileTime(file, &created, &accessed, &written)) {
            FILETIME local;
            FileTimeToLocalFileTime(&written, &local);
            // On an invalid date this fails and local keeps the old time.
            DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime & 0xFFFF),
                                  &local);
            LocalFileTimeToFileTime(&local, &written);
            SetFileTime(file, &created, &accessed, &written);
        }
        CloseHandle(file);
    }
    SetFileAttributesA(path, attributes);
}
