"""Time from starting a UCI engine to its "uciok", shared by scripts/startup-time
and scripts/bench. ".exe" programs run under wine (whose own start-up is then
part of the figure)."""
import os, shutil, subprocess, tempfile, threading, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
UCIOK_TIMEOUT = 120  # seconds; an engine that never answers is killed, not waited for


class StartupError(Exception):
    pass


def start_to_uciok(program, folder):
    """Milliseconds from starting PROGRAM in FOLDER to its "uciok" line."""
    cmd = [os.path.join(ROOT, "scripts", "wine"), program] if program.endswith(".exe") else [program]
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, cwd=folder, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    watchdog = threading.Timer(UCIOK_TIMEOUT, p.kill)
    watchdog.start()
    try:
        p.stdin.write(b"uci\n")
        p.stdin.flush()
        for line in p.stdout:
            if line.strip() == b"uciok":
                break
        else:
            raise StartupError("%s ended without uciok" % program)
        ms = (time.monotonic() - t0) * 1000
        p.stdin.write(b"quit\n")
        p.stdin.close()
        p.wait()
        return ms
    finally:
        watchdog.cancel()
        p.stdout.close()
        if p.poll() is None:
            p.kill()
            p.wait()


def startup_runs(program, runs):
    """Start-up times of RUNS pairs of starts: one without "magics.txt" in a
    fresh empty folder, then one that reads the cache it wrote. Returns the
    two lists of milliseconds (without, with the file)."""
    without, with_file = [], []
    for _ in range(runs):
        folder = tempfile.mkdtemp(prefix="vok-startup-")
        try:
            without.append(start_to_uciok(program, folder))  # builds and writes the cache
            if not os.path.exists(os.path.join(folder, "magics.txt")):
                raise StartupError("%s wrote no magics.txt" % program)
            with_file.append(start_to_uciok(program, folder))  # reads it
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return without, with_file
