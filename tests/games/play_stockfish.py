#!/usr/bin/env python3
"""Plays a few short games of Vok against a weakened Stockfish.

usage: play_stockfish.py --engine PATH [--stockfish PATH] [--games N]
                         [--time MS] [--inc MS] [--max-plies N]

Every move Vok plays is checked against the legal moves that a second
Stockfish (the referee) lists with "go perft 1". A game fails on an illegal
move, a missing "bestmove", a crash, or Vok's clock running out. Games end on
mate, stalemate, threefold repetition, the fifty-move rule or the ply cap
(scored as a draw). Exit status 0 when every game was played cleanly, 77 when
Stockfish is missing (ctest counts that as skipped).
"""
import argparse
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time


class Failure(Exception):
    pass


class Engine:
    def __init__(self, name, command, cwd):
        self.name = name
        self.proc = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)

    def send(self, text):
        try:
            self.proc.stdin.write(text + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            raise Failure("%s: cannot write (exit status %s)" % (self.name, self.proc.poll()))

    def read_until(self, test, timeout):
        """Lines up to and including the first one for which test() is true."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("%s: no answer within %.1f s (last lines %r)" % (self.name, timeout, seen[-3:]))
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                self.lines.put(None)
                raise Failure("%s: output ended, exit status %s (last lines %r)"
                              % (self.name, self.proc.wait(), seen[-3:]))
            seen.append(line)
            if test(line):
                return seen

    def close(self):
        if self.proc.poll() is None:
            try:
                self.send("quit")
                self.proc.wait(timeout=5)
            except (Failure, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()


def start_uci(name, command, cwd, options):
    e = Engine(name, command, cwd)
    e.send("uci")
    e.read_until(lambda l: l == "uciok", 30)
    for opt, value in options:
        e.send("setoption name %s value %s" % (opt, value))
    e.send("isready")
    e.read_until(lambda l: l == "readyok", 30)
    return e


def position_command(moves):
    return "position startpos" + (" moves " + " ".join(moves) if moves else "")


class Referee:
    """Legal moves and the position's FEN, from Stockfish."""

    def __init__(self, stockfish, cwd):
        self.sf = start_uci("referee", [stockfish], cwd, [("Threads", 1)])

    def legal_moves(self, moves):
        self.sf.send(position_command(moves))
        self.sf.send("go perft 1")
        lines = self.sf.read_until(lambda l: l.startswith("Nodes searched"), 30)
        return {l.split(":")[0] for l in lines if ":" in l and not l.startswith("Nodes")}

    def fen(self, moves):
        self.sf.send(position_command(moves))
        self.sf.send("d")
        lines = self.sf.read_until(lambda l: l.startswith("Checkers:"), 30)
        fen = [l for l in lines if l.startswith("Fen: ")][0][5:]
        checkers = lines[-1][len("Checkers:"):].strip()
        return fen, bool(checkers)


def best_move(engine, moves, clocks, inc, slack):
    engine.send(position_command(moves))
    engine.send("go wtime %d btime %d winc %d binc %d" % (clocks[0], clocks[1], inc, inc))
    started = time.monotonic()
    mover = len(moves) % 2
    lines = engine.read_until(lambda l: l.startswith("bestmove"), clocks[mover] / 1000.0 + slack)
    used = int((time.monotonic() - started) * 1000)
    return lines[-1].split()[1], used


def play_game(number, vok_command, stockfish, cwd, args, log):
    vok_white = number % 2 == 0
    vok = start_uci("vok", vok_command, cwd, [])
    sf = start_uci("stockfish", [stockfish], cwd, [("Skill Level", 0), ("Threads", 1), ("Hash", 16)])
    referee = Referee(stockfish, cwd)
    moves, seen = [], {}
    clocks = [args.time, args.time]
    result = None
    try:
        while result is None:
            mover = len(moves) % 2
            legal = referee.legal_moves(moves)
            fen, in_check = referee.fen(moves)
            key = " ".join(fen.split()[:4])
            seen[key] = seen.get(key, 0) + 1
            if not legal:
                result = ("0-1" if mover == 0 else "1-0") if in_check else "1/2-1/2 stalemate"
                break
            if seen[key] >= 3:
                result = "1/2-1/2 repetition"
                break
            if int(fen.split()[4]) >= 100:
                result = "1/2-1/2 fifty moves"
                break
            if len(moves) >= args.max_plies:
                result = "1/2-1/2 ply cap"
                break
            vok_to_move = (mover == 0) == vok_white
            engine = vok if vok_to_move else sf
            move, used = best_move(engine, moves, clocks, args.inc, 5.0)
            clocks[mover] -= used
            if clocks[mover] < 0:
                if vok_to_move:
                    raise Failure("Vok lost on time at ply %d (%d ms over)" % (len(moves), -clocks[mover]))
                result = ("0-1" if mover == 0 else "1-0") + " stockfish flagged"
                break
            clocks[mover] += args.inc
            if vok_to_move and move not in legal:
                raise Failure("Vok played %r, not legal in %s (legal: %s)" % (move, fen, " ".join(sorted(legal))))
            moves.append(move)
    except Failure as e:
        raise Failure("game %d (%s): %s\n  moves: %s" % (number + 1, "white" if vok_white else "black",
                                                       e, " ".join(moves)))
    finally:
        for e in (vok, sf, referee.sf):
            e.close()
    if vok.proc.returncode not in (0, None):
        raise Failure("game %d: Vok ended with status %s" % (number + 1, vok.proc.returncode))
    log("game %d: Vok %s, %s after %d plies, clocks left %d/%d ms"
        % (number + 1, "white" if vok_white else "black", result, len(moves), clocks[0], clocks[1]))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", required=True)
    ap.add_argument("--stockfish", default="/usr/games/stockfish")
    ap.add_argument("--games", type=int, default=4)
    ap.add_argument("--time", type=int, default=2000, help="clock per side, ms")
    ap.add_argument("--inc", type=int, default=50, help="increment per move, ms")
    ap.add_argument("--max-plies", type=int, default=160)
    args = ap.parse_args()
    if not shutil.which(args.stockfish):
        print("stockfish not found at %s: skipped" % args.stockfish)
        return 77
    engine = os.path.abspath(args.engine)
    cwd = tempfile.mkdtemp(prefix="vok-games-")
    failures = 0
    try:
        for n in range(args.games):
            try:
                play_game(n, [engine], args.stockfish, cwd, args, lambda s: print(s, flush=True))
            except Failure as e:
                failures += 1
                print("FAIL " + str(e), flush=True)
    finally:
        shutil.rmtree(cwd, ignore_errors=True)
    print("%d games, %d failed" % (args.games, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
