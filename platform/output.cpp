// The output helper, below every layer so that each may print.
#include "platform/output.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void send_text(const char* format, ...) {
    char buffer[4096];
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int length = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    int ends_line = 0;
    if (length >= (int)sizeof buffer) {
        // A long echo (a move list) is written whole, never cut.
        char* whole = (char*)malloc((size_t)length + 1);
        if (whole) {
            vsnprintf(whole, (size_t)length + 1, format, again);
            fputs(whole, stdout);
            ends_line = whole[length - 1] == '\n';
            free(whole);
        }
    } else if (length > 0) {
        fputs(buffer, stdout);
        ends_line = buffer[length - 1] == '\n';
    }
    va_end(again);
    // A line goes out once it is whole: its pieces come from several calls, and
    // under wine each write is a system call of some 20 microseconds.
    if (ends_line) fflush(stdout);
}
