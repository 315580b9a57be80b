// Linux test for waiting input: what the stdio buffer still holds, else select.
#include <sys/select.h>
#include <cstdio>
#include "platform/platform.h"

// glibc keeps the unread part of its buffer between these two pointers.
int stdin_buffered_bytes() { return (int)(stdin->_IO_read_end - stdin->_IO_read_ptr); }

int input_available() {
    // Two lines written together arrive in one read; the second one waits in
    // the stdio buffer where select cannot see it.
    if (stdin_buffered_bytes() > 0) return 1;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fileno(stdin), &readable);
    struct timeval no_wait = {0, 0};
    // A failed select leaves the set as filled, so the read decides.
    select(16, &readable, nullptr, nullptr, &no_wait);
    return FD_ISSET(fileno(stdin), &readable) ? 1 : 0;
}
