#!/usr/bin/env python3
"""Plays the case files of tests/e2e/cases against one built Vok program.

usage: driver.py --target NAME --program NAME=PATH [--program NAME=PATH ...]
                 [--cases DIR] [--only REGEX] [--jobs N] [--keep]

Every case runs in a fresh scratch working directory, talking to the program
over pipes. Programs whose path ends in ".exe" run under wine, through
scripts/wine. The format of the case files is described in tests/e2e/README.md.
"""
import argparse
import os
import queue
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "scripts"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from uci_process import WINE, kill_processes_in  # noqa: E402

TAGS = {"lin64": "0.1 lin64 QZ", "w64": "0.1 w64 QZ", "w32": "0.1 w32 QZ"}
MAGICS = "magics.txt"
MAGICS_SIZE = 4722688
DEFAULT_TIMEOUT = float(os.environ.get("VOK_E2E_TIMEOUT", 60))
WINE_TIMEOUT = 3 * DEFAULT_TIMEOUT


class CaseFailure(Exception):
    pass


# ---------------------------------------------------------------- programs

class Program:
    def __init__(self, name, path):
        self.name = name
        self.path = os.path.abspath(path)
        self.wine = self.path.endswith(".exe")
        self.tag = TAGS.get(name, "")
        self.timeout = WINE_TIMEOUT if self.wine else DEFAULT_TIMEOUT
        self.magics = None  # path of the "magics.txt" this program writes
        self.magics_error = None
        self.lock = threading.Lock()

    def command(self):
        return [WINE, self.path] if self.wine else [self.path]

    def cached_magics(self, workdir):
        """Builds, once per run, the "magics.txt" that a start without one writes."""
        with self.lock:
            if self.magics is None and self.magics_error is None:
                folder = os.path.join(workdir, "magics-" + self.name)
                os.makedirs(folder, exist_ok=True)
                try:
                    if not os.path.exists(self.path):
                        raise CaseFailure("program %s is missing (scripts/build builds it)" % self.path)
                    subprocess.run(self.command(), cwd=folder, input=b"quit\n",
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   timeout=self.timeout * 3)
                    path = os.path.join(folder, MAGICS)
                    size = os.path.getsize(path) if os.path.exists(path) else -1
                    if size != MAGICS_SIZE:
                        raise CaseFailure("%s wrote a %s of %d bytes" % (self.name, MAGICS, size))
                    self.magics = path
                except (CaseFailure, OSError, subprocess.SubprocessError) as e:
                    self.magics_error = str(e)
            if self.magics_error:
                raise CaseFailure("no %s from %s: %s" % (MAGICS, self.name, self.magics_error))
            return self.magics


# ---------------------------------------------------------------- case text

ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n in ESCAPES:
                out.append(ESCAPES[n])
                i += 2
                continue
            if n == "x" and re.match(r"[0-9a-fA-F]{2}", text[i + 2:i + 4]):
                out.append(chr(int(text[i + 2:i + 4], 16)))
                i += 4
                continue
        out.append(c)
        i += 1
    return "".join(out)


def expand(text, program):
    """Placeholders of literal texts: {TAG}, {SELF} and {REP:N:TEXT}."""
    text = text.replace("{TAG}", program.tag).replace("{SELF}", program.name)
    return re.sub(r"\{REP:(\d+):([^}]*)\}", lambda m: m.group(2) * int(m.group(1)), text)


def literal(text, program):
    return unescape(expand(text, program))


def pattern(text, program):
    return re.compile(text.replace("{TAG}", re.escape(program.tag)))


def parse_case(path):
    steps = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            m = re.match(r"(<\*|<~|<!|<\?|<|>-|>|~|![a-z-]+)(?: (.*))?$", line)
            if not m:
                raise CaseFailure("%s:%d: cannot read %r" % (path, number, line))
            steps.append((number, m.group(1), m.group(2) if m.group(2) is not None else ""))
    return steps


# ---------------------------------------------------------------- running

