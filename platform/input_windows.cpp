// Windows test for waiting input: the runtime's buffer, then the pipe or console behind stdin.
#include <windows.h>
#include <cstdio>
#include "platform/platform.h"

#ifdef _UCRT
#error "stdin_buffered_bytes reads msvcrt's FILE; the UCRT runtime hides its buffer"
#endif

// msvcrt's FILE counts the bytes left in its buffer in _cnt.
int stdin_buffered_bytes() { return stdin->_cnt; }

static bool stdin_initialised = false;
static HANDLE stdin_handle;
static bool stdin_is_pipe;

int input_available() {
    if (stdin_buffered_bytes() > 0) return 1;
    if (!stdin_initialised) {
        stdin_initialised = true;
        stdin_handle = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode;
        stdin_is_pipe = !GetConsoleMode(stdin_handle, &mode);
        if (!stdin_is_pipe) {
            // Only key events matter; window and mouse events would count as input.
            SetConsoleMode(stdin_handle, mode & ~(DWORD)(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
            FlushConsoleInputBuffer(stdin_handle);
        }
    }
    if (stdin_is_pipe) {
        DWORD available = 0;
        // A pipe that cannot be examined (or a redirected file) counts as
        // waiting input: the read itself then tells what is there.
        if (!PeekNamedPipe(stdin_handle, nullptr, 0, nullptr, &available, nullptr)) return 1;
        return available != 0 ? 1 : 0;
    }
    DWORD events = 0;
    GetNumberOfConsoleInputEvents(stdin_handle, &events);
    return events > 1 ? 1 : 0;
}
