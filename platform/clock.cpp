// The wall clock in milliseconds, and the tests' way to replace it.
#include "platform/platform.h"

#ifdef _WIN32
#include <ctime>
// The Windows runtime's clock() counts elapsed wall time in milliseconds.
static int real_clock() { return (int)(clock() * 1000LL / CLOCKS_PER_SEC); }
#else
#include <time.h>
// clock() on Linux counts processor time, which runs slow on a loaded machine;
// a search on it would overrun the real clock, so read a monotonic wall clock.
static int real_clock() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int)((long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}
#endif

int (*clock_override)() = nullptr;

int clock_ms() { return clock_override ? clock_override() : real_clock(); }
