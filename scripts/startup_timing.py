"""Time from starting a UCI engine to its "uciok", shared by scripts/startup-time
and scripts/bench. ".exe" programs run under wine (whose own start-up is then
part of the figure)."""
import os, shutil, tempfile, time

from uci_process import ROOT, EngineError, UciProcess

UCIOK_TIMEOUT = 120  # seconds; an engine that never answers is killed, not waited for


class StartupError(Exception):
    pass


def start_to_uciok(program, folder):
    """Milliseconds from starting PROGRAM in FOLDER to its "uciok" line."""
    t0 = time.monotonic()
    engine = UciProcess(program, folder)
    try:
        engine.send("uci")
        engine.until(lambda line: line.strip() == "uciok", UCIOK_TIMEOUT)
        return (time.monotonic() - t0) * 1000
    except EngineError as e:
        raise StartupError("%s: %s" % (program, e))
    finally:
        engine.close()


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
