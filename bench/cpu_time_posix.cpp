/*
 * Reads the POSIX process clock, which sums all threads' CPU time.
 */
#include <ctime>

#include "bench/cpu_time.h"

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}
