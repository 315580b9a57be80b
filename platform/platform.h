// What differs between the Linux and the Windows programs.
#pragma once

// Nonzero when a line can be read from standard input without waiting.
int input_available();

// Bytes that the runtime has buffered from standard input and not handed out yet.
int stdin_buffered_bytes();

// Elapsed wall-clock milliseconds since an arbitrary start.
int clock_ms();

// Tests may replace the clock; null restores the real one.
extern int (*clock_override)();
