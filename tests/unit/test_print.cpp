// The board diagram, move text and the move list of a position command.
#include <gtest/gtest.h>
#include "unit/board_probe.h"
#include "unit/engine_fixture.h"

namespace {

const char START_BOARD[] =
    "\nrnbqkbnr\npppppppp\n........\n........\n........\n........\nPPPPPPPP\nRNBQKBNR\n"
    "\ncastling: qkQK\n";

std::string board_text(PlyState* s) {
    return captured_output([&] { print_board(s); });
}

TEST(PrintBoard, StartPosition) { EXPECT_EQ(board_text(set_position(START_FEN)), START_BOARD); }

TEST(PrintBoard, CheckAndCastlingLines) {
    // The check count is brought up to date for the position shown.
    PlyState* s = set_position("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
    EXPECT_EQ(board_text(s),
              "\n....k...\n........\n........\n........\n........\n........\n....r...\n....K...\n"
              "\ncheck!\n\ncastling: -\n");
    // Double check prints the line once.
    s = set_position("4k3/8/8/8/1b6/8/4r3/4K3 w - - 0 1");
    std::string text = board_text(s);
    EXPECT_EQ(s->checkers, 2);
    EXPECT_NE(text.find("\ncheck!\n\ncastling: -\n"), std::string::npos);
    EXPECT_EQ(text.find("check!"), text.rfind("check!"));
    // After a move played in place the record still shows the check it gives.
    s = set_position("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    parse_moves("a1a8", s);
    EXPECT_NE(board_text(s).find("check!"), std::string::npos);
}

TEST(PrintBoard, CastlingTextOrder) {
    struct Case {
        const char* fen;
        const char* line;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "castling: qkQK\n"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kk - 0 1", "castling: kK\n"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qq - 0 1", "castling: qQ\n"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQq - 0 1", "castling: qQK\n"},
    };
    for (const Case& c : cases) {
        std::string text = board_text(set_position(c.fen));
        EXPECT_EQ(text.substr(text.size() - strlen(c.line)), c.line) << c.fen;
    }
}

Move word(int piece, int from, int to, Move flags) {
    return ((Move)piece << 24) | ((Move)from << 16) | ((Move)to << 8) | flags;
}

TEST(PrintPerftMove, Forms) {
    struct Case {
        Move move;
        const char* text;
    };
    const Case cases[] = {
        {word(1, 12, 28, MOVE_DOUBLE_PUSH), " Pe2e4 "},
        {word(2, 45, 28, MOVE_CAPTURE), " nf6xe4"},
        {word(1, 36, 43, MOVE_EN_PASSANT), " Pe5xd6 ep"},
        {word(11, 4, 6, MOVE_CASTLING), " Ke1g1 "},
        {word(0, 12, 4, MOVE_PROMOTION | 3), " pe2e1 "},  // the new piece is not shown
        {word(0, 12, 5, MOVE_PROMOTION | MOVE_CAPTURE | 1), " pe2xf1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(captured_output([&] { print_perft_move(c.move); }), c.text);
    }
}

TEST(MoveText, Forms) {
    EXPECT_STREQ(move_to_text(0), "a1a1");
    EXPECT_STREQ(move_to_text(word(1, 52, 60, MOVE_PROMOTION | 3)), "e7e8q");
    EXPECT_STREQ(move_to_text(word(1, 52, 61, MOVE_PROMOTION | MOVE_CAPTURE | 0)), "e7f8n");
    EXPECT_STREQ(move_to_text(word(11, 4, 6, MOVE_CASTLING)), "e1g1");
    EXPECT_STREQ(move_to_text(word(0, 60, 58, MOVE_CASTLING)), "e8c8");
    EXPECT_STREQ(move_to_text(word(1, 36, 43, MOVE_EN_PASSANT)), "e5d6");
    EXPECT_STREQ(move_to_text((63u << 16) | (0u << 8)), "h8a1");
}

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
