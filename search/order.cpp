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

// A key and its move as one word, the key biased to unsigned in the high half (sort_words).
static inline U64 key_word(int key, Move m) {
    return (U64)((unsigned int)key ^ 0x80000000u) << 32 | m;
}

static inline Move word_move(U64 w) { return (Move)w; }

// The key of move m, `history` being its history counter. Inlined into each
// loop over a list: a call per move cost more than the key's own work on most.
__attribute__((always_inline)) static inline int move_key(Move m, int history, Move hash_move,
                                                          U64 occ) {
    const int to = move_to(m), piece = move_piece(m);
    int key = history;
    if (piece_type(piece) == PAWN) key += pawn_advance[piece_colour(piece)][move_from(m) >> 3];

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
    return key;
}

static inline int history_of(Move m) { return history_scores[move_from(m)][move_to(m)]; }

// The hash move of the record, if the table holds one of this search.
static Move current_hash_move(PlyState* state) {
    const HashEntry* entry = hash_probe(state);
    return entry && entry->generation == generation_tag(hash_generation) ? entry->move : 0;
}

void order_moves(PlyState* state) {
    // Nothing to order: spare the table look-up and the exchanges.
    if (state->move_count <= 1) return;
    const Move hash_move = current_hash_move(state);
    const int count = state->move_count;
    const U64 occ = occupied_squares();
    U64 words[MAX_MOVES];
    for (int i = 0; i < count; i++) {
        const Move m = state->moves[i];
        words[i] = key_word(move_key(m, history_of(m), hash_move, occ), m);
    }
    sort_words(words, count);
    for (int i = 0; i < count; i++) state->moves[i] = word_move(words[i]);
}

// A list whose first move is known before its order: the words of its moves
// as they stood when it was generated.
// By record of the ring, so that the nodes of one line never share one.
const int WAIT_NONE = 0, WAIT_HISTORY = 1, WAIT_SORT = 2;
struct WaitingOrder {
    int kind;
    Move hash_move;
    U64 words[MAX_MOVES];  // WAIT_HISTORY: counters over moves; WAIT_SORT: keys over moves
};
static WaitingOrder waiting[MAX_PLY];

static WaitingOrder* waiting_of(PlyState* state) {
    const long index = state - ply_ring;
    assert(index >= 0 && index < MAX_PLY);
    return &waiting[index];
}

// Most nodes are cut off by their first move, and the first move is often
// known without the order of the rest: the hash move (no other key reaches
// its bonus), or the one move with the highest key. It goes to the front and
// the rest waits for order_rest, which puts the list back as it was and sorts
// it, so the whole order is the one order_moves gives. The history counters
// are read now: the first move's search changes them.
int order_first(PlyState* state) {
    const int count = state->move_count;
    if (count <= 1) return 0;
    const Move hash_move = current_hash_move(state);
    WaitingOrder* w = waiting_of(state);
    Move* moves = state->moves;
    if (hash_move) {
        int h = -1;
        for (int i = 0; i < count; i++) {
            const Move m = moves[i];
            if (m == hash_move) h = i;
            w->words[i] = (U64)(unsigned int)history_of(m) << 32 | m;
        }
        if (h >= 0) {
            w->kind = WAIT_HISTORY;
            w->hash_move = hash_move;
            moves[h] = moves[0];
            moves[0] = hash_move;
            return 1;
        }
    }
    // No hash move in the list: all the keys, and the highest if only one move has it.
    const U64 occ = occupied_squares();
    U64 top = 0;
    int top_index = 0, top_shared = 0;
    for (int i = 0; i < count; i++) {
        const Move m = moves[i];
        const U64 word = key_word(move_key(m, history_of(m), 0, occ), m);
        w->words[i] = word;
        const U64 key = word >> 32;
        if (key > top >> 32 || i == 0) {
            top = word;
            top_index = i;
            top_shared = 0;
        } else if (key == top >> 32) {
            top_shared = 1;
        }
    }
    if (top_shared) {
        sort_words(w->words, count);
        for (int i = 0; i < count; i++) moves[i] = word_move(w->words[i]);
        return 0;
    }
    w->kind = WAIT_SORT;
    moves[top_index] = moves[0];
    moves[0] = word_move(top);
    return 1;
}

void order_rest(PlyState* state) {
    WaitingOrder* w = waiting_of(state);
    const int count = state->move_count;
    if (w->kind == WAIT_HISTORY) {
        const U64 occ = occupied_squares();
        for (int i = 0; i < count; i++) {
            const Move m = word_move(w->words[i]);
            w->words[i] = key_word(move_key(m, (int)(w->words[i] >> 32), w->hash_move, occ), m);
        }
    }
    w->kind = WAIT_NONE;
    sort_words(w->words, count);
    assert(word_move(w->words[0]) == state->moves[0]);
    for (int i = 0; i < count; i++) state->moves[i] = word_move(w->words[i]);
}
