// Windows standard input, read in binary through its handle. A console is read
// once a whole line has been typed, a pipe once PeekNamedPipe shows bytes, a
// file at any time. A pipe that PeekNamedPipe cannot examine (wine's Unix
// pipes) is read by a helper thread that hands its bytes over, so that the
// engine's thread never waits on it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include "platform/platform.h"

enum { INPUT_CLOSED, INPUT_CONSOLE, INPUT_PIPE, INPUT_FILE, INPUT_READ_AHEAD };

static HANDLE stdin_handle;
static int stdin_kind = INPUT_CLOSED;

// Console: a read that stopped inside a line leaves the rest in the console's
// own buffer, where no input event shows it.
static int console_line_open;

void prepare_standard_streams() {
    for (int fd = 0; fd <= 2; fd++) {
        if (_get_osfhandle(fd) != -1 && _get_osfhandle(fd) != -2) continue;
        int null_fd = _open("NUL", _O_RDWR | _O_BINARY);
        if (null_fd < 0) continue;
        if (null_fd != fd) {
            _dup2(null_fd, fd);
            _close(null_fd);
        }
    }
    // Text mode would end the input at a 0x1A byte.
    _setmode(_fileno(stdin), _O_BINARY);

    stdin_handle = (HANDLE)_get_osfhandle(0);
    if (stdin_handle == INVALID_HANDLE_VALUE || stdin_handle == nullptr) return;
    DWORD mode;
    if (GetConsoleMode(stdin_handle, &mode)) {
        stdin_kind = INPUT_CONSOLE;
        // Only key events matter; window and mouse events would count as input.
        SetConsoleMode(stdin_handle, mode & ~(DWORD)(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
        FlushConsoleInputBuffer(stdin_handle);
    } else if (GetFileType(stdin_handle) == FILE_TYPE_DISK) {
        stdin_kind = INPUT_FILE;
    } else {
        DWORD available = 0;
        stdin_kind = PeekNamedPipe(stdin_handle, nullptr, 0, nullptr, &available, nullptr)
                         ? INPUT_PIPE
                         : INPUT_READ_AHEAD;
    }
}

// A pending key-down of Enter: the console's line read then returns at once.
static int console_line_typed() {
    static INPUT_RECORD events[512];
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(stdin_handle, &count) || count == 0) return 0;
    // More typed than this without Enter waits until the search is over.
    if (count > 512) count = 512;
    if (!PeekConsoleInputA(stdin_handle, events, count, &count)) return 0;
    for (DWORD i = 0; i < count; i++) {
        const KEY_EVENT_RECORD& key = events[i].Event.KeyEvent;
        if (events[i].EventType == KEY_EVENT && key.bKeyDown &&
            (key.uChar.AsciiChar == '\r' || key.uChar.AsciiChar == '\n'))
            return 1;
    }
    return 0;
}

static int read_handle(char* buffer, int room) {
    DWORD got = 0;
    if (!ReadFile(stdin_handle, buffer, (DWORD)room, &got, nullptr) || got == 0) return -1;
    return (int)got;
}

// The helper thread's hand-over: bytes it has read and the engine has not
// taken yet. `ahead_ready` is set while there are some or the input has ended.
static const int AHEAD_SIZE = 65536;
static char ahead[AHEAD_SIZE];
static int ahead_count, ahead_ended;
static CRITICAL_SECTION ahead_lock;
static HANDLE ahead_ready, ahead_room;
static int ahead_started;

static DWORD WINAPI read_ahead(LPVOID) {
    static char chunk[4096];
    for (;;) {
        int got = read_handle(chunk, sizeof chunk);
        EnterCriticalSection(&ahead_lock);
        if (got < 0) {
            ahead_ended = 1;
            SetEvent(ahead_ready);
            LeaveCriticalSection(&ahead_lock);
            return 0;
        }
        while (ahead_count + got > AHEAD_SIZE) {
            LeaveCriticalSection(&ahead_lock);
            WaitForSingleObject(ahead_room, INFINITE);
            EnterCriticalSection(&ahead_lock);
        }
        memcpy(ahead + ahead_count, chunk, (size_t)got);
        ahead_count += got;
        SetEvent(ahead_ready);
        LeaveCriticalSection(&ahead_lock);
    }
}

static int take_ahead(char* buffer, int room, int wait) {
    if (!ahead_started) {
        ahead_started = 1;
        InitializeCriticalSection(&ahead_lock);
        ahead_ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ahead_room = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        HANDLE thread = ahead_ready && ahead_room
                            ? CreateThread(nullptr, 0, read_ahead, nullptr, 0, nullptr)
                            : nullptr;
        if (!thread) {
            // Without the thread a read could wait: take the pipe as ended.
            stdin_kind = INPUT_CLOSED;
            return -1;
        }
        CloseHandle(thread);
    }
    if (wait) WaitForSingleObject(ahead_ready, INFINITE);
    EnterCriticalSection(&ahead_lock);
    int n = ahead_count < room ? ahead_count : room;
    if (n > 0) {
        memcpy(buffer, ahead, (size_t)n);
        memmove(ahead, ahead + n, (size_t)(ahead_count - n));
        ahead_count -= n;
        SetEvent(ahead_room);
    } else if (ahead_ended) {
        n = -1;
    }
    if (ahead_count == 0 && !ahead_ended) ResetEvent(ahead_ready);
    LeaveCriticalSection(&ahead_lock);
    return n;
}

int stdin_read(char* buffer, int room, int wait) {
    switch (stdin_kind) {
        case INPUT_CONSOLE: {
            if (!wait && !console_line_open && !console_line_typed()) return 0;
            int got = read_handle(buffer, room);
            console_line_open = got > 0 && buffer[got - 1] != '\n';
            return got;
        }
        case INPUT_PIPE: {
            DWORD available = 0;
            // A failed peek is a pipe whose writer has gone: the read returns at once.
            if (!wait && PeekNamedPipe(stdin_handle, nullptr, 0, nullptr, &available, nullptr)) {
                if (available == 0) return 0;
                if ((DWORD)room > available) room = (int)available;
            }
            return read_handle(buffer, room);
        }
        case INPUT_FILE: return read_handle(buffer, room);
        case INPUT_READ_AHEAD: return take_ahead(buffer, room, wait);
        default: return -1;
    }
}
