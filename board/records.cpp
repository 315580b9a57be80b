// The board globals, the reset of the per-ply records and the board, and the board's self-check.
#include "board/board.h"

BoardTables board_tables;
int side_to_move;
const char piece_letters[PIECE_CODES + 1] = "pPnNbBrRqQkK";
const int piece_values[PIECE_CODES] = {100, 100, 325, 325, 325,   325,
                                       500, 500, 975, 975, 10000, 10000};

// The piece sets are disjoint, each side's occupancy is the union of its
// pieces' sets, the mailbox names the piece on every occupied square, and the
// material sums are those of the pieces other than the kings.
int board_is_consistent() {
    U64 seen = 0, by_colour[2] = {0, 0};
    int sums[2] = {0, 0};
    for (int code = 0; code < PIECE_CODES; code++) {
        const U64 set = bitboards[code];
        if (set & seen) return 0;
        seen |= set;
        by_colour[piece_colour(code)] |= set;
        if (piece_type(code) != KING)
            sums[piece_colour(code)] += popcount(set) * piece_values[code];
    }
    if (by_colour[BLACK] != occupancy[BLACK] || by_colour[WHITE] != occupancy[WHITE]) return 0;
    if (sums[BLACK] != material[BLACK] || sums[WHITE] != material[WHITE]) return 0;
    for (U64 b = seen; b;) {
        const int square = pop_lowest(b), code = mailbox[square];
        if (code < 0 || code >= PIECE_CODES || !(bitboards[code] & square_bit(square))) return 0;
    }
    return 1;
}

void init_ply_ring() {
    for (int i = 0; i < MAX_PLY; i++) {
        PlyState* s = &ply_ring[i];
        s->checkers = 0;
        s->checker_square = 0;
        s->castling_rights = CASTLE_ALL;
        s->ep_square = NO_SQUARE;
        s->key = 0;
        s->board_key = 0;
        s->captured = NO_PIECE;
        s->next = &ply_ring[(i + 1) % MAX_PLY];
    }
    for (int i = 0; i < PIECE_CODES; i++) bitboards[i] = 0;
    occupancy[BLACK] = occupancy[WHITE] = 0;
    for (int sq = 0; sq < 64; sq++) mailbox[sq] = NO_PIECE;
}
