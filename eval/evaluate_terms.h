// The terms of the evaluation, included once for each way of counting bits
// (eval/evaluate.cpp); the tables they read come before the first inclusion.
// No include guard: it is meant to be read twice.

struct Frame {
    U64 occupied, empty;
    U64 not_own[2];        // by colour: squares without a piece of that colour
    U64 attacks[2];        // by colour: pawn attacks, then every piece scored so far
    U64 weak_pawns[2];     // undefended pawns with an enemy piece right in front
    U64 no_pawn_files[2];  // files without a pawn of that colour
    U64 king_zone[2];
    int king_sq[2];
    // Written by king_term and read by score_pieces: while a side's own king is not safe, its
    // pieces earn nothing for covering weak pawns, bearing on the enemy king's zone or x-rays.
    int king_safe[2];
    int castling;
    int s;  // the white-relative running sum
};

// The colour-templated terms count from their own side's view; this makes them white-relative for
// the running sum, so a black 12 becomes -12.
template <int C>
inline int signed_term(int v) {
    return C == WHITE ? v : -v;
}

// Rank 0 is the side's own back rank: e4 is square 28, rank 3 for white and 4 for black, so one
// bonus table serves both colours.
template <int C>
inline int relative_rank(int sq) {
    return C == WHITE ? sq >> 3 : 7 - (sq >> 3);
}

// Scores one king from its own side's view and sets king_safe on every path, so it must run before
// score_pieces. Masks are written for white, and rel turns them for the other colour. Without an
// enemy queen it returns early with the endgame table; otherwise the pawn shelter is charged and
// the middlegame table is used.
template <int C>
int king_term(Frame& f) {
    const int E = C ^ 1;
    const U64 K = bitboards[10 + C];
    const U64 P = bitboards[C];
    const int enemy_queen = bitboards[8 + E] != 0;
    const int idx = C == WHITE ? f.king_sq[C] ^ 56 : f.king_sq[C];
    int v = 0;
    if (K == rel<C>(0x10ULL)) {  // on its start square
        if (!(P & rel<C>(0x2000ULL))) v -= 10;
        // 0x6e is b1, c1, d1, f1 and g1: a piece of either colour there costs 3. With all five
        // filled, a pawn on f2 and an enemy queen, the king has lost 15 + 15 = 30 before the
        // shelter terms.
        v -= 3 * popcount(f.occupied & rel<C>(0x6eULL));
        if (!enemy_queen) {
            f.king_safe[C] = 1;
            return v + king_table_eg[idx];
        }
        v -= 15;
        f.king_safe[C] = 0;
    } else {
        // A king on a1, b1 or c1 with a pawn still on a2 or b2 loses 3, once even if both are
        // there.
        if ((K & rel<C>(0x7ULL)) && (P & rel<C>(0x300ULL))) v -= 3;
        if ((K & rel<C>(0xc0ULL)) && (P & rel<C>(0xc000ULL))) v -= 3;
        f.king_safe[C] = 1;
        if (!enemy_queen) return v + king_table_eg[idx];
    }
    // The enemy has a queen.
    if (!(K & rel<C>(0x80c0c7ULL))) {  // off the castled squares
        f.king_safe[C] = 0;
        // The start square is not among the castled squares, so an uncastled king also comes here
        // and pays 10 for each right already lost.
        if (!(f.castling & (C == WHITE ? CASTLE_WK : CASTLE_BK))) v -= 10;
        if (!(f.castling & (C == WHITE ? CASTLE_WQ : CASTLE_BQ))) v -= 10;
    }
    const U64 corner_h = rel<C>(0x80ULL), corner_a = rel<C>(0x1ULL);
    // Tested first, so a king on a file in both masks is judged by the f-, g- and h-pawns alone.
    if (K & KING_FILES_D_TO_H) {
        // A pawn on g2 costs nothing; with g2 empty, a pawn on g3 limits the loss to 30 instead of
        // 45. If the whole g-file has no own pawn, the file test below brings it to 55.
        if (!(P & rel<C>(0x4000ULL))) v -= (P & rel<C>(0x400000ULL)) ? 30 : 45;
        if (!(P & rel<C>(0x8000ULL))) v -= (P & rel<C>(0x800000ULL)) ? 22 : 33;
        if (!(P & rel<C>(0x2000ULL))) v -= (P & rel<C>(0x200000ULL)) ? 30 : 45;
        // In the corner the h-file is tested in place of the f-file, so at most two bare files are
        // charged.
        if (!(P & FILE_F) && K != corner_h) v -= 10;
        if (!(P & FILE_G)) v -= 10;
        if (!(P & FILE_H) && K == corner_h) v -= 10;
    } else if (K & KING_FILES_A_TO_E) {
        if (!(P & rel<C>(0x200ULL))) v -= (P & rel<C>(0x20000ULL)) ? 30 : 45;
        if (!(P & rel<C>(0x100ULL))) v -= (P & rel<C>(0x10000ULL)) ? 22 : 33;
        if (!(P & rel<C>(0x400ULL))) v -= (P & rel<C>(0x40000ULL)) ? 30 : 45;
        if (!(P & FILE_C) && K != corner_a) v -= 10;
        if (!(P & FILE_B)) v -= 10;
        if (!(P & FILE_A) && K == corner_a) v -= 10;
    }
    return v + king_table_mg[idx];
}

