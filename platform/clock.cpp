// The wall clock in milliseconds, and the tests' way to replace it.
#include "platform/platform.h"

#ifdef _WIN32
#include <ctime>
// The Windows runtime's clock() counts elapsed wall time in milliseconds. Under
// wine a reading costs a system call, some 0.13 microseconds, and a search
// reads the clock at nearly every node. The processor's time-stamp counter,
// read in a few cycles, tells when enough time can have passed to ask again:
// CLOCK_GATE_TICKS is 20 to 100 microseconds at 1 to 5 GHz, so the answer is
// never staler than that. A counter that went back asks at once.
static const unsigned long long CLOCK_GATE_TICKS = 100000;

static int real_clock() {
    static unsigned long long asked_at;
    static int last;
    const unsigned long long now = __builtin_ia32_rdtsc();
    if (asked_at != 0 && now - asked_at < CLOCK_GATE_TICKS) return last;
    asked_at = now;
    last = (int)(clock() * 1000LL / CLOCKS_PER_SEC);
    return last;
}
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
