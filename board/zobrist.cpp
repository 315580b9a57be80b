// Zobrist keys of positions, and the game history that the repetition test reads.
#include "board/board.h"

U64 zobrist_side;

void init_zobrist() {
    for (int piece = 0; piece < PIECE_CODES; piece++)
        for (int sq = 0; sq < 64; sq++) zobrist_piece[piece][sq] = random_u64();
    // Only ranks 3 and 6 can hold an en-passant target; the rest stay 0.
    for (int sq = A3; sq <= H3; sq++) zobrist_ep[sq] = random_u64();
    for (int sq = A6; sq <= H6; sq++) zobrist_ep[sq] = random_u64();
    for (int rights = 0; rights <= CASTLE_ALL; rights++) zobrist_castling[rights] = random_u64();
    zobrist_side = random_u64();
    clear_game_history();
}

U64 compute_key(PlyState* state) {
    U64 key = 0;
    for (int piece = 0; piece < PIECE_CODES; piece++) {
        for (U64 b = bitboards[piece]; b;) key ^= zobrist_piece[piece][pop_lowest(b)];
    }
    if (side_to_move == WHITE) key ^= zobrist_side;
    state->board_key = key;
    return key ^ zobrist_castling[state->castling_rights & CASTLE_ALL] ^
           zobrist_ep[state->ep_square & 63];
}

void clear_game_history() {
    for (int i = 0; i < GAME_HISTORY_SIZE; i++) {
        game_history[i].key = 0;
        game_history[i].irreversible = 0;
    }
}

int is_repetition(PlyState* state) {
    int h = search_info->history_index;
    int r = search_info->irreversible;
    int j = h - 2;
    // Never look past the last slot, keeping the side to move of the walk.
    if (j > GAME_HISTORY_SIZE - 1) j -= ((j - (GAME_HISTORY_SIZE - 1) + 1) / 2) * 2;
    for (; j > r && j >= 0; j -= 2)
        if (game_history[j].key == state->key) return 1;
    return 0;
}
