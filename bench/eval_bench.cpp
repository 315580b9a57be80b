// Calls of `evaluate` per second over a fixed set of middlegame positions.
// The target vok-eval-bench, built and run by scripts/bench-eval; not in the default build.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include "board/board.h"
#include "eval/eval.h"
#include "search/search.h"
#include "uci/uci.h"
#include "unit/test_positions.h"

// Of tests/positions.tsv.
static const char* const names[] = {
    "queens_gambit",       "kiwipete",  "sicilian",    "double_fianchetto",
    "position6_published", "semi_slav", "open_centre", "ruy_lopez",
};
static const int position_count = sizeof names / sizeof names[0];

int main(int argc, char** argv) {
    long long calls_per_position = argc > 1 ? atoll(argv[1]) : 2000000;
    // random_u64 draws on rand, so the seed must be set before init_engine for draws made during
    // start-up to repeat from run to run.
    srand(1502314);
    // Without the file this is null, and init_magics then searches for the magics and writes the
    // cache itself.
    magics_file = fopen("magics.txt", "rb");
    init_engine();

    long long checksum = 0, calls = 0;
    double seconds = 0;
    for (int i = 0; i < position_count; i++) {
        const char* fen = position_fen(names[i]);
        // The check looks up attack tables, so it has to follow init_engine; read_fen itself
        // refuses nothing.
        const char* error = fen_error(fen);
        if (error) {
            fprintf(stderr, "%s: %s\n", fen, error);
            return 1;
        }
        read_fen(fen, ply_ring);
        auto start = std::chrono::steady_clock::now();
        // Summing the scores into a printed value keeps the compiler from dropping the calls. The
        // clock is read only around this loop, so parsing the FEN is not timed.
        for (long long n = 0; n < calls_per_position; n++) checksum += evaluate(ply_ring);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        calls += calls_per_position;
    }
    fprintf(stderr,
            "evaluate: %lld calls over %d positions in %.3f s: %.0f calls/s, %.1f ns a call "
            "(checksum %lld)\n",
            calls, position_count, seconds, calls / seconds, seconds * 1e9 / calls, checksum);
    return 0;
}
