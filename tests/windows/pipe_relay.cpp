// Runs a Windows build of the engine with a Windows pipe on its standard input
// and copies this program's own input into it, as a GUI's pipe would bring it.
// Under wine a Unix pipe on the engine's input cannot be examined: the engine
// reads one through a helper thread, but older builds that scripts/bench
// measures beside it cannot, and a search of theirs could never be stopped.
// So scripts/bench runs every Windows program through this relay, alike. The
// engine writes to this program's output.
//
// Usage: vok-pipe-relay ENGINE.exe
// Ends with the engine's exit code, after the engine has ended.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ENGINE.exe\n", argc > 0 ? argv[0] : "vok-pipe-relay");
        return 2;
    }
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE engine_read = nullptr, relay_write = nullptr;
    if (!CreatePipe(&engine_read, &relay_write, &inherit, 0)) return 1;
    SetHandleInformation(relay_write, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = engine_read;
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION engine = {};
    std::string command = std::string("\"") + argv[1] + "\"";
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &engine)) {
        std::fprintf(stderr, "vok-pipe-relay: cannot start %s (error %lu)\n", argv[1],
                     (unsigned long)GetLastError());
        return 1;
    }
    CloseHandle(engine_read);

    // Our input is read as it comes; its end closes the engine's input.
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD got = 0, put = 0;
    while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0)
        if (!WriteFile(relay_write, buffer, got, &put, nullptr)) break;
    CloseHandle(relay_write);

    WaitForSingleObject(engine.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(engine.hProcess, &code);
    CloseHandle(engine.hThread);
    CloseHandle(engine.hProcess);
    return (int)code;
}
