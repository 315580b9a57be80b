// Linux standard input: select tells whether a read would wait, read takes
// what is there.
#include <errno.h>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>
#include "platform/platform.h"

void prepare_standard_streams() {
    // In order: each closed descriptor is then the lowest free one, which open takes.
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd > fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

int stdin_read(char* buffer, int room, int wait) {
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(0, &readable);
        struct timeval no_wait = {0, 0};
        int ready = select(1, &readable, nullptr, nullptr, wait ? nullptr : &no_wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return -1;
        if (ready == 0) return 0;
        ssize_t got = read(0, buffer, (size_t)room);
        if (got > 0) return (int)got;
        if (got == 0) return -1;
        // A descriptor left non-blocking by the parent says "try again".
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait) return 0;
            continue;
        }
        return -1;
    }
}
