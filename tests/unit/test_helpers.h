// Helpers every test file may use: move words, colour mirrors and captured
// output.
#pragma once
#include <gtest/gtest.h>
#include <cctype>
#include <string>
#include "board/board.h"

// A move word as the generators write it: piece code, squares and flags.
inline Move word(int piece, int from, int to, Move flags = 0) {
    return ((Move)piece << 24) | ((Move)from << 16) | ((Move)to << 8) | flags;
}
inline Move word(int piece, const char* from, const char* to, Move flags = 0) {
    return word(piece, square_named(from), square_named(to), flags);
}

// The placement of a FEN flipped by rank with the colours swapped.
inline std::string mirror_placement(const std::string& placement) {
    std::string out;
    size_t end = placement.size();
    while (true) {
        size_t slash = placement.rfind('/', end - 1);
        size_t start = slash == std::string::npos ? 0 : slash + 1;
        std::string rank = placement.substr(start, end - start);
        for (char& ch : rank) ch = isupper((unsigned char)ch) ? tolower(ch) : toupper(ch);
        if (!out.empty()) out += '/';
        out += rank;
        if (slash == std::string::npos) break;
        end = slash;
    }
    return out;
}

// The text of everything `fn` sends to standard output.
template <class F>
std::string captured_output(F fn) {
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}
