// Making and taking back moves and null moves, and playing a move of the game.
#include "board/board.h"

#include <cstddef>
#include <cstring>

// The half-move clock before the move that reached each history index, so a
// take-back gives it back.
static int clock_before[GAME_HISTORY_SIZE];

// Pushes the position reached from history index h; `above` is its entry.
static inline void push_history(SearchInfo* si, int h, HistoryEntry* above, U64 key,
                                int irreversible, int old_clock) {
    si->history_index = h + 1;
    above->key = key;
    above->irreversible = irreversible;
    clock_before[h + 1] = old_clock;
}

// The take-back of the last move or null move, which was played from history
// index h at ply `ply`; `clock` and `irreversible` are the counters there, and
// `above` is the entry the move pushed.
static inline void pop_played(SearchInfo* si, int own, int h, HistoryEntry* above, int ply,
                              int clock, int irreversible) {
    side_to_move = own;
    si->ply = ply;
    si->halfmove_clock = clock;
    above->key = 0;
    above->irreversible = 0;
    si->history_index = h;
    si->irreversible = irreversible;
}

// Whether a piece of the side not to move attacks `square`, with the pieces
// standing on `all`: what find_checkers counts (an adjacent king included),
// answered at the first attacker found.
static inline int enemy_attacks(int square, U64 all) {
    const int own = side_to_move, enemy = own ^ 1;
    if ((knight_attacks[square] & bitboards[piece_code(KNIGHT, enemy)]) |
        (pawn_attacks[own][square] & bitboards[piece_code(PAWN, enemy)]) |
        (king_attacks[square] & bitboards[piece_code(KING, enemy)]))
        return 1;
    const U64 queens = bitboards[piece_code(QUEEN, enemy)];
    const U64 diagonal = bitboards[piece_code(BISHOP, enemy)] | queens;
    if ((bishop_lines[square] & diagonal) && (bishop_attacks(square, all) & diagonal)) return 1;
    const U64 straight = bitboards[piece_code(ROOK, enemy)] | queens;
    return (rook_lines[square] & straight) && (rook_attacks(square, all) & straight);
}

// The rook's squares before and after castling from `from` to `to`.
static inline void castle_rook_squares(int from, int to, int* rook_from, int* rook_to) {
    if (to > from) {
        *rook_from = to + 1;
        *rook_to = to - 1;
    } else {
        *rook_from = to - 2;
        *rook_to = to + 1;
    }
}

// The pawn that an en-passant capture takes stands beside the mover: on the
// file of the target square and the rank of the from square.
static inline int en_passant_victim(int from, int to) { return (to & 7) | (from & 56); }

// Every move is built from these three. Each keeps the piece's bitboard, its
// side's occupancy and the material sums in step and answers its part of the
// key. A vacated square keeps its stale mailbox code: the mailbox counts only
// where a piece stands. Kings only ever shift, so the sums never count them.

// Puts `piece` on the empty `square`.
static inline U64 put_piece(int piece, int square) {
    const U64 bit = square_bit(square);
    const int colour = piece_colour(piece);
    assert(piece_type(piece) != KING && !(occupied_squares() & bit));
    flip_squares(bitboards[piece], bit);
    flip_squares(occupancy[colour], bit);
    mailbox[square] = piece;
    material[colour] += piece_values[piece];
    return zobrist_piece[piece][square];
}

// Takes `piece` off `square`.
static inline U64 remove_piece(int piece, int square) {
    const U64 bit = square_bit(square);
    const int colour = piece_colour(piece);
    assert(piece_type(piece) != KING && (bitboards[piece] & bit));
    flip_squares(bitboards[piece], bit);
    flip_squares(occupancy[colour], bit);
    material[colour] -= piece_values[piece];
    return zobrist_piece[piece][square];
}

// The board part of shifting `piece` to `to`: `both` holds `to` and the
// square it leaves.
static inline void shift_over(int piece, int to, U64 both) {
    flip_squares(bitboards[piece], both);
    flip_squares(occupancy[piece_colour(piece)], both);
    mailbox[to] = piece;
}

