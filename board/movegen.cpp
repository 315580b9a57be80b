// Move generation: all pseudo-legal moves, the captures for the quiescence search, the legal list.
#include "board/board.h"

// Turns the bitboards of the side to move into move words stored in a ply record. Both list
// builders begin with start_list, which resets the record, writes the king's moves and works out
// which squares answer a check; the piece and pawn helpers then append through a moving `out`
// pointer, and finish_list turns that pointer into the count. The lists are pseudo-legal: a pinned
// piece may still move and the king may step onto an attacked square. Only generate_legal_moves
// tries each move on the board and drops the failures.
static const int kingside_rights[2] = {CASTLE_BK, CASTLE_WK};
static const int queenside_rights[2] = {CASTLE_BQ, CASTLE_WQ};
static const U64 kingside_empty[2] = {square_bit(F8) | square_bit(G8),
                                      square_bit(F1) | square_bit(G1)};
// The b-file square is included because the rook crosses it, although the king does not.
static const U64 queenside_empty[2] = {square_bit(B8) | square_bit(C8) | square_bit(D8),
                                       square_bit(B1) | square_bit(C1) | square_bit(D1)};

// Layout from the top byte down: piece, from, to, flags. Piece 1 going from e2 (12) to e4 (28)
// gives 0x010C1C00 before the flags, so each square must stay below 256 to keep out of its
// neighbour's byte.
static inline Move make_word(int piece, int from, int to, Move flags) {
    return ((Move)piece << 24) | ((Move)from << 16) | ((Move)to << 8) | flags;
}

#if defined(__i386__)
// The targets of one 32-bit half; `base` holds the half's first square.
static inline Move* add_half_targets(Move* out, Move base, unsigned int targets,
                                     unsigned int enemy) {
    // The loop test also guards __builtin_ctz, whose result is undefined for zero.
    while (targets) {
        const unsigned int bit = (unsigned int)__builtin_ctz(targets);
        targets &= targets - 1;
        *out++ = base + (bit << 8) + (((enemy >> bit) & 1) << 2);
    }
    return out;
}
#endif

// One word per target, ascending; the capture bit where an enemy stands.
static inline Move* add_targets(Move* out, int piece, int from, U64 targets, U64 enemy) {
#if defined(__i386__)
    // i386 walks each half with 32-bit words: the 64-bit scan, step and
    // shift take a branch and two to four instructions each.
    static_assert(MOVE_CAPTURE == 4, "the capture bit is bit 2");
    const Move base = make_word(piece, from, 0, 0);
    out = add_half_targets(out, base, (unsigned int)targets, (unsigned int)enemy);
    // The upper half starts at square 32. The to byte of `base` is 0 and a bit index is at most
    // 31, so the additions reach 63 at most and never carry into the from byte.
    return add_half_targets(out, base + (32 << 8), (unsigned int)(targets >> 32),
                            (unsigned int)(enemy >> 32));
#else
    while (targets) {
        const int to = pop_lowest(targets);
        *out++ = make_word(piece, from, to, ((enemy >> to) & 1) ? MOVE_CAPTURE : 0);
    }
    return out;
#endif
}

// The low two bits select the promotion piece, 0 to 3 for knight, bishop, rook and queen as
// move_to_text reads them. `flags` must arrive with both bits clear, or the four words would not
// be distinct.
static inline Move* add_promotions(Move* out, int pawn, int from, int to, Move flags) {
    Move base = make_word(pawn, from, to, flags);
    out[0] = base;
    out[1] = base | 1;
    out[2] = base | 2;
    out[3] = base | 3;
    return out + 4;
}

#if defined(__i386__)
// The pawn moves of one 32-bit half, whose first square is `first`.
static inline Move* add_half_pawn_row(Move* out, int pawn, unsigned int targets, int first,
                                      int delta, Move flags, unsigned int last_rank) {
    while (targets) {
        const int bit = __builtin_ctz(targets);
        targets &= targets - 1;
        const int to = first + bit;
        // `last_rank` is cut to the same half as `targets`, so one bit index serves both; `first`
        // is added only for the real square.
        if ((last_rank >> bit) & 1) {
            out = add_promotions(out, pawn, to - delta, to, flags | MOVE_PROMOTION);
        } else {
            *out++ = make_word(pawn, to - delta, to, flags);
        }
    }
    return out;
}
#endif

