// The move list of a position command.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "unit/board_probe.h"
#include "unit/engine_fixture.h"

namespace {

struct MoveListCase {
    const char* fen;
    const char* moves;
    const char* fen_after;  // four fields
    const char* output;     // the rest of the message after the board, or "" for none
};

std::string four_fields(PlyState* s) {
    char* text = write_fen(s);
    std::vector<std::string> fields = split_words(text);
    free(text);
    return fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3];
}

TEST(ParseMoves, Lists) {
    const char* start4 = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    const char* open4 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6";
    const MoveListCase cases[] = {
        {START_FEN, "e2e4 e7e5", open4, ""},
        {START_FEN, "  e2e4   e7e5  ", open4, ""},
        {START_FEN, "", start4, ""},
        {START_FEN, "   ", start4, ""},
        {START_FEN, "e2e4xyz e7e5", open4, ""},
        // Not a pair of squares: the rest is dropped without a word.
        {START_FEN, "e2e4 e7e5 0000 g1f3", open4, ""},
        {START_FEN, "e2e4 e7e5 E2E4", open4, ""},
        {START_FEN, "e2e4 e7e5 a1a1 g1f3", open4, ""},
        {START_FEN, "e2e4 e7e5 e2", open4, ""},
        // Squares that match no legal move: the message, the board and the rest.
        {START_FEN, "e2e4q", start4, "e2e4q\n"},
        {START_FEN, "e2e4 e7e5 e1e3 g1f3", open4, "e1e3 g1f3\n"},
        {START_FEN, "e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 e1e3",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - -", "e1e3\n"},
        // Letter-less promotion plays a knight, until a token has had a letter.
        {"8/k1P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8", "2N5/k7/8/8/8/8/8/4K3 b - -", ""},
        {"8/kPP5/8/8/8/8/8/4K3 w - - 0 1", "b7b8q a7a6 c7c8", "1Q6/2P5/k7/8/8/8/8/4K3 w - -",
         "c7c8\n"},
        {"8/kP1P4/8/8/8/8/8/4K3 w - - 0 1", "b7b8 a7b8 d7d8r", "1k1R4/8/8/8/8/8/8/4K3 b - -", ""},
        // Moving into check is refused like an unknown move.
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", "4k3/4r3/8/8/8/8/4N3/4K3 w - -", "e2c3\n"},
    };
    for (const MoveListCase& c : cases) {
        PlyState* s = set_position(c.fen);
        std::string out = captured_output([&] { parse_moves(c.moves, s); });
        EXPECT_EQ(four_fields(s), c.fen_after) << c.moves;
        if (!*c.output) {
            EXPECT_EQ(out, "") << c.moves;
            continue;
        }
        std::string expected =
            "info string Can't understand move line\n" + board_text(s) + c.output;
        EXPECT_EQ(out, expected) << c.moves;
    }
}

}  // namespace
