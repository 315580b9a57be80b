// Standard input gathered into whole lines. What arrives is read only when it
// is there, and a line is served only once its newline (or the end of input)
// has come, so a search never waits for the rest of a line.
#include <cstring>
#include "platform/platform.h"
#include "uci/uci.h"

// Read but not served yet: pending[start, start + count). Room for the longest
// line with its CR LF.
static char pending[INPUT_LINE_LIMIT + 2];
static int start, count;
static int scanned;  // bytes from `start` known to hold no newline
static int ended;
static int dropping;  // the rest of a refused line goes, up to its newline

static int newline_at() {
    const char* nl =
        (const char*)memchr(pending + start + scanned, '\n', (size_t)(count - scanned));
    if (nl) return (int)(nl - (pending + start));
    scanned = count;
    return -1;
}

// A line can be handed over: whole, too long to be one, or the end.
static int line_waits() { return newline_at() >= 0 || count == (int)sizeof pending || ended; }

static void take_in(int wait) {
    if (ended || count == (int)sizeof pending) return;
    if (start > 0) {
        // Only a partial line is left when more is read.
        memmove(pending, pending + start, (size_t)count);
        start = 0;
    }
    char* to = pending + count;
    int got = stdin_read(to, (int)sizeof pending - count, wait);
    if (got < 0) {
        ended = 1;
        return;
    }
    if (dropping && got > 0) {
        const char* nl = (const char*)memchr(to, '\n', (size_t)got);
        if (!nl) return;
        dropping = 0;
        got -= (int)(nl + 1 - to);
        memmove(to, nl + 1, (size_t)got);
    }
    count += got;
}

int input_buffered() { return line_waits(); }

int input_available() {
    if (line_waits()) return 1;
    take_in(0);
    return line_waits();
}

void input_wait() {
    while (!line_waits()) take_in(1);
}

int input_line(char* line) {
    input_wait();
    int length, used;
    const int nl = newline_at();
    if (nl >= 0) {
        length = nl;
        used = nl + 1;
    } else if (count == (int)sizeof pending) {
        start = count = scanned = 0;
        dropping = 1;
        return INPUT_TOO_LONG;
    } else if (count > 0) {
        length = used = count;  // the last line, without a newline
    } else {
        return INPUT_END;
    }
    const char* text = pending + start;
    if (length > 0 && text[length - 1] == '\r') length--;
    start += used;
    count -= used;
    scanned = 0;
    if (length > INPUT_LINE_LIMIT) return INPUT_TOO_LONG;
    memcpy(line, text, (size_t)length);
    line[length] = 0;
    return length;
}

void input_restart() { start = count = scanned = ended = dropping = 0; }