// Moves `piece` from `from` to the empty `to`.
static inline U64 shift_piece(int piece, int from, int to) {
    assert((bitboards[piece] & square_bit(from)) && !(occupied_squares() & square_bit(to)));
    shift_over(piece, to, square_bit(from) | square_bit(to));
    return zobrist_piece[piece][from] ^ zobrist_piece[piece][to];
}

// Every move but castling and en passant: one piece leaves its square (a
// promoting pawn for another piece) and perhaps takes the piece on its target.
// These are the moves play_plain makes.
static inline int is_plain(Move m) { return !(m & (MOVE_CASTLING | MOVE_EN_PASSANT)); }

// The take-back of a plain move that is no promotion, for a caller that
// holds its two squares in `both`; `victim` is what it took.
static inline void undo_shift(Move m, int victim, U64 both) {
    shift_over(move_piece(m), move_from(m), both);
    if (m & MOVE_CAPTURE) put_piece(victim, move_to(m));
}

// The take-back of a plain move; `victim` is what it took.
static inline void undo_plain(Move m, int victim) {
    const int piece = move_piece(m), from = move_from(m), to = move_to(m);
    if (m & MOVE_PROMOTION) {
        remove_piece(promotion_piece(m, piece_colour(piece)), to);
        put_piece(piece, from);
    } else {
        shift_piece(piece, to, from);
    }
    if (m & MOVE_CAPTURE) put_piece(victim, to);
}

// The take-back of castling and en passant, kept out of undo_board's short path.
static void undo_special(Move m) {
    const int piece = move_piece(m), from = move_from(m), to = move_to(m);
    const int own = piece_colour(piece);
    shift_piece(piece, to, from);
    if ((m & MOVE_FLAGS) == MOVE_CASTLING) {
        int rook_from, rook_to;
        castle_rook_squares(from, to, &rook_from, &rook_to);
        shift_piece(piece_code(ROOK, own), rook_to, rook_from);
    } else {
        put_piece(piece_code(PAWN, own ^ 1), en_passant_victim(from, to));
    }
}

// Puts the board back as it was before move m (the bitboards, occupancies,
// mailbox and material); `victim` is what m took.
static inline void undo_board(Move m, int victim) {
    if (is_plain(m)) {
        undo_plain(m, victim);
        return;
    }
    undo_special(m);
}

// The child's rights, en-passant square and keys after a move.
static inline void write_child(PlyState* child, int ep, int rights, U64 key) {
    child->ep_square = ep;
    child->castling_rights = rights;
    child->board_key = key;
    child->key = zobrist_ep[ep] ^ zobrist_castling[rights] ^ key;
}

// The game counters before a move: the history index, the ply, the half-move
// clock and the irreversible index.
struct Counters {
    int h, ply, clock, irreversible;
    HistoryEntry* above;  // the entry of the position a move reaches
};

static inline Counters read_counters(const SearchInfo* si) {
    return Counters{si->history_index, si->ply, si->halfmove_clock, si->irreversible,
                    &game_history[si->history_index + 1]};
}

// The counters and the history once a move is known to be legal.
static inline void record_played(SearchInfo* si, U64 key, int resets_clock, int own,
                                 const Counters& c) {
    const int irreversible = resets_clock ? c.h : c.irreversible;
    si->halfmove_clock = resets_clock ? 0 : c.clock + 1;
    si->irreversible = irreversible;
    side_to_move = own ^ 1;
    push_history(si, c.h, c.above, key, irreversible, c.clock);
    si->ply = c.ply + 1;
}

// The four counters of SearchInfo that a move changes, from `ply` on.
struct CounterBlock {
    int ply, irreversible, halfmove_clock, history_index;
};
static_assert(offsetof(SearchInfo, history_index) - offsetof(SearchInfo, ply) ==
                  offsetof(CounterBlock, history_index),
              "the counters a move changes stand together");

static inline void write_counter_block(SearchInfo* si, const CounterBlock& block) {
    memcpy((char*)si + offsetof(SearchInfo, ply), &block, sizeof block);
}

