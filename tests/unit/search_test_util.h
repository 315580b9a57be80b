// Small helpers shared by the search tests.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "unit/engine_fixture.h"
#include "unit/test_helpers.h"

// Colour mirror of a FEN's placement and side to move (no castling, no en passant).
inline std::string mirror_fen(const std::string& fen) {
    std::string rest = fen.substr(fen.find(' ') + 1);
    char side = rest[0] == 'w' ? 'b' : 'w';
    return mirror_placement(fen.substr(0, fen.find(' '))) + " " + side + rest.substr(1);
}

inline Move mirror_move(Move m) {
    return ((Move)(move_piece(m) ^ 1) << 24) | ((Move)(move_from(m) ^ 56) << 16) |
           ((Move)(move_to(m) ^ 56) << 8) | (m & 0xFF);
}

// A clock the tests move by hand.
inline int& fake_now() {
    static int now = 0;
    return now;
}
inline int fake_clock() { return fake_now(); }

// Standard input replaced by an empty pipe while it lives: the polls of a long
// search find no input and no end of input.
struct EmptyStdin {
    int saved = -1, feed = -1;
    EmptyStdin() {
        int fds[2];
        if (pipe(fds) != 0) return;
        saved = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
        feed = fds[1];
        input_restart();
    }
    ~EmptyStdin() {
        if (feed < 0) return;
        close(feed);
        dup2(saved, 0);
        close(saved);
        input_restart();
    }
    bool ok() const { return feed >= 0; }
};