// Pawn moves of one shifted set: `delta` is to - from; targets on the last
// rank become four promotion words.
static inline Move* add_pawn_row(Move* out, int pawn, U64 targets, int delta, Move flags,
                                 U64 last_rank) {
#if defined(__i386__)
    // As add_targets: each half with 32-bit words.
    out = add_half_pawn_row(out, pawn, (unsigned int)targets, 0, delta, flags,
                            (unsigned int)last_rank);
    return add_half_pawn_row(out, pawn, (unsigned int)(targets >> 32), 32, delta, flags,
                             (unsigned int)(last_rank >> 32));
#else
    while (targets) {
        const int to = pop_lowest(targets);
        if ((last_rank >> to) & 1) {
            out = add_promotions(out, pawn, to - delta, to, flags | MOVE_PROMOTION);
        } else {
            *out++ = make_word(pawn, to - delta, to, flags);
        }
    }
    return out;
#endif
}

// Looks outward from the king: a piece of some kind attacks the king exactly when the same kind of
// attack from the king's square reaches it. The stored square is meaningful only when the count is
// one, the only case in which start_list reads it; with several checkers it is just the last one
// found.
void find_checkers(PlyState* state) {
    int own = side_to_move, enemy = own ^ 1;
    int k = lowest_bit_index(bitboards[piece_code(KING, own)]);
    U64 all = occupied_squares();
    U64 queens = bitboards[piece_code(QUEEN, enemy)];
    // Most kings have no enemy slider on their lines at all: skip the look-ups then.
    const U64 diagonal = bitboards[piece_code(BISHOP, enemy)] | queens,
              straight = bitboards[piece_code(ROOK, enemy)] | queens;
    U64 sliders = 0;
    if (bishop_lines[k] & diagonal) sliders |= bishop_attacks(k, all) & diagonal;
    if (rook_lines[k] & straight) sliders |= rook_attacks(k, all) & straight;
    // Mostly no slider gives check: spare the bit count then.
    int count = sliders ? popcount(sliders) : 0;
    int square = lowest_bit_index(sliders);
    // The squares an own pawn on k would attack are the squares from which an enemy pawn attacks
    // k, hence the table of the own colour.
    U64 pawns = pawn_attacks[own][k] & bitboards[piece_code(PAWN, enemy)];
    if (pawns) {
        count++;
        square = lowest_bit_index(pawns);
    }
    for (U64 knights = knight_attacks[k] & bitboards[piece_code(KNIGHT, enemy)]; knights;) {
        count++;
        square = pop_lowest(knights);
    }
    U64 king = bitboards[piece_code(KING, enemy)];
    if (king_attacks[k] & king) {
        count++;
        square = lowest_bit_index(king);
    }
    state->checkers = count;
    state->checker_square = square;
}

// Queens, rooks, bishops and knights of the side to move, in that order.
static inline Move* add_piece_moves(Move* out, int own, U64 all, U64 allowed, U64 enemy_occ) {
    // `b` is a copy, so popping its bits leaves the board alone. `allowed` alone decides between
    // all moves and captures; `enemy_occ` only sets the capture bit.
    for (U64 b = bitboards[piece_code(QUEEN, own)]; b;) {
        const int from = pop_lowest(b);
        out = add_targets(out, piece_code(QUEEN, own), from, queen_attacks(from, all) & allowed,
                          enemy_occ);
    }
    for (U64 b = bitboards[piece_code(ROOK, own)]; b;) {
        const int from = pop_lowest(b);
        out = add_targets(out, piece_code(ROOK, own), from, rook_attacks(from, all) & allowed,
                          enemy_occ);
    }
    for (U64 b = bitboards[piece_code(BISHOP, own)]; b;) {
        const int from = pop_lowest(b);
        out = add_targets(out, piece_code(BISHOP, own), from, bishop_attacks(from, all) & allowed,
                          enemy_occ);
    }
    for (U64 b = bitboards[piece_code(KNIGHT, own)]; b;) {
        const int from = pop_lowest(b);
        out = add_targets(out, piece_code(KNIGHT, own), from, knight_attacks[from] & allowed,
                          enemy_occ);
    }
    return out;
}

