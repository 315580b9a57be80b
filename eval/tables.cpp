// Piece-square and king-tropism tables, filled once at start-up.
#include "eval/eval.h"

// Fills the lookup tables that give a piece its value by square and by its distance in moves from
// a king. init_piece_square_tables copies four diagrams into pst for both colours and needs no
// other table. init_square_tables sets the castling masks, then has build_tropism search outward
// from each square for each of the four piece kinds. That search reads the knight, bishop and rook
// attack tables, so they must be filled before init_square_tables runs.
int pst[PIECE_CODES][64];
int knight_tropism[64][64];
int bishop_tropism[64][64];
int rook_tropism[64][64];
int queen_tropism[64][64];

namespace {

// Written as a diagram seen from white: index 0 is a8, index 63 is h1.
// clang-format off
const int knight_table[64] = {
    -50, -40, -30, -30, -30, -30, -40, -50,
    -40, -20,   0,   0,   0,   0, -20, -40,
    -30,   0,  10,  15,  15,  10,   0, -30,
    -30,   5,  15,  20,  20,  15,   5, -30,
    -30,   0,  15,  20,  20,  15,   0, -30,
    -30,   5,  10,  15,  15,  10,   5, -30,
    -40, -20,   0,   5,   5,   0, -20, -40,
    -50, -40, -30, -30, -30, -30, -40, -50,
};

const int bishop_table[64] = {
    -20, -10, -10, -10, -10, -10, -10, -20,
    -10,   0,   0,   0,   0,   0,   0, -10,
    -10,   0,   5,  10,  10,   5,   0, -10,
    -10,   5,   5,  10,  10,   5,   5, -10,
    -10,   0,  10,  10,  10,  10,   0, -10,
    -10,  10,  10,  10,  10,  10,  10, -10,
    -10,   5,   0,   0,   0,   0,   5, -10,
    -20, -10, -10, -10, -10, -10, -10, -20,
};

const int rook_table[64] = {
     0,  0,  0,  0,  0,  0,  0,  0,
     5, 10, 10, 10, 10, 10, 10,  5,
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  0,  0,  0,  0,  0, -5,
     0,  0,  0,  5,  5,  0,  0,  0,
};

// Unlike the other three diagrams, this one differs from left to right (a4 is 0, h4 is -5), so
// turning it for a colour must swap ranks and keep files.
const int queen_table[64] = {
    -20, -10, -10, -5, -5, -10, -10, -20,
    -10,   0,   0,  0,  0,   0,   0, -10,
    -10,   0,   5,  5,  5,   5,   0, -10,
     -5,   0,   5,  5,  5,   5,   0,  -5,
      0,   0,   5,  5,  5,   5,   0,  -5,
    -10,   5,   5,  5,  5,   5,   0, -10,
    -10,   0,   5,  0,  0,   0,   0, -10,
    -20, -10, -10, -5, -5, -10, -10, -20,
};
// clang-format on

// Tropism value by the number of moves from origin to target (index 0 unused).
// Sliders reach every square they can reach within two moves.
const int TROPISM_STEPS = 20;
// Entries not listed are zero, so a knight six or more moves away earns nothing.
const int knight_steps[TROPISM_STEPS] = {0, 10, 8, 5, 2, 1, 0};
const int bishop_steps[TROPISM_STEPS] = {0, 10, 4};
const int rook_steps[TROPISM_STEPS] = {0, 8, 7};
const int queen_steps[TROPISM_STEPS] = {0, 7, 2};

// Slot 0 of the slider tables is the one for no blockers.
U64 empty_board_moves(int square, int piece_type) {
    switch (piece_type) {
        case KNIGHT: return knight_attacks[square];
        case BISHOP: return b_attacks[square][0];
        case ROOK: return r_attacks[square][0];
        default: return b_attacks[square][0] | r_attacks[square][0];
    }
}

int abs_diff(int a, int b) { return a > b ? a - b : b - a; }

}  // namespace

void init_piece_square_tables() {
    const int* tables[4] = {knight_table, bishop_table, rook_table, queen_table};
    for (int type = KNIGHT; type <= QUEEN; type++) {
        const int* t = tables[type - KNIGHT];
        for (int sq = 0; sq < 64; sq++) {
            // XOR with 56 swaps the rank and keeps the file. A white knight on f3 (21) reads entry
            // 45, which is 10; a black one on f6 (45) reads the same entry directly.
            pst[piece_code(type, WHITE)][sq] = t[sq ^ 56];
            pst[piece_code(type, BLACK)][sq] = t[sq];
        }
    }
}

// Breadth-first search over the piece's moves on an empty board.
void build_tropism(int origin, int piece_type) {
    int(*table)[64];
    const int* steps;
    int distance_shift;  // sliders lose (file distance + rank distance) >> shift
    switch (piece_type) {
        case KNIGHT:
            table = knight_tropism;
            steps = knight_steps;
            // A negative shift marks a piece whose value depends on the move count alone.
            distance_shift = -1;
            break;
        case BISHOP:
            table = bishop_tropism;
            steps = bishop_steps;
            distance_shift = 2;
            break;
        case ROOK:
            table = rook_tropism;
            steps = rook_steps;
            distance_shift = 1;
            break;
        case QUEEN:
            table = queen_tropism;
            steps = queen_steps;
            distance_shift = 2;
            break;
        default: return;
    }
    U64 frontier = square_bit(origin);
    U64 unvisited = ~frontier;
    for (int n = 1; n < TROPISM_STEPS; n++) {
        U64 reach = 0;
        for (U64 f = frontier; f;) reach |= empty_board_moves(pop_lowest(f), piece_type);
        // Dropping visited squares means each target is written once, at its smallest number of
        // moves.
        frontier = reach & unvisited;
        // A bishop never reaches squares of the other colour; those entries keep the zero that
        // globals start with.
        if (!frontier) break;
        unvisited &= ~frontier;
        for (U64 f = frontier; f;) {
            const int target = pop_lowest(f);
            int value = steps[n];
            if (distance_shift >= 0 && value) {
                int fd = abs_diff(target & 7, origin & 7);
                int rd = abs_diff(target >> 3, origin >> 3);
                // A queen reaching h8 from a1 in one move gets 7 - (14 >> 2) = 4; a rook needing
                // two moves from a1 to b2 gets 7 - (2 >> 1) = 6.
                value -= (fd + rd) >> distance_shift;
            }
            // The evaluation reads these tables with the king's square first, so the origin of the
            // search is the king and the target the piece.
            table[origin][target] = value;
        }
    }
    table[origin][origin] = 0;
}

void init_square_tables() {
    // Each mask holds the rights that remain for its square. Everything is kept by default, so
    // this loop must run before the six exceptions: a1 drops only white's queen side, e1 leaves
    // only black's two rights.
    for (int sq = 0; sq < 64; sq++) castling_masks[sq] = CASTLE_ALL;
    castling_masks[A1] = CASTLE_ALL & ~CASTLE_WQ;
    castling_masks[E1] = CASTLE_BK | CASTLE_BQ;
    castling_masks[H1] = CASTLE_ALL & ~CASTLE_WK;
    castling_masks[A8] = CASTLE_ALL & ~CASTLE_BQ;
    castling_masks[E8] = CASTLE_WK | CASTLE_WQ;
    castling_masks[H8] = CASTLE_ALL & ~CASTLE_BK;
    for (int sq = 0; sq < 64; sq++)
        for (int type = KNIGHT; type <= QUEEN; type++) build_tropism(sq, type);
}
