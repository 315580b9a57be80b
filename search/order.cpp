// Move ordering: a key for every move of a list, then the list sorted by it.
#include "search/search.h"

int history_scores[64][64];

const int HASH_MOVE_BONUS = 0x4000000;
const int PROMOTION_BONUS = 0x2000000;
const int WINNING_CAPTURE_BONUS = 0x1000000;
const int LOSING_CAPTURE_MALUS = 0x10000;

// Bonus for a pawn leaving rank index r, by colour: the closer to promotion the more.
static const int pawn_advance[2][8] = {
    {0, 0x400000, 0x200000, 0x100000, 0, 0, 0, 0},  // black
    {0, 0, 0, 0, 0x100000, 0x200000, 0x400000, 0},  // white
};

void order_moves(PlyState* state) {
    // Nothing to order: spare the table look-up and the exchanges.
    if (state->move_count <= 1) return;
    Move hash_move = 0;
    const HashEntry* entry = hash_probe(state);
    if (entry && entry->generation == generation_tag(hash_generation)) hash_move = entry->move;

    const int count = state->move_count;
    const U64 occ = occupied_squares();
    int keys[MAX_MOVES];
    for (int i = 0; i < count; i++) {
        const Move m = state->moves[i];
        const int from = move_from(m), to = move_to(m), piece = move_piece(m);
        int key = history_scores[from][to];
        if (piece_type(piece) == PAWN) key += pawn_advance[piece_colour(piece)][from >> 3];

        if (hash_move && m == hash_move) {
            key += HASH_MOVE_BONUS;
        } else if (m & MOVE_PROMOTION) {
            key += PROMOTION_BONUS;
        } else if (m & MOVE_CAPTURE) {
            int s = see(m);
            if (s > 0) key += WINNING_CAPTURE_BONUS + s;
            else if (s < 0) key += s - LOSING_CAPTURE_MALUS;
        } else {
            // Quiet moves: what the piece would attack from its new square.
            U64 targets;
            switch (piece_type(piece)) {
                case PAWN: targets = pawn_attacks[piece_colour(piece)][to]; break;
                case KNIGHT: targets = knight_attacks[to]; break;
                case BISHOP: targets = bishop_attacks(to, occ); break;
                case ROOK: targets = rook_attacks(to, occ); break;
                case QUEEN: targets = queen_attacks(to, occ); break;
                default: targets = 0; break;  // the king threatens nothing here
            }
            targets &= occupancy[piece_colour(piece) ^ 1];
            if (targets) {
                do key += piece_values[mailbox[pop_lowest(targets)]] / 32;
                while (targets);
                key += 8;
            }
        }
        keys[i] = key;
    }
    sort_moves(keys, state->moves, count);
}