// Own pieces that stand alone between the king and an enemy slider.
static inline U64 pinned_pieces(int own, int k) {
    const int enemy = own ^ 1;
    const U64 queens = bitboards[piece_code(QUEEN, enemy)];
    // Snipers are picked by line alone, ignoring whatever stands in between; the loop below looks
    // at the blockers.
    U64 snipers = (rook_lines[k] & (bitboards[piece_code(ROOK, enemy)] | queens)) |
                  (bishop_lines[k] & (bitboards[piece_code(BISHOP, enemy)] | queens));
    const U64 all = occupied_squares();
    U64 pinned = 0;
    while (snipers) {
        const U64 inside = between[k][pop_lowest(snipers)] & all;
        // inside & (inside - 1) is zero when a single bit is set. With the king on e1, an enemy
        // rook on e8 and an own bishop alone on e3, the bishop is pinned; a second piece on e5
        // leaves two bits and no pin. A lone enemy blocker is removed by the occupancy mask.
        if (inside && !(inside & (inside - 1))) pinned |= inside & occupancy[own];
    }
    return pinned;
}

// The start of every list: the record reset, the checkers counted and the
// king's moves onto `king_allowed`. Sets the evasion mask for single check and
// hands back the king's square.
static inline Move* start_list(PlyState* state, int own, U64 king_allowed, U64 enemy_occ, U64* mask,
                               int* king_sq, int counted) {
    *mask = ~0ULL;
    state->evasion_mask = *mask;
    state->captured = NO_PIECE;
    state->move_count = 0;
    // A caller passing `counted` vouches that checkers and checker_square already describe this
    // position; everything below relies on them.
    if (!counted) find_checkers(state);
    int k = lowest_bit_index(bitboards[piece_code(KING, own)]);
    *king_sq = k;
    // The king's moves ignore the evasion mask, since the king may leave a check for squares off
    // the checking line.
    Move* out = add_targets(state->moves, piece_code(KING, own), k, king_attacks[k] & king_allowed,
                            enemy_occ);
    if (state->checkers == 1) {
        *mask = square_bit(state->checker_square) | between[state->checker_square][k];
        // The other pieces must capture the checker or step in between: a rook on e8 checking a
        // king on e1 leaves e2 to e8.
        state->evasion_mask = *mask;
    }
    // The conditional binds last: any check gives all ones, otherwise the set is the pinned pieces
    // plus the king's own square.
    state->pinned = state->checkers ? ~0ULL : pinned_pieces(own, k) | square_bit(k);
    return out;
}

// Pawn captures onto `targets`, toward the h-file first.
static inline Move* add_pawn_captures(Move* out, int own, U64 pawns, U64 targets) {
    // The file masks stop wrapping round the board edge: without them a pawn on h4 (31) shifted by
    // 9 would land on a6 (40). `own` doubles as the piece code, because the pawn codes 0 and 1
    // equal the colours.
    if (own == WHITE) {
        const U64 last = RANK_8;
        out = add_pawn_row(out, own, ((pawns & NOT_FILE_H) << 9) & targets, 9, MOVE_CAPTURE, last);
        return add_pawn_row(out, own, ((pawns & NOT_FILE_A) << 7) & targets, 7, MOVE_CAPTURE, last);
    }
    const U64 last = RANK_1;
    out = add_pawn_row(out, own, ((pawns & NOT_FILE_H) >> 7) & targets, -7, MOVE_CAPTURE, last);
    return add_pawn_row(out, own, ((pawns & NOT_FILE_A) >> 9) & targets, -9, MOVE_CAPTURE, last);
}

static inline int finish_list(PlyState* state, Move* out) {
    assert(out - state->moves <= MAX_MOVES);
    return state->move_count = (int)(out - state->moves);
}

