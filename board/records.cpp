// The board globals and the two resets of the per-ply and search records.
#include <cstring>
#include "board/board.h"
#include "search/search.h"

U64 bitboards[12];
U64 occupancy[2];
int mailbox[64];
int side_to_move;
int material[2];
const char piece_letters[13] = "pPnNbBrRqQkK";
const int piece_values[12] = {100, 100, 325, 325, 325, 325, 500, 500, 975, 975, 10000, 10000};

void init_ply_ring() {
    for (int i = 0; i < MAX_PLY; i++) {
        PlyState* s = &ply_ring[i];
        s->checkers = 0;
        s->checker_square = 0;
        s->castling_rights = 15;
        s->ep_square = NO_SQUARE;
        s->key = 0;
        s->board_key = 0;
        s->captured = NO_PIECE;
        s->next = &ply_ring[(i + 1) % MAX_PLY];
    }
    for (int i = 0; i < 12; i++) bitboards[i] = 0;
    occupancy[BLACK] = occupancy[WHITE] = 0;
    for (int sq = 0; sq < 64; sq++) mailbox[sq] = NO_PIECE;
}

// The game counters and the hard limit survive: they belong to the game and to "go".
void reset_search() {
    SearchInfo* si = search_info;
    si->state = SEARCH_RUNNING;
    si->infinite = 0;
    si->iteration_move = 0;
    si->divide_move = 0;
    si->iteration_score = 0;
    si->printed_score = 0;
    si->best_move = 0;
    si->report_clock = 0;
    si->start_clock = 0;
    si->soft_limit = 0;
    si->best_pending = 0;
    si->root_key = 0;
    si->nodes = 0;
    si->ply = 0;
    si->depth = 0;
    memset(pv_table, 0, sizeof(pv_table));
}
