// Drives a Windows build of the engine the way a Windows chess GUI does: the
// engine's standard input and output are anonymous pipes made by CreatePipe,
// and a short script with pauses is played through them. Under wine a Unix
// pipe on the engine's standard input cannot be examined, so only a Windows
// process like this one can exercise the engine's pipe test for waiting input.
//
// Usage: vok-pipe-driver [--idle MS] ENGINE.exe [magics.txt]
// With --idle the engine only waits for MS milliseconds (scripts/idle-cpu).
// The engine runs in a fresh scratch folder; a given magics.txt is copied in
// so that the start does not have to search the magic numbers.
// Prints one line per step and "N passed, M failed"; exits 1 on any failure.

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- engine output

struct EngineLine {
    std::string text;
    ULONGLONG tick;  // when the reader thread got it
};

// Lines the reader thread has taken from the engine's standard output.
struct EngineOutput {
    CRITICAL_SECTION lock;
    HANDLE arrived = nullptr;  // auto-reset: set after each new line and at end of output
    HANDLE pipe = nullptr;     // our read end of the engine's standard output
    std::vector<EngineLine> lines;
    std::string partial;
    bool closed = false;
};

EngineOutput output;
size_t next_unread = 0;  // index into output.lines, main thread only

ULONGLONG start_tick = 0;

// What the current step sent and received, shown when the step fails.
std::vector<std::string> transcript;

void note(ULONGLONG tick, const char* direction, const std::string& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%7u ms %s ", (unsigned)(tick - start_tick), direction);
    transcript.push_back(stamp + text);
}

DWORD WINAPI reader_thread(LPVOID) {
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(output.pipe, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        ULONGLONG tick = GetTickCount64();
        EnterCriticalSection(&output.lock);
        for (DWORD i = 0; i < got; ++i) {
            char c = buffer[i];
            if (c == '\n') {
                // Text-mode output ends lines in CR LF; compare without line ends.
                if (!output.partial.empty() && output.partial.back() == '\r')
                    output.partial.pop_back();
                output.lines.push_back({output.partial, tick});
                output.partial.clear();
            } else {
                output.partial += c;
            }
        }
        LeaveCriticalSection(&output.lock);
        SetEvent(output.arrived);
    }
    EnterCriticalSection(&output.lock);
    if (!output.partial.empty()) {
        output.lines.push_back({output.partial, GetTickCount64()});
        output.partial.clear();
    }
    output.closed = true;
    LeaveCriticalSection(&output.lock);
    SetEvent(output.arrived);
    return 0;
}

enum LineResult { LINE_OK, LINE_TIMEOUT, LINE_CLOSED };

// Next engine line, waiting until the tick count `deadline` at most; `tick`
// tells when the line arrived.
LineResult next_line(ULONGLONG deadline, std::string& line, ULONGLONG* tick = nullptr) {
    for (;;) {
        EnterCriticalSection(&output.lock);
        if (next_unread < output.lines.size()) {
            const EngineLine& got = output.lines[next_unread++];
            line = got.text;
            if (tick) *tick = got.tick;
            note(got.tick, "<", line);
            LeaveCriticalSection(&output.lock);
            return LINE_OK;
        }
        bool closed = output.closed;
        LeaveCriticalSection(&output.lock);
        if (closed) return LINE_CLOSED;
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) return LINE_TIMEOUT;
        WaitForSingleObject(output.arrived, (DWORD)(deadline - now));
    }
}

// ---------------------------------------------------------------- engine input

HANDLE engine_input = nullptr;  // our write end of the engine's standard input

// Sends the bytes in one WriteFile, as one write of the interface.
bool send_raw(const std::string& bytes) {
    std::string shown = bytes;
    for (size_t i = shown.find('\n'); i != std::string::npos; i = shown.find('\n', i + 2))
        shown.replace(i, 1, "\\n");
    note(GetTickCount64(), ">", shown);
    DWORD written = 0;
    return WriteFile(engine_input, bytes.data(), (DWORD)bytes.size(), &written, nullptr) &&
           written == bytes.size();
}

bool send_line(const char* text) { return send_raw(std::string(text) + "\n"); }

// ---------------------------------------------------------------- line forms

