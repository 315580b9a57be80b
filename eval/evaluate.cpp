// Static evaluation: one pass over the board adding white-relative terms.
#include <cstring>
#include "eval/eval.h"

namespace {

// Both written as a diagram seen from white (index 0 = a8); white reads sq ^ 56.
// clang-format off
const int king_table_mg[64] = {
    -3, -4, -4, -5, -5, -4, -4, -3,
    -3, -4, -4, -5, -5, -4, -4, -3,
    -3, -4, -4, -5, -5, -4, -4, -3,
    -3, -4, -4, -5, -5, -4, -4, -3,
    -2, -3, -3, -4, -4, -3, -3, -2,
    -1, -2, -2, -2, -2, -2, -2, -1,
     2,  2,  0,  0,  0,  0,  2,  2,
     2,  3,  1,  0,  0,  1,  3,  2,
};

const int king_table_eg[64] = {
    -5, -4, -3, -2, -2, -3, -4, -5,
    -3, -2, -1,  0,  0, -1, -2, -3,
    -3, -1,  2,  3,  3,  2, -1, -3,
    -3, -1,  3,  4,  4,  3, -1, -3,
    -3, -1,  3,  4,  4,  3, -1, -3,
    -3, -1,  2,  3,  3,  2, -1, -3,
    -3, -3,  0,  0,  0,  0, -3, -3,
    -5, -3, -3, -3, -3, -3, -3, -5,
};
// clang-format on

const int doubled_penalty[9] = {47, 47, 47, 33, 29, 20, 25, 11, 19};
const int pawn_centre_bonus[5] = {-9, 1, 10, 15, 17};
const int pawn_ring_bonus[13] = {-6, -5, -3, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10};
const int duo_bonus[8] = {0, 0, 12, 22, 35, 48, 60, 200};
const int trio_bonus[8] = {0, 0, 13, 22, 37, 50, 75, 300};
const int passed_bonus[8] = {0, 0, 1, 6, 16, 36, 76, 0};
const int passed_guarded_bonus[8] = {0, 0, 1, 2, 5, 8, 12, 0};
const int passed_free_bonus[8] = {0, 0, 1, 3, 7, 10, 16, 0};

const int knight_ahead[5] = {-3, -2, 0, 1, 2};
const int knight_behind[5] = {-4, -2, -1, 0, 1};
const int bishop_ahead[15] = {-7, -1, -1, -1, 0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 5};
const int bishop_behind[15] = {-7, -1, -1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const int rook_ahead[15] = {-3, -1, -1, 0, 0, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
const int rook_behind[15] = {-5, -1, -1, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6};
const int queen_ahead[15] = {-1, -1, -1, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3};
const int queen_behind[15] = {-2, -1, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3};

const U64 CENTRE = square_bit(D4) | square_bit(E4) | square_bit(D5) | square_bit(E5);
const U64 RING = 0x3c24243c0000ULL;  // the twelve squares around the centre, c3-f3 to c6-f6
const U64 KING_FILES_D_TO_H = FILE_D | FILE_E | FILE_F | FILE_G | FILE_H;
const U64 KING_FILES_A_TO_E = FILE_A | FILE_B | FILE_C | FILE_D | FILE_E;
// Squares seen from white; rel<C> turns them to black's side.
const U64 PIECE_HOMES = square_bit(B1) | square_bit(C1) | square_bit(D1) | square_bit(F1) |
                        square_bit(G1);  // knights, bishops and queen before they move
const U64 QUEENSIDE_CORNER = square_bit(A1) | square_bit(B1) | square_bit(C1);
const U64 QUEENSIDE_CORNER_PAWNS = square_bit(A2) | square_bit(B2);
const U64 KINGSIDE_CORNER = square_bit(G1) | square_bit(H1);
const U64 KINGSIDE_CORNER_PAWNS = square_bit(G2) | square_bit(H2);
const U64 CASTLED_SQUARES =
    QUEENSIDE_CORNER | KINGSIDE_CORNER | KINGSIDE_CORNER_PAWNS | square_bit(H3);
const U64 CENTRE_PAWN_SQUARES = square_bit(D2) | square_bit(E2) | square_bit(D3) | square_bit(E3);
const U64 ENEMY_HALF = RANK_5 | RANK_6 | RANK_7 | RANK_8;

// The same squares seen from black: ranks swapped.
constexpr U64 flip(U64 b) {
    return (b << 56) | ((b << 40) & 0x00ff000000000000ULL) | ((b << 24) & 0x0000ff0000000000ULL) |
           ((b << 8) & 0x000000ff00000000ULL) | ((b >> 8) & 0x00000000ff000000ULL) |
           ((b >> 24) & 0x0000000000ff0000ULL) | ((b >> 40) & 0x000000000000ff00ULL) | (b >> 56);
}
template <int C>
constexpr U64 rel(U64 white_squares) {
    return C == WHITE ? white_squares : flip(white_squares);
}

inline U64 north_fill(U64 b) {
    b |= b << 8;
    b |= b << 16;
    return b | (b << 32);
}
inline U64 south_fill(U64 b) {
    b |= b >> 8;
    b |= b >> 16;
    return b | (b >> 32);
}
inline U64 file_fill(U64 b) { return north_fill(b) | south_fill(b); }

// Squares one step ahead of `b` from colour C's side, moved back onto `b`'s
// squares: bit s is set when square s + 8 (white) or s - 8 (black) is in `b`.
template <int C>
inline U64 ahead_of(U64 b) {
    return C == WHITE ? b >> 8 : b << 8;
}

// Ranks above / below each rank (empty past the edge): a load instead of the shifts.
constexpr U64 RANKS_ABOVE[8] = {~RANK_1,       ~RANK_1 << 8,  ~RANK_1 << 16, ~RANK_1 << 24,
                                ~RANK_1 << 32, ~RANK_1 << 40, ~RANK_1 << 48, ~RANK_1 << 56};
constexpr U64 RANKS_BELOW[8] = {~RANK_8 >> 56, ~RANK_8 >> 48, ~RANK_8 >> 40, ~RANK_8 >> 32,
                                ~RANK_8 >> 24, ~RANK_8 >> 16, ~RANK_8 >> 8,  ~RANK_8};
inline U64 ranks_above(int s) { return RANKS_ABOVE[s >> 3]; }
inline U64 ranks_below(int s) { return RANKS_BELOW[s >> 3]; }

// The terms that the pawns of both sides alone decide, by pawn structure: a
// search meets few structures and each of them many times. The white pawns
// are kept complemented, so that an empty entry stands for a board full of
// white pawns, which no position has.
struct PawnCacheEntry {
    U64 not_white;
    U64 black;
    int pawn_only;  // white-relative
};
const int PAWN_CACHE_BITS = 12;
PawnCacheEntry pawn_cache[1 << PAWN_CACHE_BITS];
inline PawnCacheEntry* pawn_cache_slot(U64 white, U64 black) {
    const U64 mixed = (white ^ (black * 0x9E3779B97F4A7C15ULL)) * 0xD6E8FEB86659FD93ULL;
    return &pawn_cache[mixed >> (64 - PAWN_CACHE_BITS)];
}

// The evaluation counts bits at every turn. A processor with POPCNT counts
// them in one instruction, so the terms are built twice, once for such
// processors; both count alike and give the same scores.
namespace portable {
#include "eval/evaluate_terms.inc"
}  // namespace portable

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VOK_POPCNT_VARIANT 1
#if defined(__clang__)  // clang ignores the GCC target pragmas
#pragma clang attribute push(__attribute__((target("popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("popcnt")
#endif
namespace with_popcnt {
inline int popcount(U64 b) {
#if defined(__i386__)
    // The 64-bit builtin becomes a call to the library's table count where the
    // profile finds a block cold; the halves always take two POPCNTs.
    return __builtin_popcount((unsigned int)b) + __builtin_popcount((unsigned int)(b >> 32));
#else
    return __builtin_popcountll(b);
#endif
}
#include "eval/evaluate_terms.inc"
}  // namespace with_popcnt
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

}  // namespace

int use_popcnt;

void choose_evaluation() {
#ifdef VOK_POPCNT_VARIANT
    __builtin_cpu_init();
    use_popcnt = __builtin_cpu_supports("popcnt") ? 1 : 0;
#else
    use_popcnt = 0;
#endif
}

int evaluate(PlyState* state) {
#ifdef VOK_POPCNT_VARIANT
    if (use_popcnt) return with_popcnt::evaluate_body<false>(state, nullptr);
#endif
    return portable::evaluate_body<false>(state, nullptr);
}

int evaluate_terms(PlyState* state, EvalTerms* terms) {
    memset(terms, 0, sizeof *terms);
#ifdef VOK_POPCNT_VARIANT
    if (use_popcnt) return with_popcnt::evaluate_body<true>(state, terms);
#endif
    return portable::evaluate_body<true>(state, terms);
}
