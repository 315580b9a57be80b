// Static exchange evaluation of a capture, and the attackers of a square.
#include "search/search.h"

// Inlined into the exchange evaluation, which calls it for most captures.
__attribute__((always_inline)) static inline U64 attackers_of(U64 occ, int square) {
    U64 knights = bitboards[BLACK_KNIGHT] | bitboards[WHITE_KNIGHT];
    U64 kings = bitboards[BLACK_KING] | bitboards[WHITE_KING];
    U64 queens = bitboards[BLACK_QUEEN] | bitboards[WHITE_QUEEN];
    U64 rooks = bitboards[BLACK_ROOK] | bitboards[WHITE_ROOK] | queens;
    U64 bishops = bitboards[BLACK_BISHOP] | bitboards[WHITE_BISHOP] | queens;
    return (knight_attacks[square] & knights) |
           (pawn_attacks[WHITE][square] & bitboards[piece_code(PAWN, BLACK)]) |
           (pawn_attacks[BLACK][square] & bitboards[piece_code(PAWN, WHITE)]) |
           (king_attacks[square] & kings) | (rook_attacks(square, occ) & rooks) |
           (bishop_attacks(square, occ) & bishops);
}

U64 attackers_to(U64 occ, int square) { return attackers_of(occ, square); }

static inline int max_of(int a, int b) { return a > b ? a : b; }

// The piece on `square` leaves the exchange: the sliders it hid behind it join in.
static inline void take_out(int square, int to, U64& attackers, U64& occ) {
    const U64 bit = square_bit(square);
    attackers &= ~bit;
    occ &= ~bit;
    const U64 queens = bitboards[BLACK_QUEEN] | bitboards[WHITE_QUEEN];
    const int type = piece_type(mailbox[square]);
    if (type == PAWN) {
        const U64 bishops = bitboards[BLACK_BISHOP] | bitboards[WHITE_BISHOP];
        attackers |= bishop_attacks(to, occ) & (bishops | queens) & occ;
    } else if (type == ROOK || type == QUEEN) {
        const U64 rooks = bitboards[BLACK_ROOK] | bitboards[WHITE_ROOK];
        attackers |= ((rook_attacks(to, occ) & rooks) | (queen_attacks(to, occ) & queens)) & occ;
    } else if (type == BISHOP) {
        const U64 bishops = bitboards[BLACK_BISHOP] | bitboards[WHITE_BISHOP];
        attackers |=
            ((bishop_attacks(to, occ) & bishops) | (queen_attacks(to, occ) & queens)) & occ;
    }
}

// Swap-list exchange on the target square, least valuable attacker first.
int see(Move move) {
    const int from = move_from(move), to = move_to(move), piece = move_piece(move);
    // One entry per capture, and every capture removes one of at most 64 pieces.
    int gain[66];
    gain[0] = piece_values[mailbox[to]];
    gain[1] = piece_values[piece] - gain[0];
    // A victim worth more than the capturer: the attackers are not needed.
    if (max_of(-gain[0], gain[1]) < 0) return gain[0];
    U64 occ = occupied_squares();
    U64 attackers;
    const int type = piece_type(piece);
    if (type == QUEEN || type == KING) {
        attackers = attackers_of(occ, to);
        take_out(from, to, attackers, occ);
    } else {
        // A pawn, knight, bishop or rook uncovers exactly the sliders that see
        // the square once it has left: one look-up of the attackers instead of two.
        occ &= ~square_bit(from);
        attackers = attackers_of(occ, to) & occ;
    }
    int d = 1;
    int side = piece_colour(piece) ^ 1;
    // Mostly the exchange ends at once, with no attacker of the side left.
    while (attackers & occupancy[side]) {
        int square = -1;
        for (int t = PAWN; t <= KING; t++) {
            const U64 b = attackers & bitboards[piece_code(t, side)];
            if (b) {
                square = lowest_bit_index(b);
                break;
            }
        }
        if (square < 0) break;
        d++;
        gain[d] = piece_values[mailbox[square]] - gain[d - 1];
        if (max_of(-gain[d - 1], gain[d]) < 0) break;
        take_out(square, to, attackers, occ);
        side ^= 1;
    }
    for (int i = d - 1; i >= 1; i--) gain[i - 1] = -max_of(-gain[i - 1], gain[i]);
    return gain[0];
}
