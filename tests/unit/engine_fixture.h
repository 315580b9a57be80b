#pragma once
#include <cstdlib>
#include "board/board.h"
#include "eval/eval.h"
#include "search/search.h"
#include "uci/uci.h"

// The start-up steps that build the tables, without the banner or the log.
inline void init_engine_for_tests() {
    srand(1502314);
    hash_generation = 0;
    magics_file = fopen("magics.txt", "rb");
    init_engine();
    read_fen(START_FEN, ply_ring);
}

// Sets the game position from a FEN, as "position fen" does.
inline PlyState* set_position(const char* fen) {
    read_fen(fen, ply_ring);
    return ply_ring;
}