template <int C>
int pawn_structure_term(const Frame& f) {
    const int E = C ^ 1;
    const U64 P = bitboards[C];
    const U64 own_attacks = f.attacks[C];  // still the pawn attacks only
    int v = 0;

    // The shifted fill covers the squares in front of each pawn, so a pawn counts when another of
    // its side stands behind it on the file: two stacked pawns count once, three count twice.
    const U64 doubled = C == WHITE ? P & (north_fill(P) << 8) : P & (south_fill(P) >> 8);
    int count = popcount(P);
    if (count > 8) count = 8;
    v -= popcount(doubled) * doubled_penalty[count];

    v += pawn_centre_bonus[popcount(own_attacks & CENTRE)];
    v += pawn_ring_bonus[popcount(own_attacks & RING)];

    const U64 undefended = P & ~own_attacks;
    // weak_pawns also holds pawns stopped by a pawn, so an undefended pawn facing an enemy pawn
    // costs 7 here and 7 on the next line, 14 in all; one facing another piece costs 7.
    v -= 7 * popcount(undefended & ahead_of<C>(bitboards[E]));
    v -= 7 * popcount(f.weak_pawns[C]);

    // Neighbour files by unmasked shifts: the a- and h-files touch.
    const U64 files = file_fill(P);
    v -= 23 * popcount(P & ~((files >> 1) | (files << 1)));

    // Runs by square number, unmasked: the first pawn of a run of two or three.
    const U64 duos = P & (P >> 1) & ~(P << 1) & ~(P >> 2);
    const U64 trios = P & (P >> 1) & (P >> 2) & ~(P << 1) & ~(P >> 3);
    for (U64 b = duos; b; b &= b - 1) v += duo_bonus[relative_rank<C>(lowest_bit_index(b))];
    for (U64 b = trios; b; b &= b - 1) v += trio_bonus[relative_rank<C>(lowest_bit_index(b))];

    // Paid once, however many pawns have crossed into the enemy half.
    if (P & rel<C>(0xFFFFFFFF00000000ULL)) v += 15;

    // The mask is d2, e2, d3 and e3: a centre pawn there with a piece of its own side right in
    // front costs 12.
    v -= 12 * popcount(P & rel<C>(0x181800ULL) & ahead_of<C>(occupancy[C]));
    return v;
}

