// The board diagram, the move text of the perft listing and of the protocol.
#include <gtest/gtest.h>
#include "unit/board_probe.h"
#include "unit/engine_fixture.h"

namespace {

// Rank 8 comes first and lower case is black. The rights read q, k, Q, K, not in FEN order.
const char START_BOARD[] =
    "\nrnbqkbnr\npppppppp\n........\n........\n........\n........\nPPPPPPPP\nRNBQKBNR\n"
    "\ncastling: qkQK\n";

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
    // Read after board_text, because that call refreshes the count. Rook e2 attacks e1 directly
    // and bishop b4 reaches it through c3 and d2, which makes 2.
    EXPECT_EQ(s->checkers, 2);
    EXPECT_NE(text.find("\ncheck!\n\ncastling: -\n"), std::string::npos);
    // Equal positions mean a single occurrence. They would also be equal if the text were absent,
    // so the search above has to succeed for this to prove anything.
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
    // Each right left out drops its letter without moving the others: KQq in the FEN prints as
    // qQK.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "castling: qkQK\n"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kk - 0 1", "castling: kK\n"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qq - 0 1", "castling: qQ\n"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQq - 0 1", "castling: qQK\n"},
    };
    for (const Case& c : cases) {
        std::string text = board_text(set_position(c.fen));
        // The castling line ends the diagram, so only the tail is compared and the board rows
        // don't matter.
        EXPECT_EQ(text.substr(text.size() - strlen(c.line)), c.line) << c.fen;
    }
}

TEST(PrintPerftMove, Forms) {
    struct Case {
        Move move;
        const char* text;
    };
    // Captures spend a column on the x and other moves end in a space, so both take seven
    // characters and the divide counts line up. Only the ep suffix runs longer.
    const Case cases[] = {
        {word(WHITE_PAWN, 12, 28, MOVE_DOUBLE_PUSH), " Pe2e4 "},
        {word(BLACK_KNIGHT, 45, 28, MOVE_CAPTURE), " nf6xe4"},
        {word(WHITE_PAWN, 36, 43, MOVE_EN_PASSANT), " Pe5xd6 ep"},
        {word(WHITE_KING, 4, 6, MOVE_CASTLING), " Ke1g1 "},
        {word(BLACK_PAWN, 12, 4, MOVE_PROMOTION | 3), " pe2e1 "},  // the new piece is not shown
        {word(BLACK_PAWN, 12, 5, MOVE_PROMOTION | MOVE_CAPTURE | 1), " pe2xf1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(captured_output([&] { print_perft_move(c.move); }), c.text);
    }
}

TEST(MoveText, Forms) {
    EXPECT_STREQ(move_to_text(0), "a1a1");
    EXPECT_STREQ(move_to_text(word(WHITE_PAWN, 52, 60, MOVE_PROMOTION | 3)), "e7e8q");
    // Promotion piece 0 is the knight, so the letter has to depend on the promotion flag and not
    // on a non-zero piece number.
    EXPECT_STREQ(move_to_text(word(WHITE_PAWN, 52, 61, MOVE_PROMOTION | MOVE_CAPTURE | 0)),
                 "e7f8n");
    EXPECT_STREQ(move_to_text(word(WHITE_KING, 4, 6, MOVE_CASTLING)), "e1g1");
    EXPECT_STREQ(move_to_text(word(BLACK_KING, 60, 58, MOVE_CASTLING)), "e8c8");
    EXPECT_STREQ(move_to_text(word(WHITE_PAWN, 36, 43, MOVE_EN_PASSANT)), "e5d6");
    // Only the squares matter here: 63 is h8 and 0 is a1, whatever the piece code.
    EXPECT_STREQ(move_to_text((63u << 16) | (0u << 8)), "h8a1");
}

}  // namespace
