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
    if (length >= (int)sizeof buffer) {
        // A long echo (a move list) is written whole, never cut.
        char* whole = (char*)malloc((size_t)length + 1);
        if (whole) {
            vsnprintf(whole, (size_t)length + 1, format, again);
            fputs(whole, stdout);
            free(whole);
        }
    } else if (length >= 0) {
        fputs(buffer, stdout);
    }
    va_end(again);
    fflush(stdout);
}