// A pawn counts as passed when its own file has no enemy pawn; the neighbour files matter only for
// the extra bonus of free_sides. Stacked pawns each score.
template <int C>
int passed_term(const Frame& f) {
    const int E = C ^ 1;
    const U64 open = f.no_pawn_files[E];
    // Both neighbour files must lack enemy pawns. The shifts are unmasked, so for an a-pawn the
    // h-file stands in as the other neighbour.
    const U64 free_sides = (open << 1) & (open >> 1);
    int v = 0;
    for (U64 b = bitboards[C] & open; b; b &= b - 1) {
        const U64 bit = b & (0 - b);
        const int r = relative_rank<C>(lowest_bit_index(b));
        v += passed_bonus[r];
        // Guarded means guarded by a pawn: f.attacks holds nothing else until score_pieces runs.
        if (bit & f.attacks[C]) v += passed_guarded_bonus[r];
        if (bit & free_sides) v += passed_free_bonus[r];
    }
    return v;
}

// A knight beside an empty square that an enemy pawn can reach.
template <int C>
int knight_chase_term(const Frame& f) {
    const U64 N = bitboards[2 + C];
    const U64 side = (N >> 1) | (N << 1);  // unmasked: the a- and h-files touch
    const U64 enemy_pawns = bitboards[C ^ 1];
    int v = 0;
    if (C == WHITE) {
        // A black pawn on e7 (52) shifts to e4 (28): with e4 and e5 empty and a white knight on d4
        // or f4, the side loses 24, once however many pawns fit. The next test is for pawns two
        // ranks away, and both can apply, for 40.
        if ((enemy_pawns >> 24) & 0xFF000000ULL & f.empty & side & (f.empty >> 8)) v -= 24;
        if (side & f.empty & (enemy_pawns >> 16)) v -= 16;
    } else {
        if (((enemy_pawns & 0xFF00ULL) << 24) & f.empty & side & (f.empty << 8)) v -= 24;
        if (side & f.empty & (enemy_pawns << 16)) v -= 16;
    }
    return v;
}

template <int TYPE>
inline U64 piece_attacks(int s, U64 occ) {
    if (TYPE == KNIGHT) return knight_attacks[s];
    if (TYPE == BISHOP) return bishop_attacks(s, occ);
    if (TYPE == ROOK) return rook_attacks(s, occ);
    return queen_attacks(s, occ);
}

// Enemy pieces standing right behind the first piece a slider hits. A piece
// hit directly is no x-ray and scores nothing here.
template <int C, int TYPE>
inline int xray_term(int s, U64 attacks, U64 occ) {
    const int E = C ^ 1;
    const U64 king = bitboards[10 + E];
    U64 targets = king;
    if (TYPE != QUEEN) targets |= bitboards[8 + E];
    if (TYPE == BISHOP) targets |= bitboards[6 + E];
    const U64 hit = attacks & occ;
    // All first-hit pieces are lifted at once and the attacks taken again; what is newly reached
    // and occupied stands second on its line.
    const U64 behind = piece_attacks<TYPE>(s, occ ^ hit) & occ & ~hit & targets;
    int v = 0;
    for (U64 b = behind; b; b &= b - 1) {
        const int t = lowest_bit_index(b);
        // With a white rook on e1 and the black king on e8, a white knight on e4 gives 35, as
        // moving it opens the line; a black knight there gives 30.
        const int own_blocker = (between[s][t] & hit & occupancy[C]) != 0;
        if (king & (b & (0 - b))) v += own_blocker ? 35 : 30;
        else v += own_blocker ? 7 : 12;
    }
    return v;
}

template <int TYPE>
inline int tropism(int king_sq, int s) {
    if (TYPE == KNIGHT) return knight_tropism[king_sq][s];
    if (TYPE == BISHOP) return bishop_tropism[king_sq][s];
    if (TYPE == ROOK) return rook_tropism[king_sq][s];
    return queen_tropism[king_sq][s];
}

template <int TYPE>
inline int mobility(int ahead, int behind) {
    if (TYPE == KNIGHT) return knight_ahead[ahead] + knight_behind[behind];
    if (TYPE == BISHOP) return bishop_ahead[ahead] + bishop_behind[behind];
    if (TYPE == ROOK) return rook_ahead[ahead] + rook_behind[behind];
    if (ahead > 14) ahead = 14;  // a queen can see up to 21 squares ahead
    return queen_ahead[ahead] + queen_behind[behind];
}