bool starts_with(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool is_move_text(const std::string& m) {
    if (m.size() != 4 && m.size() != 5) return false;
    if (m[0] < 'a' || m[0] > 'h' || m[1] < '1' || m[1] > '8') return false;
    if (m[2] < 'a' || m[2] > 'h' || m[3] < '1' || m[3] > '8') return false;
    return m.size() == 4 || std::strchr("nbrq", m[4]) != nullptr;
}

// "bestmove MOVE " (the blank before the line end belongs to the line).
bool parse_bestmove(const std::string& line, std::string& move) {
    if (!starts_with(line, "bestmove ") || line.size() < 10 || line.back() != ' ') return false;
    move = line.substr(9, line.size() - 10);
    return is_move_text(move);
}

size_t skip_digits(const std::string& s, size_t i) {
    size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > from ? i : std::string::npos;
}

// "info depth N score cp X pv MOVES" or "... score mate X pv MOVES"; gives MOVES.
bool parse_pv_line(const std::string& line, std::string& moves) {
    if (!starts_with(line, "info depth ")) return false;
    size_t i = skip_digits(line, 11);
    if (i == std::string::npos) return false;
    std::string rest = line.substr(i);
    if (starts_with(rest, " score cp ")) i += 10;
    else if (starts_with(rest, " score mate ")) i += 12;
    else return false;
    if (i < line.size() && line[i] == '-') ++i;
    i = skip_digits(line, i);
    if (i == std::string::npos || line.compare(i, 4, " pv ") != 0) return false;
    moves = line.substr(i + 4);
    return !moves.empty();
}

// ---------------------------------------------------------------- steps

int passed = 0;
int failed = 0;

void begin_step() { transcript.clear(); }

bool step_result(bool ok, const char* name, const std::string& detail) {
    if (ok) {
        ++passed;
        std::printf("ok   %s%s%s\n", name, detail.empty() ? "" : ": ", detail.c_str());
    } else {
        ++failed;
        std::printf("FAIL %s: %s\n", name, detail.c_str());
        size_t from = transcript.size() > 40 ? transcript.size() - 40 : 0;
        if (from > 0) std::printf("     ... %u earlier lines\n", (unsigned)from);
        for (size_t i = from; i < transcript.size(); ++i)
            std::printf("     %s\n", transcript[i].c_str());
    }
    std::fflush(stdout);
    return ok;
}

std::string why_no_line(LineResult r, const char* waiting_for, unsigned timeout_ms) {
    char text[160];
    if (r == LINE_CLOSED)
        std::snprintf(text, sizeof text, "engine output ended while waiting for %s", waiting_for);
    else std::snprintf(text, sizeof text, "no %s within %u ms", waiting_for, timeout_ms);
    return text;
}

std::string with_number(const char* format, unsigned n) {
    char text[160];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// Waits for a line equal to `wanted`; a bestmove line before it fails the wait.
bool expect_line(const char* name, const char* wanted, unsigned timeout_ms, bool other_lines_fail,
                 ULONGLONG* arrived = nullptr) {
    ULONGLONG deadline = GetTickCount64() + timeout_ms;
    std::string line;
    for (;;) {
        LineResult r = next_line(deadline, line, arrived);
        if (r != LINE_OK) return step_result(false, name, why_no_line(r, wanted, timeout_ms));
        if (line == wanted) return step_result(true, name, "");
        if (starts_with(line, "bestmove"))
            return step_result(false, name, "\"" + line + "\" came before \"" + wanted + "\"");
        if (other_lines_fail)
            return step_result(false, name,
                               "unexpected line \"" + line + "\" before \"" + wanted + "\"");
    }
}

// Reads the search's lines until `until`, and passes once an "info" line has
// arrived at `late_from` or later, waiting up to `deadline` for one. A search
// whose read waits for input stops at its first poll, a few milliseconds in,
// and sends nothing more until the next line comes.
bool expect_search_output(const char* name, ULONGLONG reference, unsigned late_ms,
                          unsigned until_ms, unsigned timeout_ms) {
    ULONGLONG late_from = reference + late_ms, until = reference + until_ms,
              deadline = reference + timeout_ms;
    unsigned late = 0;
    std::string line;
    ULONGLONG tick = 0;
    for (;;) {
        if (late > 0 && GetTickCount64() >= until) break;
        LineResult r = next_line(late > 0 ? until : deadline, line, &tick);
        if (r == LINE_TIMEOUT) {
            if (late == 0)
                return step_result(false, name,
                                   with_number("no search output from %u ms on", late_ms) +
                                       with_number(" within %u ms", timeout_ms));
            continue;
        }
        if (r == LINE_CLOSED)
            return step_result(false, name, "engine output ended during the search");
        if (starts_with(line, "bestmove"))
            return step_result(false, name, "the search ended: \"" + line + "\"");
        if (starts_with(line, "info") && tick >= late_from) ++late;
    }
    return step_result(
        true, name, with_number("info lines from %u ms on: ", late_ms) + with_number("%u", late));
}

// Waits for the bestmove line that ends a search; the line before it must be
// the best-move PV line of the same move.
bool expect_search_end(const char* name, unsigned timeout_ms, ULONGLONG since) {
    ULONGLONG deadline = GetTickCount64() + timeout_ms;
    std::string line, previous;
    for (;;) {
        LineResult r = next_line(deadline, line);
        if (r != LINE_OK)
            return step_result(false, name, why_no_line(r, "bestmove line", timeout_ms));
        if (starts_with(line, "bestmove")) break;
        previous = line;
    }
    unsigned took = (unsigned)(GetTickCount64() - since);
    std::string move, pv;
    if (!parse_bestmove(line, move))
        return step_result(false, name, "malformed bestmove line \"" + line + "\"");
    if (move == "a1a1")
        return step_result(false, name, "the empty move was reported after a search");
    if (!parse_pv_line(previous, pv))
        return step_result(false, name,
                           "line before bestmove is not a PV line: \"" + previous + "\"");
    if (pv != move)
        return step_result(false, name,
                           "PV line shows \"" + pv + "\" but bestmove is \"" + move + "\"");
    return step_result(true, name, "bestmove " + move + with_number(" after %u ms", took));
}

// ---------------------------------------------------------------- scratch folder

std::string scratch_dir;

bool make_scratch_dir() {
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[MAX_PATH + 64];
        std::snprintf(name, sizeof name, "%svok-pipe-%lu-%lu-%d", temp,
                      (unsigned long)GetCurrentProcessId(), (unsigned long)GetTickCount(), attempt);
        if (CreateDirectoryA(name, nullptr)) {
            scratch_dir = name;
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

// Removes the files the engine left (report.txt, magics.txt) and the folder.
void remove_scratch_dir() {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((scratch_dir + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((scratch_dir + "\\" + found.cFileName).c_str());
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(scratch_dir.c_str());
}

std::string full_path(const char* path) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    return (n == 0 || n >= MAX_PATH) ? std::string(path) : std::string(full);
}

std::string last_error_text(const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "%s failed (error %lu)", what, (unsigned long)GetLastError());
    return text;
}

// ---------------------------------------------------------------- the engine

PROCESS_INFORMATION engine = {};

bool start_engine(const std::string& exe, std::string& why) {
    SECURITY_ATTRIBUTES inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_input = nullptr, child_output = nullptr;
    if (!CreatePipe(&child_input, &engine_input, &inheritable, 0)) {
        why = last_error_text("CreatePipe (input)");
        return false;
    }
    if (!CreatePipe(&output.pipe, &child_output, &inheritable, 0)) {
        why = last_error_text("CreatePipe (output)");
        return false;
    }
    // Our own ends stay in this process, or the pipes would never report their end.
    SetHandleInformation(engine_input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output.pipe, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    startup.hStdError = child_output;
    std::string command_line = "\"" + exe + "\"";
    std::vector<char> command(command_line.begin(), command_line.end());
    command.push_back('\0');
    // No console for the child, as when a GUI starts it.
    BOOL started =
        CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                       nullptr, scratch_dir.c_str(), &startup, &engine);
    if (!started) why = last_error_text("CreateProcess");
    CloseHandle(child_input);
    CloseHandle(child_output);
    return started != 0;
}

// ---------------------------------------------------------------- the script

// After a failed step, brings the engine back to idle (any search stopped, its
// output drained) so that the next steps show their own faults.
void settle_after_failure(int failed_before) {
    if (failed == failed_before) return;
    if (!send_line("stop") || !send_line("isready")) return;
    ULONGLONG deadline = GetTickCount64() + 10000;
    std::string line;
    while (next_line(deadline, line) == LINE_OK && line != "readyok") {
    }
}

void run_script() {
    // Handshake; a start without "magics.txt" prints the magic arrays first.
    begin_step();
    {
        const char* name = "uci -> uciok";
        const unsigned timeout = 180000;
        ULONGLONG deadline = GetTickCount64() + timeout;
        std::string id_line, line;
        if (!send_line("uci")) {
            step_result(false, name, "write failed");
        } else {
            for (;;) {
                LineResult r = next_line(deadline, line);
                if (r != LINE_OK) {
                    step_result(false, name, why_no_line(r, "\"uciok\"", timeout));
                    break;
                }
                if (starts_with(line, "id name ")) id_line = line;
                if (line == "uciok") {
                    unsigned took = (unsigned)(GetTickCount64() - start_tick);
                    step_result(!id_line.empty(), name,
                                id_line.empty()
                                    ? "no \"id name\" line before uciok"
                                    : id_line + with_number(", %u ms after the start", took));
                    break;
                }
            }
        }
    }

    begin_step();
    {
        const char* name = "isready -> readyok";
        if (send_line("isready")) expect_line(name, "readyok", 10000, false);
        else step_result(false, name, "write failed");
    }

    // "go infinite", then a pause without input: the search must go on, which
    // needs the pipe test to answer 0 while the pipe is empty.
    begin_step();
    {
        const char* name = "go infinite: the search runs while the pipe is empty";
        ULONGLONG since = GetTickCount64();
        if (send_line("go infinite")) expect_search_output(name, since, 1000, 1500, 30000);
        else step_result(false, name, "write failed");
    }

    begin_step();
    ULONGLONG ready_tick = 0;
    bool ready = false;
    {
        const char* name = "isready during the search -> readyok before any bestmove";
        if (send_line("isready")) ready = expect_line(name, "readyok", 10000, false, &ready_tick);
        else step_result(false, name, "write failed");
    }

    begin_step();
    {
        const char* name = "the search goes on after readyok";
        if (ready) expect_search_output(name, ready_tick, 500, 500, 30000);
        else step_result(false, name, "no readyok to start from");
    }

    int failed_before_stop = failed;
    begin_step();
    {
        const char* name = "stop -> PV line and bestmove";
        ULONGLONG since = GetTickCount64();
        if (send_line("stop")) expect_search_end(name, 10000, since);
        else step_result(false, name, "write failed");
    }

    // After "stop" the search unwinds without printing anything more.
    begin_step();
    {
        const char* name = "nothing more after the stop";
        if (send_line("isready")) expect_line(name, "readyok", 10000, true);
        else step_result(false, name, "write failed");
    }
    settle_after_failure(failed_before_stop);

    int failed_before_timed = failed;
    begin_step();
    {
        const char* name = "go wtime 3000 btime 3000 ends by itself";
        ULONGLONG since = GetTickCount64();
        if (send_line("go wtime 3000 btime 3000")) expect_search_end(name, 30000, since);
        else step_result(false, name, "write failed");
    }
    settle_after_failure(failed_before_timed);

    // Two lines in one write: the engine's read takes both into the runtime's
    // buffer, so the pipe is empty when the second is due; only the test of the
    // buffered bytes brings it up.
    begin_step();
    {
        const char* name = "two lines in one write -> both answered";
        if (!send_raw("isready\nisready\n")) {
            step_result(false, name, "write failed");
        } else {
            ULONGLONG deadline = GetTickCount64() + 10000;
            unsigned answers = 0;
            std::string line, bad;
            while (answers < 2) {
                LineResult r = next_line(deadline, line);
                if (r != LINE_OK) {
                    bad =
                        why_no_line(r, answers == 0 ? "\"readyok\"" : "second \"readyok\"", 10000);
                    break;
                }
                if (line != "readyok") {
                    bad = "unexpected line \"" + line + "\"";
                    break;
                }
                ++answers;
            }
            step_result(bad.empty(), name, bad);
        }
    }

    // Binary input: a 0x1A byte is a character like any other, and a CR before
    // the LF is dropped.
    begin_step();
    {
        const char* name = "a 0x1A byte and a CR LF line end -> readyok";
        if (send_raw("ab\x1a"
                     "cd\nisready\r\n"))
            expect_line(name, "readyok", 10000, true);
        else step_result(false, name, "write failed");
    }

    // Half a line during a search waits for its rest without holding the search.
    int failed_before_split = failed;
    begin_step();
    {
        const char* name = "half a line during a timed search -> it still ends by itself";
        ULONGLONG since = GetTickCount64();
        if (send_line("go wtime 2000 btime 2000") && send_raw("isre"))
            expect_search_end(name, 30000, since);
        else step_result(false, name, "write failed");
    }
    begin_step();
    {
        const char* name = "the rest of the line -> readyok";
        if (send_raw("ady\n")) expect_line(name, "readyok", 10000, true);
        else step_result(false, name, "write failed");
    }
    settle_after_failure(failed_before_split);

    // An idle engine sleeps in a blocking read, and wakes for its next line.
    begin_step();
    {
        const char* name = "idle for 1000 ms -> readyok";
        Sleep(1000);
        if (send_line("isready")) expect_line(name, "readyok", 10000, true);
        else step_result(false, name, "write failed");
    }

    // End of input during a timed search: the search answers on its clock, then
    // the engine ends.
    begin_step();
    {
        const char* name = "end of input during a timed search -> bestmove";
        ULONGLONG since = GetTickCount64();
        bool sent = send_line("go wtime 2000 btime 2000");
        CloseHandle(engine_input);
        engine_input = nullptr;
        if (sent) expect_search_end(name, 30000, since);
        else step_result(false, name, "write failed");
    }
    begin_step();
    {
        const char* name = "then the engine ends with exit code 0";
        DWORD waited = WaitForSingleObject(engine.hProcess, 10000);
        DWORD code = 0;
        GetExitCodeProcess(engine.hProcess, &code);
        std::string bad;
        if (waited != WAIT_OBJECT_0) bad = "still running 10000 ms after the end of its input";
        else if (code != 0) bad = with_number("exit code %u", (unsigned)code);
        step_result(bad.empty(), name, bad);
    }
}

// For scripts/idle-cpu: the engine waits behind a real Windows pipe for `ms`
// milliseconds while the script reads its processor time from outside (wine's
// GetProcessTimes does not count another process's time). The line "idle in
// NAME" names the engine's working folder.
void run_idle(unsigned ms) {
    begin_step();
    const char* name = "uci, isready -> readyok";
    if (!send_line("uci") || !send_line("isready")) {
        step_result(false, name, "write failed");
        return;
    }
    if (!expect_line(name, "readyok", 180000, false)) return;
    std::printf("idle in %s\n", scratch_dir.c_str() + scratch_dir.find_last_of('\\') + 1);
    std::fflush(stdout);
    Sleep(ms);
    begin_step();
    if (send_line("isready"))
        expect_line("isready after the pause -> readyok", "readyok", 10000, true);
    if (send_line("quit")) WaitForSingleObject(engine.hProcess, 10000);
}

}  // namespace

int main(int argc, char** argv) {
    unsigned idle_ms = 0;
    if (argc > 2 && std::strcmp(argv[1], "--idle") == 0) {
        idle_ms = (unsigned)std::strtoul(argv[2], nullptr, 10);
        argc -= 2;
        argv += 2;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s [--idle MS] ENGINE.exe [magics.txt]\n",
                     argc > 0 ? argv[0] : "vok-pipe-driver");
        return 2;
    }
    start_tick = GetTickCount64();
    std::string exe = full_path(argv[1]);
    InitializeCriticalSection(&output.lock);
    output.arrived = CreateEventA(nullptr, FALSE, FALSE, nullptr);

    begin_step();
    if (!make_scratch_dir()) {
        step_result(false, "scratch folder", last_error_text("CreateDirectory"));
        std::printf("%d passed, %d failed\n", passed, failed);
        return 1;
    }
    if (argc == 3 &&
        !CopyFileA(full_path(argv[2]).c_str(), (scratch_dir + "\\magics.txt").c_str(), FALSE)) {
        step_result(false, "copy magics.txt", last_error_text("CopyFile"));
        remove_scratch_dir();
        std::printf("%d passed, %d failed\n", passed, failed);
        return 1;
    }

    std::string why;
    bool started = start_engine(exe, why);
    if (!step_result(started, "start the engine through pipes", started ? exe : why)) {
        remove_scratch_dir();
        std::printf("%d passed, %d failed\n", passed, failed);
        return 1;
    }
    HANDLE reader = CreateThread(nullptr, 0, reader_thread, nullptr, 0, nullptr);
    if (reader && idle_ms) run_idle(idle_ms);
    else if (reader) run_script();
    else step_result(false, "read the engine's output", last_error_text("CreateThread"));

    // Never leave a hung engine behind; it is our own child.
    if (WaitForSingleObject(engine.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(engine.hProcess, 1);
        WaitForSingleObject(engine.hProcess, 5000);
    }
    if (engine_input) CloseHandle(engine_input);
    if (reader) {
        // The engine has ended, so its output pipe reports its end to the reader.
        if (WaitForSingleObject(reader, 5000) != WAIT_OBJECT_0) CancelIoEx(output.pipe, nullptr);
        CloseHandle(reader);
    }
    CloseHandle(engine.hThread);
    CloseHandle(engine.hProcess);

    if (failed == 0) remove_scratch_dir();
    else std::printf("engine folder kept: %s\n", scratch_dir.c_str());
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}
