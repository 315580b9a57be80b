// Calls of `evaluate` per second over a fixed set of middlegame positions.
// The target vok-eval-bench, built and run by scripts/bench-eval; not in the default build.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include "board/board.h"
#include "eval/eval.h"
#include "search/search.h"
#include "uci/uci.h"

static const char* const positions[] = {
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 11",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1P2PN2/PB1NBPPP/2RQ1RK1 w - - 0 11",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqk2r/pp1n1ppp/2pbpn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQK2R b KQkq - 2 7",
    "3r1rk1/p4ppp/1qp1bn2/2b1p3/4P3/1BN2Q2/PPP2PPP/R1B2RK1 b - - 4 14",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 1 13",
};
static const int position_count = sizeof positions / sizeof positions[0];

int main(int argc, char** argv) {
    long long calls_per_position = argc > 1 ? atoll(argv[1]) : 2000000;
    srand(1502314);
    magics_file = fopen("magics.txt", "rb");
    init_engine();

    long long checksum = 0, calls = 0;
    double seconds = 0;
    for (int i = 0; i < position_count; i++) {
        const char* error = fen_error(positions[i]);
        if (error) {
            fprintf(stderr, "%s: %s\n", positions[i], error);
            return 1;
        }
        read_fen(positions[i], ply_ring);
        auto start = std::chrono::steady_clock::now();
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