// Every piece of one kind and colour, lowest square first.
template <int C, int TYPE, bool TRACE>
inline void score_pieces(Frame& f, EvalTerms* trace) {
    const int E = C ^ 1;
    // The same code indexes bitboards and pst, so it must agree with the piece_code that fills
    // pst.
    const int code = 2 * TYPE + C;
    for (U64 b = bitboards[code]; b; b &= b - 1) {
        const int s = lowest_bit_index(b);
        int v = pst[code][s];
        const U64 a = piece_attacks<TYPE>(s, f.occupied);
        if (f.king_safe[C]) {
            // Both sets are mostly empty: skip the bit count then.
            const U64 defended = a & f.weak_pawns[C];
            if (defended) v += 8 * popcount(defended);
            const U64 near_king = a & f.king_zone[E];
            if (near_king) v += 4 * popcount(near_king);
            if (TYPE != KNIGHT) {
                const int x = xray_term<C, TYPE>(s, a, f.occupied);
                v += x;
                // The trace's x-ray and mobility sums are already part of trace->pieces, so adding
                // them to the piece values would count them twice.
                if (TRACE) trace->xray[C] += signed_term<C>(x);
            }
        }
        v += tropism<TYPE>(f.king_sq[E], s);
        f.attacks[C] |= a;
        // Squares held by own pieces or attacked by the enemy so far do not count. Only the other
        // side's set is read, so the order of pieces within one kind does not change their
        // mobility.
        const U64 m = a & f.not_own[C] & ~f.attacks[E];
        const U64 above = ranks_above(s), below = ranks_below(s);
        U64 ahead, behind;
        if (TYPE == KNIGHT || TYPE == BISHOP) {
            ahead = C == WHITE ? above : below;
            behind = C == WHITE ? below : above;
        } else {  // rooks and queens count their own rank as ahead
            ahead = C == WHITE ? ~below : ~above;
            behind = C == WHITE ? below : above;
        }
        const int mob = mobility<TYPE>(popcount(m & ahead), popcount(m & behind));
        v += mob;
        if (TRACE) trace->mobility[C] += signed_term<C>(mob);
        f.s += signed_term<C>(v);
        if (TRACE) trace->pieces[s] = signed_term<C>(v);
    }
}

template <int C, bool TRACE>
inline void score_knights(Frame& f, EvalTerms* trace) {
    const int chase = signed_term<C>(knight_chase_term<C>(f));
    f.s += chase;
    if (TRACE) trace->knight_chase[C] = chase;
    score_pieces<C, KNIGHT, TRACE>(f, trace);
}

template <int C, bool TRACE>
inline void score_bishops(Frame& f, EvalTerms* trace) {
    score_pieces<C, BISHOP, TRACE>(f, trace);
    const U64 B = bitboards[4 + C];
    // True from two bishops up; the bonus is paid once, whatever colour of square they stand on.
    if (B & (B - 1)) {
        f.s += signed_term<C>(15);
        if (TRACE) trace->bishop_pair[C] = signed_term<C>(15);
    }
}

template <int C, bool TRACE>
inline void score_rooks(Frame& f, EvalTerms* trace) {
    const U64 R = bitboards[6 + C];
    // A rook on a file with no pawns at all is in both sets and gets 22 + 12 = 34; with only own
    // pawns on the file it gets 12.
    const int files =
        signed_term<C>(22 * popcount(R & f.no_pawn_files[WHITE] & f.no_pawn_files[BLACK]) +
                       12 * popcount(R & f.no_pawn_files[C ^ 1]));
    f.s += files;
    if (TRACE) trace->rook_files[C] = files;
    score_pieces<C, ROOK, TRACE>(f, trace);
    const U64 rest = R & (R - 1);
    if (rest && !(rest & (rest - 1))) {  // exactly two rooks
        const int r1 = lowest_bit_index(R), r2 = lowest_bit_index(rest);
        const int pair = signed_term<C>(-2 * popcount(between[r2][r1] & occupancy[C]));
        f.s += pair;
        if (TRACE) trace->two_rooks[C] = pair;
    }
}