// What perft's last ply writes into the counters: after a move that resets
// the half-move clock, after one that does not, and after the take-back.
struct LeafCounters {
    CounterBlock reset, kept_clock, back;
    U64 turned_key;  // the parent's board key with the side to move turned
};

// Whether the king of the side that has just moved (`own`, still the side to
// move) is attacked, after a move of `piece` from `from` to `to` out of a
// position that had `checkers` checkers.
static int own_king_attacked(int piece, int from, int to, int checkers, int own) {
    if (piece_type(piece) == KING) return enemy_attacks(to, occupied_squares());
    const int k = lowest_bit_index(bitboards[piece_code(KING, own)]);
    if (checkers) return enemy_attacks(k, occupied_squares());
    // The king was not in check and stays put: only a slider on the line
    // through the vacated square can reach it now.
    const int enemy = own ^ 1;
    const U64 from_bit = square_bit(from), all = occupied_squares();
    const U64 queens = bitboards[piece_code(QUEEN, enemy)];
    if (rook_lines[k] & from_bit)
        return (rook_attacks(k, all) & (bitboards[piece_code(ROOK, enemy)] | queens)) != 0;
    if (bishop_lines[k] & from_bit)
        return (bishop_attacks(k, all) & (bitboards[piece_code(BISHOP, enemy)] | queens)) != 0;
    return 0;
}

// Out of check, a plain move leaves the king as safe as it was unless its
// piece is one the generator marked: pinned, or the king itself (in check
// every square is marked). Such a move needs no legality test.
static inline int plays_untested(Move m, U64 marked) {
    // Promotions too go the general way: they are rare, and would lengthen the short path.
    return !(m & (MOVE_CASTLING | MOVE_EN_PASSANT | MOVE_PROMOTION)) &&
           !(marked & square_bit(move_from(m)));
}

// Plays the plain move m from the parent into the child, with the legality
// test for a marked piece when `tested`, and answers whether it was legal; a
// refused move is taken back at once. Without `tested` m is no promotion.
#ifdef __GNUC__
// Its callers each need their own copy, without a call on the short path.
__attribute__((always_inline))
#endif
static inline int
play_plain(Move m, PlyState* parent, PlyState* child, SearchInfo* si, int own, const Counters& c,
           int tested, const LeafCounters* leaf = nullptr) {
    // Untested, m is a quiet move, a double step or a capture, and no other bit matters.
    const Move kind = m & (tested ? MOVE_FLAGS : MOVE_CAPTURE | MOVE_DOUBLE_PUSH);
    const int piece = move_piece(m), from = move_from(m), to = move_to(m);
    // Parent and child may be one record: read the parent's fields first.
    const int rights = castling_masks[from] & castling_masks[to] & parent->castling_rights;
    U64 key = leaf ? leaf->turned_key : parent->board_key ^ zobrist_side;
    int ep = NO_SQUARE, resets_clock = 1;
    if (kind & MOVE_CAPTURE) {
        // The victim is read before the mover lands on its square.
        parent->captured = mailbox[to];
        key ^= remove_piece(parent->captured, to);
    } else if (kind == MOVE_DOUBLE_PUSH) {
        ep = (from + to) / 2;
    } else if (kind == 0) {
        resets_clock = piece_type(piece) == PAWN;
    }
    if (kind & MOVE_PROMOTION)
        key ^= remove_piece(piece, from) ^ put_piece(promotion_piece(m, own), to);
    else key ^= shift_piece(piece, from, to);
    write_child(child, ep, rights, key);
    if (tested && (parent->pinned & square_bit(from)) &&
        own_king_attacked(piece, from, to, parent->checkers, own)) {
        undo_plain(m, parent->captured);
        assert(board_is_consistent());
        return 0;
    }
    if (leaf) {
        // The same writes as record_played, the counters as one block.
        const CounterBlock& made = resets_clock ? leaf->reset : leaf->kept_clock;
        write_counter_block(si, made);
        side_to_move = own ^ 1;
        c.above->key = child->key;
        c.above->irreversible = made.irreversible;
    } else {
        record_played(si, child->key, resets_clock, own, c);
    }
    assert(child == parent || (child == parent->next && si->ply < MAX_PLY));
    assert(board_is_consistent());
    return 1;
}

