// Small helpers shared by the search tests.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "unit/engine_fixture.h"

inline int sq(const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); }

// A move word as the generators write it: piece code, squares and flags.
inline Move word(int piece, const char* from, const char* to, Move flags = 0) {
    return ((Move)piece << 24) | ((Move)sq(from) << 16) | ((Move)sq(to) << 8) | flags;
}

// Piece codes.
enum { BP = 0, WP, BN, WN, BB, WB, BR, WR, BQ, WQ, BK, WK };

// Colour mirror of a FEN's placement and side to move (no castling, no en passant).
inline std::string mirror_fen(const std::string& fen) {
    std::string placement = fen.substr(0, fen.find(' '));
    std::string rest = fen.substr(fen.find(' ') + 1);
    std::string ranks[8];
    int r = 0;
    for (char c : placement) {
        if (c == '/') {
            r++;
            continue;
        }
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        ranks[r] += c;
    }
    std::string out;
    for (int i = 7; i >= 0; i--) out += ranks[i] + (i ? "/" : "");
    char side = rest[0] == 'w' ? 'b' : 'w';
    return out + " " + side + rest.substr(1);
}

inline Move mirror_move(Move m) {
    return ((Move)(move_piece(m) ^ 1) << 24) | ((Move)(move_from(m) ^ 56) << 16) |
           ((Move)(move_to(m) ^ 56) << 8) | (m & 0xFF);
}

// Runs f with standard output captured and answers what it printed.
template <class F>
std::string captured_output(F f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

// A clock the tests move by hand.
inline int& fake_now() {
    static int now = 0;
    return now;
}
inline int fake_clock() { return fake_now(); }