// With TRACE set, the caller must pass a zeroed trace: some fields are added to, and others are
// written only when their term applies. Without it, trace is never touched.
template <bool TRACE>
int evaluate_body(PlyState* state, EvalTerms* trace) {
    Frame f;
    f.occupied = occupancy[WHITE] | occupancy[BLACK];
    f.empty = ~f.occupied;
    f.not_own[WHITE] = ~occupancy[WHITE];
    f.not_own[BLACK] = ~occupancy[BLACK];
    // Both kings must be on the board, since their squares index the attack and tropism tables.
    f.king_sq[WHITE] = lowest_bit_index(bitboards[11]);
    f.king_sq[BLACK] = lowest_bit_index(bitboards[10]);
    f.king_zone[WHITE] = king_attacks[f.king_sq[WHITE]];
    f.king_zone[BLACK] = king_attacks[f.king_sq[BLACK]];
    f.castling = state->castling_rights;

    const U64 P = bitboards[1], p = bitboards[0];
    // The file masks stop a capture from wrapping round the board edge: a pawn on e4 (28) gives d5
    // (35) and f5 (37).
    f.attacks[WHITE] = ((P & NOT_A_FILE) << 7) | ((P & NOT_H_FILE) << 9);
    f.attacks[BLACK] = ((p & NOT_A_FILE) >> 9) | ((p & NOT_H_FILE) >> 7);
    f.weak_pawns[WHITE] = P & ~f.attacks[WHITE] & ahead_of<WHITE>(occupancy[BLACK]);
    f.weak_pawns[BLACK] = p & ~f.attacks[BLACK] & ahead_of<BLACK>(occupancy[WHITE]);
    f.no_pawn_files[WHITE] = ~file_fill(P);
    f.no_pawn_files[BLACK] = ~file_fill(p);

    f.s = material[WHITE] - material[BLACK];
    if (TRACE) trace->material = f.s;

    int t = king_term<WHITE>(f);
    f.s += t;
    if (TRACE) trace->king[WHITE] = t;
    t = -king_term<BLACK>(f);
    f.s += t;
    if (TRACE) trace->king[BLACK] = t;

    // The pawn and passed terms read f.attacks as pawn attacks, so they must come before the first
    // score_pieces call.
    t = pawn_structure_term<WHITE>(f);
    f.s += t;
    if (TRACE) trace->pawns[WHITE] = t;
    t = -pawn_structure_term<BLACK>(f);
    f.s += t;
    if (TRACE) trace->pawns[BLACK] = t;

    t = passed_term<WHITE>(f);
    f.s += t;
    if (TRACE) trace->passed[WHITE] = t;
    t = -passed_term<BLACK>(f);
    f.s += t;
    if (TRACE) trace->passed[BLACK] = t;

    // The order is part of the score: each call adds to f.attacks, which limits the other side's
    // later mobility. White knights are held back by black's pawns alone, black queens by white's
    // pawns and all its pieces but the king.
    score_knights<WHITE, TRACE>(f, trace);
    score_knights<BLACK, TRACE>(f, trace);
    score_bishops<WHITE, TRACE>(f, trace);
    score_bishops<BLACK, TRACE>(f, trace);
    score_rooks<WHITE, TRACE>(f, trace);
    score_rooks<BLACK, TRACE>(f, trace);
    score_pieces<WHITE, QUEEN, TRACE>(f, trace);
    score_pieces<BLACK, QUEEN, TRACE>(f, trace);

    if (TRACE) {
        trace->sum = f.s;
        trace->king_safe[WHITE] = f.king_safe[WHITE];
        trace->king_safe[BLACK] = f.king_safe[BLACK];
    }
    // The 15 is added before the sign is turned and is not in trace->sum: a sum of 20 returns 35
    // with white to move and -35 with black.
    const int r = f.s + 15;  // favours white whichever side is to move
    return side_to_move == WHITE ? r : -r;
}