__attribute__((noinline)) static Move make_tested_move(int index, PlyState* parent,
                                                       PlyState* child);

Move make_move(int index, PlyState* parent, PlyState* child) {
    SearchInfo* si = search_info;
    // A full history has no room for the position; refuse rather than write past it.
    if (si->history_index + 1 >= GAME_HISTORY_SIZE) return 0;
    const Move m = parent->moves[index];
    if (!plays_untested(m, parent->pinned)) return make_tested_move(index, parent, child);
    play_plain(m, parent, child, si, side_to_move, read_counters(si), 0);
    return m;
}

// Castling and en passant, each with a legality test of its own.
__attribute__((noinline)) static Move make_special_move(Move m, PlyState* parent, PlyState* child,
                                                        SearchInfo* si, int own) {
    const int enemy = own ^ 1;
    const int piece = move_piece(m), from = move_from(m), to = move_to(m);
    // Parent and child may be one record: read the parent's fields first.
    const int rights = castling_masks[from] & castling_masks[to] & parent->castling_rights;
    U64 key = parent->board_key ^ zobrist_side;
    const int castling = (m & MOVE_FLAGS) == MOVE_CASTLING;

    if (castling) {
        // The king may not stand on, cross or land on an attacked square; the
        // generator counted the checkers of the square it stands on.
        const U64 all = occupied_squares();
        if (parent->checkers || enemy_attacks((from + to) / 2, all) || enemy_attacks(to, all))
            return 0;
        int rook_from, rook_to;
        castle_rook_squares(from, to, &rook_from, &rook_to);
        key ^=
            shift_piece(piece, from, to) ^ shift_piece(piece_code(ROOK, own), rook_from, rook_to);
        write_child(child, NO_SQUARE, rights, key);
    } else {
        // En passant: two pawns leave the rank, so the whole test.
        parent->captured = piece_code(PAWN, enemy);
        key ^= remove_piece(parent->captured, en_passant_victim(from, to)) ^
               shift_piece(piece, from, to);
        write_child(child, NO_SQUARE, rights, key);
        if (enemy_attacks(lowest_bit_index(bitboards[piece_code(KING, own)]), occupied_squares())) {
            undo_special(m);
            assert(board_is_consistent());
            return 0;
        }
    }

    // Castling keeps the half-move clock running; en passant resets it.
    record_played(si, child->key, !castling, own, read_counters(si));
    // A move into the next record must stay inside the ring; the game's own
    // moves (parent and child one record) do not count as plies of a search.
    assert(child == parent || (child == parent->next && si->ply < MAX_PLY));
    assert(board_is_consistent());
    return m;
}

// The moves that need a legality test. Kept out of line, so that the short
// path needs no registers saved.
static Move make_tested_move(int index, PlyState* parent, PlyState* child) {
    SearchInfo* si = search_info;
    const Move m = parent->moves[index];
    if (!is_plain(m)) return make_special_move(m, parent, child, si, side_to_move);
    return play_plain(m, parent, child, si, side_to_move, read_counters(si), 1) ? m : 0;
}

// For perft's last ply: makes move m, one that needs a test, and takes it
// back when it was legal; answers whether it was.
__attribute__((noinline)) static int make_tested_and_back(Move m, PlyState* parent,
                                                          PlyState* child) {
    SearchInfo* si = search_info;
    const int own = side_to_move;
    const Counters c = read_counters(si);
    if (is_plain(m)) {
        if (!play_plain(m, parent, child, si, own, c, 1)) return 0;
    } else if (!make_special_move(m, parent, child, si, own)) {
        return 0;
    }
    pop_played(si, own, c.h, c.above, c.ply, c.clock, game_history[c.h].irreversible);
    undo_board(m, parent->captured);
    assert(board_is_consistent());
    return 1;
}

void unmake_move(int index, PlyState* parent) {
    SearchInfo* si = search_info;
    const int h = si->history_index - 1;
    pop_played(si, side_to_move ^ 1, h, &game_history[h + 1], si->ply - 1, clock_before[h + 1],
               game_history[h].irreversible);
    undo_board(parent->moves[index], parent->captured);
    assert(board_is_consistent());
}

