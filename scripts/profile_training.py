#!/usr/bin/env python3
"""The training session of the profile-guided builds (scripts/build-pgo): the
instrumented engine, started in a fresh folder so that the magic search runs
too, counts perft and plays a few timed searches. A Windows program runs under
wine.

usage: profile_training.py PROGRAM
"""
import shutil, sys, tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from positions import test_position
from uci_process import EngineError, UciProcess

# Perft makes and takes back moves the searches meet less often (promotions,
# castling, en passant): counts on several positions keep them hot.
PERFT = [("kiwipete", 4), ("position4", 4), ("promotions", 4), ("endgame", 5)]
SEARCHES = ["start", "qgd", "sicilian_black", "kiwipete", "endgame", "back_rank"]
TIMEOUT = 120  # seconds for any one answer


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    work = tempfile.mkdtemp(prefix="vok-training-")
    engine = UciProcess(sys.argv[1], work)
    try:
        engine.send("uci")
        engine.until(lambda line: line == "uciok", TIMEOUT)
        for name, depth in PERFT:
            engine.send("position fen " + test_position(name).fen)
            engine.send("perft %d" % depth)
            engine.until_prefix(" Totally", TIMEOUT)
        engine.send("setoption name Hash value 16")
        for name in SEARCHES:
            engine.send("position fen " + test_position(name).fen)
            engine.send("go wtime 15000 btime 15000")
            engine.until_prefix("bestmove", TIMEOUT)
    except EngineError as e:
        sys.exit("profile training: %s" % e)
    finally:
        engine.close(timeout=TIMEOUT)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
