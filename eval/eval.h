// Static evaluation and its tables.
#pragma once
#include "board/board.h"

extern int pst[PIECE_CODES][64];
extern int knight_tropism[64][64];
extern int bishop_tropism[64][64];
extern int rook_tropism[64][64];
extern int queen_tropism[64][64];

void init_piece_square_tables();
// The castling masks that make_move reads, and the king-tropism tables.
void init_square_tables();
void build_tropism(int origin, int piece_type);
int evaluate(PlyState* state);
// Nonzero when the processor has POPCNT and `evaluate` counts bits with it;
// set at start-up by `choose_evaluation`.
extern int use_popcnt;
void choose_evaluation();

// The evaluation split into its terms, each white-relative (what it adds to
// the white-relative sum), indexed by colour where a term exists per side.
// Filled by the same code path as `evaluate`; for tests and tools.
struct EvalTerms {
    int material;
    int king[2];
    int king_safe[2];
    int pawns[2];
    int passed[2];
    int knight_chase[2];
    int pieces[64];   // each knight, bishop, rook and queen, at its square
    int xray[2];      // the x-ray part of the pieces' terms
    int mobility[2];  // the mobility part of the pieces' terms
    int bishop_pair[2];
    int rook_files[2];
    int two_rooks[2];
    int sum;  // white-relative total before the final bonus and sign
};
// Returns what `evaluate` returns and fills `terms`.
int evaluate_terms(PlyState* state, EvalTerms* terms);
