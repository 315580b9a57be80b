"""The shared test positions of tests/positions.tsv, for the scripts."""
import collections, os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POSITIONS_FILE = os.path.join(ROOT, "tests", "positions.tsv")

# perft[d - 1] is the count at depth d; empty for a position only searched
Position = collections.namedtuple("Position", "name fen perft")


def test_positions():
    out = []
    with open(POSITIONS_FILE) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            counts = [int(n) for n in fields[2].split()] if len(fields) > 2 else []
            out.append(Position(fields[0], fields[1], counts))
    return out


def test_position(name):
    for p in test_positions():
        if p.name == name:
            return p
    raise KeyError("no test position named %s in %s" % (name, POSITIONS_FILE))
