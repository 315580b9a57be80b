// The fixed attack sets of leapers and pawns, the squares between two squares, the slider lines.
#include "board/board.h"

// clang-format off
const int debruijn_table[64] = {
    63, 0,  58, 1,  59, 47, 53, 2,  60, 39, 48, 27, 54, 33, 42, 3,
    61, 51, 37, 40, 49, 18, 28, 20, 55, 30, 34, 11, 43, 14, 22, 4,
    62, 57, 46, 52, 38, 26, 32, 41, 50, 36, 17, 19, 29, 10, 13, 21,
    56, 45, 25, 31, 35, 16, 9,  12, 44, 24, 15, 8,  23, 7,  6,  5};
// clang-format on

static const U64 NOT_FILES_AB = ~(FILE_A | FILE_B);
static const U64 NOT_FILES_GH = ~(FILE_G | FILE_H);

// Both ends are left out, and squares sharing no rank, file or diagonal give the empty set. From
// a1 (0) to d4 (27) dr and df are both 3, so the step is 9 and the set is 9 and 18, b2 and c3.
static U64 squares_between(int a, int b) {
    int dr = (b >> 3) - (a >> 3);
    int df = (b & 7) - (a & 7);
    int step;
    if (a == b) return 0;
    if (dr == 0) step = 1;
    else if (df == 0) step = 8;
    else if (dr == df) step = 9;
    else if (dr == -df) step = 7;
    else return 0;
    // The steps are positive, so the walk must start from the lower square; this also makes the
    // result the same for (a, b) and (b, a).
    int lo = a < b ? a : b;
    int hi = a < b ? b : a;
    U64 set = 0;
    for (int s = lo + step; s < hi; s += step) set |= square_bit(s);
    return set;
}

void init_attack_tables() {
    for (int s = 0; s < 64; s++) {
        U64 b = square_bit(s);
        // The masks drop jumps that would wrap round the board edge: h1 (7) shifted by 10 would
        // land on b3 (17).
        knight_attacks[s] = ((b & NOT_FILES_GH) << 10) | ((b & NOT_FILES_AB) << 6) |
                            ((b & NOT_FILE_A) << 15) | ((b & NOT_FILE_H) << 17) |
                            ((b & NOT_FILES_GH) >> 6) | ((b & NOT_FILES_AB) >> 10) |
                            ((b & NOT_FILE_H) >> 15) | ((b & NOT_FILE_A) >> 17);
    }
    for (int s = 0; s < 64; s++) {
        U64 b = square_bit(s);
        // Steps of a whole rank need no mask, as they fall off the end of the word.
        king_attacks[s] = (b << 8) | (b >> 8) | ((b & NOT_FILE_H) << 1) | ((b & NOT_FILE_A) >> 1) |
                          ((b & NOT_FILE_A) << 7) | ((b & NOT_FILE_H) << 9) |
                          ((b & NOT_FILE_H) >> 7) | ((b & NOT_FILE_A) >> 9);
    }
    for (int s = 0; s < 64; s++) {
        U64 b = square_bit(s);
        // Indexed by the pawn's own colour: a white pawn on e4 (28) attacks d5 (35) and f5 (37).
        pawn_attacks[BLACK][s] = ((b & NOT_FILE_A) >> 9) | ((b & NOT_FILE_H) >> 7);
        pawn_attacks[WHITE][s] = ((b & NOT_FILE_H) << 9) | ((b & NOT_FILE_A) << 7);
    }
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) between[a][b] = squares_between(a, b);
    for (int a = 0; a < 64; a++) {
        rook_lines[a] = bishop_lines[a] = 0;
        for (int b = 0; b < 64; b++) {
            if (a == b) continue;
            int dr = (b >> 3) - (a >> 3), df = (b & 7) - (a & 7);
            if (dr == 0 || df == 0) rook_lines[a] |= square_bit(b);
            else if (dr == df || dr == -df) bishop_lines[a] |= square_bit(b);
        }
    }
}

// Where prefetch_line tests this, choose_prefetch must run first on a processor without SSE, which
// cannot execute prefetcht0.
int use_prefetch = 1;

void choose_prefetch() {
#ifdef VOK_PREFETCH_CHOICE
    __builtin_cpu_init();
    use_prefetch = __builtin_cpu_supports("sse") ? 1 : 0;
#else
    use_prefetch = 1;
#endif
}