int make_each_move(PlyState* parent, PlyState* child) {
    SearchInfo* si = search_info;
    // make_move refuses every move when the history is full.
    if (si->history_index + 1 >= GAME_HISTORY_SIZE) return 0;
    // Each make and its take-back leave the counters as they found them, apart
    // from the irreversible index, which the take-back reads from the history:
    // so they are read once, and each pair writes what make_move and
    // unmake_move would.
    const Counters c = read_counters(si);
    const int kept_irreversible = game_history[c.h].irreversible;
    LeafCounters leaf = {{c.ply + 1, c.h, 0, c.h + 1},
                         {c.ply + 1, c.irreversible, c.clock + 1, c.h + 1},
                         {c.ply, kept_irreversible, c.clock, c.h},
                         parent->board_key ^ zobrist_side};
    // Every make from here writes the same clock under the entry it pushes,
    // and no take-back clears it: written once for all of them.
    clock_before[c.h + 1] = c.clock;
    const int own = side_to_move;
    const U64 marked = parent->pinned;
    const int n = parent->move_count;
    int legal = 0;
    for (int i = 0; i < n; i++) {
        const Move m = parent->moves[i];
        if (plays_untested(m, marked)) {
            // Its squares, kept for the take-back: past the barrier below
            // they would be loaded again.
            const U64 both = square_bit(move_from(m)) | square_bit(move_to(m));
            play_plain(m, parent, child, si, own, c, 0, &leaf);
#ifdef __GNUC__
            // The position really is made in memory before it is taken back:
            // the compiler may not fold a make and its take-back into nothing.
            __asm__ __volatile__("" ::: "memory");
#endif
            // pop_played's writes, the counters as one block.
            side_to_move = own;
            write_counter_block(si, leaf.back);
            c.above->key = 0;
            c.above->irreversible = 0;
            undo_shift(m, parent->captured, both);
            assert(board_is_consistent());
        } else if (!make_tested_and_back(m, parent, child)) {
            continue;
        }
        // A take-back leaves the irreversible index that the history holds.
        // Written once: a narrow store under the block's wide load would stall it.
        if (!legal) leaf.kept_clock.irreversible = kept_irreversible;
        legal++;
    }
    return legal;
}

void make_null_move(PlyState* parent, PlyState* child) {
    SearchInfo* si = search_info;
    child->ep_square = NO_SQUARE;
    child->castling_rights = parent->castling_rights;
    child->board_key = parent->board_key ^ zobrist_side;
    child->key = parent->key ^ zobrist_side ^ zobrist_ep[parent->ep_square];
    side_to_move ^= 1;
    si->ply++;
    assert(child == parent->next && si->ply < MAX_PLY);
    const int old_clock = si->halfmove_clock++;
    const int h = si->history_index;
    push_history(si, h, &game_history[h + 1], child->key, si->irreversible, old_clock);
}

void unmake_null_move() {
    SearchInfo* si = search_info;
    const int h = si->history_index - 1;
    pop_played(si, side_to_move ^ 1, h, &game_history[h + 1], si->ply - 1, clock_before[h + 1],
               game_history[h].irreversible);
}

int play_move(Move move, int promotion, PlyState* game) {
    // Moves of the game must leave room for a full-depth search above them.
    if (search_info->history_index + 1 + MAX_PLY >= GAME_HISTORY_SIZE) return 0;
    int n = generate_moves(game);
    const Move mask =
        promotion ? MOVE_SQUARES | MOVE_PROMOTION | MOVE_PROMOTION_PIECE : MOVE_SQUARES;
    int i = 0;
    while (i < n && (game->moves[i] & mask) != move) i++;
    if (i == n) return 0;

    int rights = game->castling_rights, ep = game->ep_square;
    U64 key = game->key, board_key = game->board_key;
    if (make_move(i, game, game)) return 1;
    game->castling_rights = rights;
    game->ep_square = ep;
    game->key = key;
    game->board_key = board_key;
    return 0;
}
