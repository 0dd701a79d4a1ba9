// POSIX: the stored MS-DOS time becomes the modification time (read as local
// time; the access time is left alone), and read-only clears the write bits.
// Hidden, system and archive have no POSIX counterpart and are dropped.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "engine/filetimes.h"
#include "engine/format.h"

namespace {

// 0 when the MS-DOS date or time is not a valid one.
bool DosTimeToLocal(uint32_t dosDateTime, time_t* out) {
    const uint32_t date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
    struct tm t = {};
    t.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    t.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    t.tm_mday = static_cast<int>(date & 0x1F);
    t.tm_hour = static_cast<int>(time >> 11);
    t.tm_min = static_cast<int>((time >> 5) & 0x3F);
    t.tm_sec = static_cast<int>(time & 0x1F) * 2;
    t.tm_isdst = -1;
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 59)
        return false;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.tm_mday > kDays[t.tm_mon]) return false;
    const int year = t.tm_year + 1900;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (t.tm_mon == 1 && t.tm_mday == 29 && !leap) return false;
    *out = mktime(&t);
    return *out != static_cast<time_t>(-1);
}

}  // namespace

void SetEntryTimeAndAttributes(const char* path, uint32_t dosDateTime, uint32_t attributes) {
    time_t when;
    if (DosTimeToLocal(dosDateTime, &when)) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = when;
        times[1].tv_nsec = 0;
        utimensat(AT_FDCWD, path, times, 0);
    }
    struct stat st;
    if (stat(path, &st) == 0) {
        mode_t mode = st.st_mode & 07777;
        if (attributes & ATTRIBUTE_READONLY)
            mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
        else
            mode |= S_IWUSR;
        chmod(path, mode);
    }
}
