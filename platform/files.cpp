// Opening the engine's own files ("magics.txt", "report.txt") only when they are regular files.
#include "platform/platform.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

// Windows has no FIFOs, but wine opens a Unix FIFO as a pipe, and a write
// into it waits for a reader: keep only what is a file on a disk.
FILE* open_regular_file(const char* name, int for_writing) {
    FILE* file = fopen(name, for_writing ? "wb" : "rb");
    if (file && GetFileType((HANDLE)_get_osfhandle(_fileno(file))) != FILE_TYPE_DISK) {
        fclose(file);
        return nullptr;
    }
    return file;
}
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opening a FIFO waits for its other end, for ever if nobody comes; with
// O_NONBLOCK the open returns at once, and fstat tells what was opened.
FILE* open_regular_file(const char* name, int for_writing) {
    const int fd = open(name, (for_writing ? O_WRONLY | O_CREAT : O_RDONLY) | O_NONBLOCK, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    int flags;
    // Truncated only once it is known to be a regular file, as "wb" would.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (for_writing && ftruncate(fd, 0) != 0) ||
        (flags = fcntl(fd, F_GETFL)) < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, for_writing ? "wb" : "rb");
    if (!file) close(fd);
    return file;
}
#endif