class Session:
    """One start of the program in the case's directory."""

    def __init__(self, program, cwd, log, closed=()):
        self.program = program
        self.log = log
        self.cwd = cwd
        self.stderr = open(os.path.join(cwd, ".stderr"), "wb")
        # A closed standard descriptor is closed in the child just before it starts.
        streams = [subprocess.PIPE, subprocess.PIPE, self.stderr]
        for fd in closed:
            streams[fd] = None
        self.proc = subprocess.Popen(program.command(), cwd=cwd,
                                     stdin=streams[0], stdout=streams[1], stderr=streams[2],
                                     preexec_fn=(lambda: [os.close(fd) for fd in closed])
                                     if closed else None)
        self.lines = queue.Queue()
        self.seen = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        pending = b""
        while self.proc.stdout is not None:
            chunk = self.proc.stdout.read1(65536)
            if not chunk:
                break
            pending += chunk
            *done, pending = pending.split(b"\n")
            for raw in done:
                self.lines.put(raw.rstrip(b"\r").decode("latin-1"))
        if pending:
            self.lines.put(pending.rstrip(b"\r").decode("latin-1"))
        self.lines.put(None)

    def send(self, text):
        self.log.append("> " + text.rstrip("\n")[:200])
        if self.proc.stdin is None:
            raise CaseFailure("the program's standard input is closed")
        try:
            self.proc.stdin.write(text.encode("latin-1"))
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            raise CaseFailure("cannot write to the program (did it end?)")

    def close_input(self):
        try:
            if self.proc.stdin is not None:
                self.proc.stdin.close()
        except OSError:
            pass

    def next_line(self, deadline):
        """The next output line; None at end of output."""
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise CaseFailure("timed out waiting for output")
        try:
            line = self.lines.get(timeout=remaining)
        except queue.Empty:
            raise CaseFailure("timed out waiting for output")
        if line is None:
            self.lines.put(None)  # keep answering end of output
        else:
            self.seen.append(line)
        return line

    def wait(self, deadline):
        try:
            return self.proc.wait(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            raise CaseFailure("the program did not end in time")

    def kill(self):
        if self.proc.poll() is None:
            # End of input ends the engine; give it the chance first.
            self.close_input()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.program.wine:
            # Under wine the program is not the child that was started.
            kill_processes_in(self.cwd)
        self.stderr.close()


class Case:
    def __init__(self, path, program, programs, workdir, keep):
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        self.program = program
        self.programs = programs
        self.workdir = workdir
        self.keep = keep
        self.log = []
        self.session = None
        self.last_session = None
        self.forbidden = []
        self.timeout = program.timeout
        self.closed = ()  # standard descriptors the next start has closed

    def file(self, name):
        path = os.path.normpath(os.path.join(self.cwd, name))
        if os.path.dirname(path) != self.cwd:
            raise CaseFailure("files are named inside the working directory: %r" % name)
        return path

    def peer(self, name):
        if name not in self.programs:
            raise CaseFailure("no program %r was given to the driver" % name)
        return self.programs[name]

    def expect_ok(self, line):
        for rx in self.forbidden:
            if line is not None and rx.fullmatch(line):
                raise CaseFailure("forbidden line %r (%s)" % (line, rx.pattern))

    def need_session(self):
        if self.session is None:
            self.session = Session(self.program, self.cwd, self.log, self.closed)
            self.closed = ()
        return self.session

    def deadline(self):
        return time.monotonic() + self.timeout

    def run(self):
        steps = parse_case(self.path)
        only = [s for s in steps if s[1] == "!only"]
        if only and self.program.name not in only[0][2].split():
            return "skip"
        self.cwd = tempfile.mkdtemp(prefix="case-%s-" % self.name, dir=self.workdir)
        source = self.program
        for _, op, arg in steps:
            if op == "!fresh":
                source = None
            elif op == "!magics-from":
                source = self.peer(arg)
        if source is not None:
            shutil.copy(source.cached_magics(self.workdir), self.file(MAGICS))
        try:
            for number, op, arg in steps:
                try:
                    self.step(op, arg)
                except CaseFailure as e:
                    raise CaseFailure("line %d (%s %s): %s" % (number, op, arg[:80], e))
            if self.session is not None:
                raise CaseFailure("the case ended with the program still running (end it with !exit)")
        finally:
            if self.session is not None:
                self.session.kill()
        if not self.keep:
            shutil.rmtree(self.cwd, ignore_errors=True)
        return "ok"

    def step(self, op, arg):
        p = self.program
        if op in ("!fresh", "!magics-from", "!only"):
            return
        if op == "!timeout":
            self.timeout = float(arg) * (3 if p.wine else 1)
            return
        if op == ">":
            self.need_session().send(literal(arg, p) + "\n")
        elif op == ">-":
            self.need_session().send(literal(arg, p))
        elif op == "~":
            time.sleep(int(arg) / 1000.0)
        elif op == "<":
            want = literal(arg, p)
            got = self.need_session().next_line(self.deadline())
            if got != want:
                raise CaseFailure("expected %r, got %r" % (want, got))
            self.forbidden = []
        elif op == "<?":
            rx = pattern(arg, p)
            got = self.need_session().next_line(self.deadline())
            if got is None or not rx.fullmatch(got):
                raise CaseFailure("expected a line matching %r, got %r" % (rx.pattern, got))
            self.forbidden = []
        elif op == "<*":
            count, _, text = arg.partition(" ")
            rx = pattern(text, p)
            s = self.need_session()
            for i in range(int(count)):
                got = s.next_line(self.deadline())
                if got is None or not rx.fullmatch(got):
                    raise CaseFailure("line %d of %s: expected a match of %r, got %r"
                                      % (i + 1, count, rx.pattern, got))
            self.forbidden = []
        elif op == "<~":
            rx = pattern(arg, p)
            s = self.need_session()
            deadline = self.deadline()
            while True:
                got = s.next_line(deadline)
                if got is None:
                    raise CaseFailure("output ended before a line matching %r" % rx.pattern)
                if rx.fullmatch(got):
                    break
                self.expect_ok(got)
            self.forbidden = []
        elif op == "<!":
            self.forbidden.append(pattern(arg, p))
        elif op == "!closed":
            self.closed = tuple(int(fd) for fd in arg.split())
            self.need_session()
        elif op == "!eof":
            self.need_session().close_input()
        elif op == "!exit":
            s = self.need_session()
            deadline = self.deadline()
            while True:
                got = s.next_line(deadline)
                if got is None:
                    break
                self.expect_ok(got)
            status = s.wait(deadline)
            s.kill()
            self.session = None
            self.last_session = s
            self.forbidden = []
            if status != int(arg):
                raise CaseFailure("exit status %d, expected %s" % (status, arg))
        elif op == "!file":
            name, _, text = arg.partition(" ")
            want = literal(text, p).encode("latin-1")
            got = self.read_file(name)
            if got != want:
                raise CaseFailure("%s holds %r, expected %r" % (name, got[:300], want[:300]))
        elif op == "!filesize":
            name, _, size = arg.partition(" ")
            got = len(self.read_file(name))
            if got != int(size):
                raise CaseFailure("%s has %d bytes, expected %s" % (name, got, size))
        elif op == "!same-magics":
            name, _, program = arg.partition(" ")
            other = self.peer(expand(program, p)).cached_magics(self.workdir)
            with open(other, "rb") as f:
                want = f.read()
            if self.read_file(name) != want:
                raise CaseFailure("%s differs from the %s that %s writes" % (name, MAGICS, program))
        elif op == "!no-file":
            if os.path.isfile(self.file(arg)):
                raise CaseFailure("%s exists" % arg)
        elif op == "!mkdir":
            os.makedirs(self.file(arg), exist_ok=True)
        elif op == "!mkfifo":
            if os.path.lexists(self.file(arg)):
                os.remove(self.file(arg))
            os.mkfifo(self.file(arg))
        elif op == "!resident-at-most":
            s = self.need_session()
            if p.wine:
                raise CaseFailure("!resident-at-most reads /proc: native programs only")
            with open("/proc/%d/status" % s.proc.pid) as f:
                kb = [int(l.split()[1]) for l in f if l.startswith("VmRSS:")][0]
            if kb > float(arg) * 1024:
                raise CaseFailure("resident memory %.1f MB, more than %s MB" % (kb / 1024.0, arg))
        elif op == "!is-fifo":
            if not stat.S_ISFIFO(os.lstat(self.file(arg)).st_mode):
                raise CaseFailure("%s is no longer a FIFO" % arg)
        elif op == "!put":
            name, _, text = arg.partition(" ")
            with open(self.file(name), "wb") as f:
                f.write(literal(text, p).encode("latin-1"))
        elif op == "!truncate":
            name, _, count = arg.partition(" ")
            data = self.read_file(name)
            self.write_file(name, data[:len(data) - int(count)])
        elif op == "!corrupt":
            name, _, offset = arg.partition(" ")
            data = bytearray(self.read_file(name))
            at = int(offset)
            data[at] = ord("1") if data[at] == ord("0") else ord("0")
            self.write_file(name, bytes(data))
        elif op == "!reformat":
            name, _, how = arg.partition(" ")
            data = self.read_file(name)
            if how == "lower":
                data = data.lower()
            elif how == "lines":
                data = b"".join(data[i:i + 16] + b"\n" for i in range(0, len(data), 16))
            else:
                raise CaseFailure("unknown reformat %r" % how)
            self.write_file(name, data)
        else:
            raise CaseFailure("unknown step %r" % op)

    def read_file(self, name):
        try:
            with open(self.file(name), "rb") as f:
                return f.read()
        except OSError as e:
            raise CaseFailure("cannot read %s: %s" % (name, e))

    def write_file(self, name, data):
        with open(self.file(name), "wb") as f:
            f.write(data)

    def report(self):
        out = []
        if self.log:
            out.append("    sent: " + " | ".join(self.log[-12:]))
        s = self.session or self.last_session
        if s is not None:
            out.append("    last output lines:")
            out.extend("      " + repr(l) for l in s.seen[-25:])
        return "\n".join(out)


def run_case(path, program, programs, workdir, keep):
    case = Case(path, program, programs, workdir, keep)
    started = time.monotonic()
    try:
        result = case.run()
        detail = ""
    except CaseFailure as e:
        result = "FAIL"
        detail = "    %s\n%s" % (e, case.report())
    except Exception:
        result = "FAIL"
        detail = traceback.format_exc()
    return case.name, result, time.monotonic() - started, detail


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--target", required=True, help="name of the program under test")
    ap.add_argument("--program", action="append", default=[], metavar="NAME=PATH")
    ap.add_argument("--cases", default=os.path.join(HERE, "cases"))
    ap.add_argument("--only", help="run the cases whose name matches this regex")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--keep", action="store_true", help="keep the scratch directories")
    args = ap.parse_args()

    programs = {}
    for item in args.program:
        name, _, path = item.partition("=")
        programs[name] = Program(name, path)
    if args.target not in programs:
        sys.exit("--target %s has no --program" % args.target)
    program = programs[args.target]
    if not os.path.exists(program.path):
        print("program %s is missing (scripts/build builds it)" % program.path)
        print("0 passed, 1 failed")
        return 1
    cases = sorted(os.path.join(args.cases, f) for f in os.listdir(args.cases) if f.endswith(".case"))
    if args.only:
        cases = [c for c in cases if re.search(args.only, os.path.basename(c))]
    workdir = tempfile.mkdtemp(prefix="vok-e2e-%s-" % args.target)
    print("e2e %s: %s, %d cases, scratch %s" % (args.target, program.path, len(cases), workdir), flush=True)
    passed = failed = skipped = 0
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(run_case, c, program, programs, workdir, args.keep) for c in cases]
        for future in futures:
            name, result, seconds, detail = future.result()
            if result == "skip":
                skipped += 1
                continue
            print("%-4s %-40s %6.1f s" % (result, name, seconds), flush=True)
            if detail:
                print(detail, flush=True)
            if result == "ok":
                passed += 1
            else:
                failed += 1
    if not args.keep and failed == 0:
        shutil.rmtree(workdir, ignore_errors=True)
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
