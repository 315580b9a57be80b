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

const U64 CENTRE = 0x1818000000ULL;  // d4 e4 d5 e5
const U64 RING = 0x3c24243c0000ULL;  // the twelve squares around the centre
const U64 NOT_A_FILE = 0xfefefefefefefefeULL;
const U64 NOT_H_FILE = 0x7f7f7f7f7f7f7f7fULL;
const U64 FILE_A = 0x0101010101010101ULL, FILE_B = FILE_A << 1, FILE_C = FILE_A << 2;
const U64 FILE_F = FILE_A << 5, FILE_G = FILE_A << 6, FILE_H = FILE_A << 7;
const U64 KING_FILES_D_TO_H = 0xf8f8f8f8f8f8f8f8ULL;
const U64 KING_FILES_A_TO_E = 0x1f1f1f1f1f1f1f1fULL;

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

// Ranks above / below the rank of square s (empty past the edge).
inline U64 ranks_above(int s) { return ~0xFFULL << (8 * (s >> 3)); }
inline U64 ranks_below(int s) { return 0x00FFFFFFFFFFFFFFULL >> (8 * (7 - (s >> 3))); }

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
inline int popcount(U64 b) { return __builtin_popcountll(b); }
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
