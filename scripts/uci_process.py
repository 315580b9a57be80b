"""The scripts' one UCI driver: an engine as a child process in a folder of its
own, a thread that queues its output lines, and the commands that wait for an
answer. Programs whose path ends in ".exe" run under wine (scripts/wine). Used
by scripts/bench, bench-load, match, perft-long, startup-time and the profile
training of scripts/build-pgo."""
import os, queue, shutil, signal, subprocess, threading, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINE = os.path.join(ROOT, "scripts", "wine")


class EngineError(Exception):
    """The engine gave no awaited answer."""


class EngineTimeout(EngineError):
    """No awaited line within the time."""


class EngineEnded(EngineError):
    """The engine's output ended (it exited or crashed)."""


def engine_command(program):
    """The command that runs PROGRAM (a path, or a list of path and arguments)."""
    command = list(program) if isinstance(program, (list, tuple)) else [program]
    return [WINE] + command if command[0].endswith(".exe") else command


def processes_in(folder):
    """Our processes whose working directory is FOLDER. Under wine the program
    is not the child that was started (that one is wine's loader): this finds
    it, since every engine runs in a folder of its own."""
    folder = os.path.realpath(folder)
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if (os.stat("/proc/" + entry).st_uid == os.getuid()
                        and os.readlink("/proc/%s/cwd" % entry) == folder):
                    found.append(int(entry))
            except OSError:
                pass
    return found


def kill_processes_in(folder):
    for pid in processes_in(folder):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def copy_magics(program, folder):
    """Copies the "magics.txt" beside PROGRAM, when there is one, into FOLDER,
    so that the engine started there skips its magic search."""
    magics = os.path.join(os.path.dirname(os.path.abspath(program)), "magics.txt")
    if os.path.exists(magics):
        shutil.copy(magics, folder)


class UciProcess:
    def __init__(self, program, cwd, stderr=subprocess.DEVNULL, name=None):
        command = engine_command(program)
        self.wine = command[0] == WINE
        self.cwd = cwd
        self.name = name or os.path.basename(command[-1] if self.wine else command[0])
        self.proc = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=stderr, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.ended = False
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)

    def send(self, text):
        try:
            self.proc.stdin.write(text + "\n")
            self.proc.stdin.flush()
        except OSError:
            raise EngineEnded("%s no longer reads its input" % self.name)

    def until(self, done, timeout=60):
        """The lines up to and with the first for which done(line) holds;
        timeout None waits for ever."""
        out = []
        deadline = None if timeout is None else time.monotonic() + timeout
        while True:
            if self.ended:
                raise EngineEnded("%s ended (exit status %s)" % (self.name, self.proc.wait()))
            try:
                left = None if deadline is None else max(0.0, deadline - time.monotonic())
                line = self.lines.get(timeout=left)
            except queue.Empty:
                raise EngineTimeout("%s gave no answer within %g s" % (self.name, timeout))
            if line is None:
                self.ended = True
                continue
            out.append(line)
            if done(line):
                return out

    def until_prefix(self, prefix, timeout=60):
        return self.until(lambda line: line.startswith(prefix), timeout)

    def handshake(self, options=(), timeout=60):
        """"uci", the options as setoption lines, then "isready"."""
        self.send("uci")
        self.until(lambda line: line == "uciok", timeout)
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.send("isready")
        self.until(lambda line: line == "readyok", timeout)

    def close(self, timeout=10):
        """Sends "quit" and waits; kills an engine that does not end, and under
        wine whatever of it is left in its folder. Returns the exit status."""
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.close()
                self.proc.wait(timeout=timeout)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        if self.wine:
            kill_processes_in(self.cwd)
        return self.proc.returncode
