// The output helper, below every layer so that each may print.
#include "platform/output.h"
#include <cstdarg>
#include <cstdio>

void send_text(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    fputs(buffer, stdout);
    fflush(stdout);
}
