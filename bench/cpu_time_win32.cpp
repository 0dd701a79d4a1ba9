/*
 * Sums the kernel and user time Windows has charged to this process; a failed query gives 0.
 */
#include <windows.h>

#include <cstdint>

#include "bench/cpu_time.h"

namespace {

// Ticks are 100 ns each, so 25,000,000 give 2.5.
double Seconds(const FILETIME& t) { return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7; }

}  // namespace

double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return Seconds(kernel) + Seconds(user);
}