// Appends in a fixed order: king, castling, pieces, pawn captures, pushes, en passant.
static inline int list_moves(PlyState* state, int counted) {
    int own = side_to_move;
    U64 own_occ = occupancy[own], enemy_occ = occupancy[own ^ 1];
    U64 all = own_occ | enemy_occ, empty = ~all;
    U64 mask;
    int k;
    Move* out = start_list(state, own, ~own_occ, enemy_occ, &mask, &k, counted);
    // Against two checkers only a king move can help, and the mask is still all ones here, so
    // going on would list useless moves.
    if (state->checkers >= 2) return finish_list(state, out);

    int king = piece_code(KING, own);
    int rights = state->castling_rights;
    // Only the right and the empty squares are tested, not checks or attacked squares, so the word
    // is a mere candidate. k + 2 relies on the right implying a king on its home square: e1 (4)
    // goes to g1 (6).
    if ((rights & kingside_rights[own]) && !(all & kingside_empty[own])) {
        *out++ = make_word(king, k, k + 2, MOVE_CASTLING);
    }
    if ((rights & queenside_rights[own]) && !(all & queenside_empty[own])) {
        *out++ = make_word(king, k, k - 2, MOVE_CASTLING);
    }

    out = add_piece_moves(out, own, all, ~own_occ & mask, enemy_occ);

    U64 pawns = bitboards[piece_code(PAWN, own)];
    out = add_pawn_captures(out, own, pawns, enemy_occ & mask);
    if (own == WHITE) {
        out = add_pawn_row(out, own, (pawns << 8) & empty & mask, 8, 0, RANK_8);
        // `empty` shifted by 8 demands that the skipped square be free too: for e2 to e4, e3 as
        // well as e4. The mask applies to the landing square alone, so a double push can block a
        // check that the single push cannot.
        out = add_pawn_row(out, own, (pawns << 16) & RANK_4 & empty & (empty << 8) & mask, 16,
                           MOVE_DOUBLE_PUSH, 0);
    } else {
        out = add_pawn_row(out, own, (pawns >> 8) & empty & mask, -8, 0, RANK_1);
        out = add_pawn_row(out, own, (pawns >> 16) & RANK_5 & empty & (empty >> 8) & mask, -16,
                           MOVE_DOUBLE_PUSH, 0);
    }

    int ep = state->ep_square;
    if (ep != NO_SQUARE) {
        // Attacks of an enemy pawn on the ep square point back at the own pawns able to capture
        // there. The evasion mask is left out on purpose: the captured pawn does not stand on the
        // target square, so masking would lose the capture of a checking pawn.
        for (U64 b = pawn_attacks[own ^ 1][ep] & pawns; b;)
            *out++ = make_word(piece_code(PAWN, own), pop_lowest(b), ep, MOVE_EN_PASSANT);
    }
    return finish_list(state, out);
}

// The king too is held to enemy-occupied squares. Castling and en passant are not listed, and in
// single check the mask still applies to pieces and pawns.
static inline int list_captures(PlyState* state, int counted) {
    int own = side_to_move;
    U64 own_occ = occupancy[own], enemy_occ = occupancy[own ^ 1];
    U64 empty = ~(own_occ | enemy_occ);
    U64 mask;
    int k;
    Move* out = start_list(state, own, enemy_occ, enemy_occ, &mask, &k, counted);
    if (state->checkers >= 2) return finish_list(state, out);

    out = add_piece_moves(out, own, own_occ | enemy_occ, enemy_occ & mask, enemy_occ);

    U64 pawns = bitboards[piece_code(PAWN, own)];
    out = add_pawn_captures(out, own, pawns, enemy_occ & mask);
    // Pushes only onto the seventh and the last rank.
    if (own == WHITE)
        out = add_pawn_row(out, own, (pawns << 8) & empty & mask & (RANK_7 | RANK_8), 8, 0, RANK_8);
    else
        out =
            add_pawn_row(out, own, (pawns >> 8) & empty & mask & (RANK_1 | RANK_2), -8, 0, RANK_1);
    return finish_list(state, out);
}

int generate_moves(PlyState* state) { return list_moves(state, 0); }
// The counted variants need find_checkers to have run on this very position; stale values would
// give a wrong mask or a wrong early return.
int generate_moves_counted(PlyState* state) { return list_moves(state, 1); }
int generate_captures(PlyState* state) { return list_captures(state, 0); }
int generate_captures_counted(PlyState* state) { return list_captures(state, 1); }

int generate_legal_moves(PlyState* state) {
    int keys[MAX_MOVES];
    int n = generate_moves(state);
    int legal = 0;
    PlyState* child = state->next;
    for (int i = 0; i < n; i++) {
        // A zero result means the move was refused and there is nothing to unmake.
        if (make_move(i, state, child)) {
            keys[i] = 1;
            legal++;
            unmake_move(i, state);
        } else {
            keys[i] = 0;
        }
    }
    // Sorting all n words moves the legal ones to the front: keys 1, 0, 1 become 1, 1, 0 and the
    // count becomes 2. The refused words stay in the array beyond move_count.
    sort_moves(keys, state->moves, n);
    state->move_count = legal;
    return legal;
}
