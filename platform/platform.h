// What differs between the Linux and the Windows programs.
#pragma once
#include <cstdio>

// Gives every closed standard descriptor (0, 1, 2) the null device, so that no
// file the engine opens later takes its place, and readies standard input
// (binary mode and the console on Windows). The first thing start-up does.
void prepare_standard_streams();

// Reads what standard input holds, at most `room` bytes, into `buffer`:
// answers the count, 0 when nothing waits, -1 at the end of input (or when it
// cannot be read). Without `wait` it never waits; with it, it waits for the
// first byte or the end. A console hands its input over a whole line at a time.
int stdin_read(char* buffer, int room, int wait);

// Elapsed wall-clock milliseconds since an arbitrary start.
int clock_ms();

// Tests may replace the clock; null restores the real one.
extern int (*clock_override)();

// Opens a regular file for reading ("rb") or writing ("wb") without ever
// waiting; null for anything else (a FIFO, a folder, a device) or on failure.
FILE* open_regular_file(const char* name, int for_writing);
