// Static evaluation and its tables.
#pragma once
#include "board/board.h"

extern int pst[12][64];
extern int knight_tropism[64][64];
extern int bishop_tropism[64][64];
extern int rook_tropism[64][64];
extern int queen_tropism[64][64];

void init_piece_square_tables();
void init_square_tables();
void build_tropism(int origin, int piece_type);
int evaluate(PlyState* state);
