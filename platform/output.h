// The output helper: every line the engine prints goes through send_text.
#pragma once

// Formats like printf, writes the text to standard output and flushes.
void send_text(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
