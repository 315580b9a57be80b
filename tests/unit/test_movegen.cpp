// Move generation: list order, move words, check shortcuts, the capture list
// and the legal list.
#include <gtest/gtest.h>
#include <algorithm>
#include "unit/board_probe.h"
#include "unit/engine_fixture.h"
#include "unit/test_positions.h"

namespace {

const char* const KIWIPETE = position_fen("kiwipete");

std::vector<std::string> generated(const char* fen) {
    PlyState* s = set_position(fen);
    int n = generate_moves(s);
    return list_text(s, n);
}

std::vector<std::string> words(const char* text) { return split_words(text); }

TEST(MoveGeneration, StartPositionListOrder) {
    EXPECT_EQ(generated(START_FEN),
              words("b1a3 b1c3 g1f3 g1h3 a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 "
                    "a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4"));
    PlyState* s = ply_ring;
    // Knights carry their own code, pawns theirs; double steps carry only their flag.
    EXPECT_EQ(s->moves[0], (Move)((3u << 24) | (1u << 16) | (16u << 8)));
    EXPECT_EQ(s->moves[16], (Move)((1u << 24) | (12u << 16) | (28u << 8) | MOVE_DOUBLE_PUSH));
    EXPECT_EQ(s->moves[8], (Move)((1u << 24) | (12u << 16) | (20u << 8)));
}

TEST(MoveGeneration, BlackListAfterE2E4) {
    set_position(START_FEN);
    ASSERT_EQ(play_move((12u << 16) | (28u << 8), 0, ply_ring), 1);
    int n = generate_moves(ply_ring);
    EXPECT_EQ(list_text(ply_ring, n),
              words("b8a6 b8c6 g8f6 g8h6 a7a6 b7b6 c7c6 d7d6 e7e6 f7f6 g7g6 h7h6 "
                    "a7a5 b7b5 c7c5 d7d5 e7e5 f7f5 g7g5 h7h5"));
    EXPECT_EQ(move_piece(ply_ring->moves[0]), 2);
    EXPECT_EQ(move_piece(ply_ring->moves[4]), 0);
}

TEST(MoveGeneration, DoubleCheckListsKingMovesOnly) {
    // Rook e2 and bishop b4 both check; castling rights are held but unused.
    PlyState* s = set_position("4k3/8/8/8/1b6/8/4r3/R3K2R w KQ - 0 1");
    int n = generate_moves(s);
    EXPECT_EQ(s->checkers, 2);
    EXPECT_EQ(s->evasion_mask, ~0ULL);
    EXPECT_EQ(list_text(s, n), words("e1d1 e1f1 e1d2 e1e2 e1f2"));
    EXPECT_EQ(s->moves[3] & MOVE_FLAGS, MOVE_CAPTURE);
    for (int i = 0; i < n; i++) EXPECT_EQ(move_piece(s->moves[i]), 11);
}

TEST(MoveGeneration, SingleCheckByKnightOnlyCapturesIt) {
    // Castling is still listed (making it refuses it); the other pieces must take d3.
    PlyState* s = set_position("4k3/8/8/8/8/3n4/2P1P3/R3K2R w KQ - 0 1");
    int n = generate_moves(s);
    EXPECT_EQ(s->checkers, 1);
    EXPECT_EQ(s->checker_square, 19);
    EXPECT_EQ(s->evasion_mask, square_bit(19));
    EXPECT_EQ(list_text(s, n), words("e1d1 e1f1 e1d2 e1f2 e1g1 e1c1 c2d3 e2d3"));
    EXPECT_EQ(s->moves[4] & MOVE_FLAGS, MOVE_CASTLING);
    EXPECT_EQ(s->moves[6] & MOVE_FLAGS, MOVE_CAPTURE);

    n = generate_legal_moves(s);
    EXPECT_EQ(n, 5);
    std::vector<std::string> legal = list_text(s, n);
    for (const char* castle : {"e1g1", "e1c1"})
        EXPECT_EQ(std::count(legal.begin(), legal.end(), castle), 0) << castle;
}

TEST(MoveGeneration, SingleCheckBySliderAllowsBlocks) {
    // Queen a5 checks along a5-e1: c2c3 and b2b4 block, b2b3 and c2c4 do not.
    PlyState* s = set_position("4k3/8/8/q7/8/8/1PP5/4K3 w - - 0 1");
    int n = generate_moves(s);
    EXPECT_EQ(s->evasion_mask, square_bit(32) | square_bit(25) | square_bit(18) | square_bit(11));
    EXPECT_EQ(list_text(s, n), words("e1d1 e1f1 e1d2 e1e2 e1f2 c2c3 b2b4"));
}

TEST(MoveGeneration, AdjacentKingCountsAsChecker) {
    PlyState* s = set_position("8/8/8/8/8/8/4k3/4K3 w - - 0 1");
    find_checkers(s);
    EXPECT_EQ(s->checkers, 1);
    EXPECT_EQ(s->checker_square, 12);
}

TEST(MoveGeneration, CheckerSquareIsTheLastAttackerFound) {
    // Rook e8 (slider) then knight f3: the knight is found last.
    PlyState* s = set_position("k3r3/8/8/8/8/5n2/8/4K3 w - - 0 1");
    find_checkers(s);
    EXPECT_EQ(s->checkers, 2);
    EXPECT_EQ(s->checker_square, 21);
    // Two pawns attacking count once; the lowest of them is named.
    s = set_position("k7/8/8/8/8/8/3p1p2/4K3 w - - 0 1");
    find_checkers(s);
    EXPECT_EQ(s->checkers, 1);
    EXPECT_EQ(s->checker_square, 11);
}

TEST(MoveGeneration, PawnOnSeventhGivesTwelveWords) {
    PlyState* s = set_position("3r1r2/4P3/8/8/8/8/8/k3K3 w - - 0 1");
    int n = generate_moves(s);
    ASSERT_EQ(n, 5 + 12);
    const int targets[3] = {61, 59, 60};
    const Move flags[3] = {MOVE_PROMOTION | MOVE_CAPTURE, MOVE_PROMOTION | MOVE_CAPTURE,
                           MOVE_PROMOTION};
    for (int group = 0; group < 3; group++) {
        for (int piece = 0; piece < 4; piece++) {
            Move m = s->moves[5 + group * 4 + piece];
            EXPECT_EQ(m, (Move)((1u << 24) | (52u << 16) | ((Move)targets[group] << 8) |
                                flags[group] | piece))
                << "group " << group << " piece " << piece;
        }
    }
}

TEST(MoveGeneration, EnPassantComesLastAlsoInCheck) {
    // d7d5 gave check; the en-passant capture answers it and is listed after everything.
    PlyState* s = set_position("4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1");
    int n = generate_moves(s);
    EXPECT_EQ(list_text(s, n), words("e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5 e5d6"));
    EXPECT_EQ(s->moves[n - 1] & MOVE_FLAGS, MOVE_EN_PASSANT);
    // Two pawns beside the double-stepped one: one move each, ascending.
    s = set_position("4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1");
    n = generate_moves(s);
    EXPECT_EQ(move_text(s->moves[n - 2]), "c5d6");
    EXPECT_EQ(move_text(s->moves[n - 1]), "e5d6");
}

TEST(MoveGeneration, CastlingListedWhenSquaresEmpty) {
    // Listed even with f1 attacked; the legal list then drops it.
    PlyState* s = set_position("4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    int n = generate_moves(s);
    EXPECT_EQ(move_text(s->moves[5]), "e1g1");
    EXPECT_EQ(move_text(s->moves[6]), "e1c1");
    n = generate_legal_moves(s);
    std::vector<std::string> legal = list_text(s, n);
    EXPECT_EQ(std::count(legal.begin(), legal.end(), "e1g1"), 0);
    EXPECT_EQ(std::count(legal.begin(), legal.end(), "e1c1"), 1);
    // A piece on b1 blocks queen-side castling; nothing blocks king side.
    n = generate_moves(set_position("4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1"));
    std::vector<std::string> list = list_text(ply_ring, n);
    EXPECT_EQ(std::count(list.begin(), list.end(), "e1c1"), 0);
    EXPECT_EQ(std::count(list.begin(), list.end(), "e1g1"), 1);
}

struct CastlingCase {
    const char* fen;
    const char* move;
    bool legal;
};

TEST(MoveGeneration, CastlingLegality) {
    const CastlingCase cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", true},
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false},  // in check
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false},
        {"5rk1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false},    // crosses f1
        {"k5r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false},    // lands on g1
        {"k2r4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false},    // crosses d1
        {"k1r5/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false},    // lands on c1
        {"kr6/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true},      // b1 only
        {"r3k2r/8/8/8/8/8/8/1R2K1R1 b kq - 0 1", "e8c8", true},  // b8 only
        {"r3k2r/8/8/8/8/8/8/2R1K1R1 b kq - 0 1", "e8c8", false},
        {"r3k2r/8/8/8/8/8/8/2R1K1R1 b kq - 0 1", "e8g8", false},
        {"r3k2r/8/8/8/8/8/5p2/R3K2R w KQkq - 0 1", "e1c1", false},  // pawn checks e1
        {"r3k2r/8/8/8/8/8/4n3/R3K2R w KQkq - 0 1", "e1g1", false},  // knight attacks g1
    };
    for (const CastlingCase& c : cases) {
        PlyState* s = set_position(c.fen);
        int index = find_generated(s, c.move);
        ASSERT_GE(index, 0) << c.fen << " " << c.move;
        BoardSnapshot before;
        take_snapshot(&before, s);
        Move made = make_move(index, s, s->next);
        EXPECT_EQ(made != 0, c.legal) << c.fen << " " << c.move;
        if (made) {
            unmake_move(index, s);
        }
        BoardSnapshot after;
        take_snapshot(&after, s);
        EXPECT_EQ(snapshot_diff(before, after), "") << c.fen << " " << c.move;
    }
}

TEST(MoveGeneration, EnPassantExposingKingIsNotLegal) {
    PlyState* s = set_position("8/8/8/K2pP2r/8/8/8/7k w - d6 0 1");
    int n = generate_moves(s);
    EXPECT_EQ(move_text(s->moves[n - 1]), "e5d6");
    n = generate_legal_moves(s);
    std::vector<std::string> legal = list_text(s, n);
    EXPECT_EQ(std::count(legal.begin(), legal.end(), "e5d6"), 0);
    EXPECT_EQ(std::count(legal.begin(), legal.end(), "e5e6"), 1);
}

TEST(LegalMoves, StartPositionKeepsGenerationOrder) {
    PlyState* s = set_position(START_FEN);
    int n = generate_moves(s);
    std::vector<std::string> pseudo = list_text(s, n);
    BoardSnapshot before;
    take_snapshot(&before, s);
    EXPECT_EQ(generate_legal_moves(s), 20);
    EXPECT_EQ(s->move_count, 20);
    EXPECT_EQ(list_text(s, 20), pseudo);
    BoardSnapshot after;
    take_snapshot(&after, s);
    EXPECT_EQ(snapshot_diff(before, after), "");
}

TEST(LegalMoves, IllegalMovesGoBehindInSortOrder) {
    // Five king moves, the first (d1, seen by the bishop) illegal.
    PlyState* s = set_position("7k/8/8/8/b7/8/8/4K3 w - - 0 1");
    ASSERT_EQ(generate_moves(s), 5);
    EXPECT_EQ(list_text(s, 5), words("e1d1 e1f1 e1d2 e1e2 e1f2"));
    EXPECT_EQ(generate_legal_moves(s), 4);
    EXPECT_EQ(s->move_count, 4);
    EXPECT_EQ(list_text(s, 5), words("e1e2 e1f1 e1d2 e1f2 e1d1"));
}

TEST(LegalMoves, MateAndStalemateGiveNone) {
    // Fool's mate, and a stalemated king in the corner.
    for (const char* fen : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                            "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        PlyState* s = set_position(fen);
        int pseudo = generate_moves(s);
        std::vector<std::string> list = list_text(s, pseudo);
        ASSERT_GT(pseudo, 0) << fen;
        EXPECT_EQ(generate_legal_moves(s), 0) << fen;
        EXPECT_EQ(s->move_count, 0) << fen;
        EXPECT_EQ(list_text(s, pseudo), list) << fen;
    }
}

TEST(CaptureGeneration, PawnPushesAndPromotions) {
    struct Case {
        const char* fen;
        const char* moves;
    };
    const Case cases[] = {
        {START_FEN, ""},
        {"k7/8/8/4P3/8/8/8/4K3 w - - 0 1", ""},
        {"k7/8/4P3/8/8/8/8/4K3 w - - 0 1", "e6e7"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n e7e8b e7e8r e7e8q"},
        {"4k3/8/8/8/8/4p3/8/K7 b - - 0 1", "e3e2"},
        // White: seventh-rank push before push promotions; black the other way round.
        {"k7/2P5/1P6/8/8/8/8/4K3 w - - 0 1", "b6b7 c7c8n c7c8b c7c8r c7c8q"},
        {"4k3/8/8/8/8/1p6/2p5/K7 b - - 0 1", "c2c1n c2c1b c2c1r c2c1q b3b2"},
        // No en passant, even with the square set.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", ""},
        // Double check: the king's captures only.
        {"4k3/8/8/8/1b6/8/4r3/R3K2R w KQ - 0 1", "e1e2"},
    };
    for (const Case& c : cases) {
        PlyState* s = set_position(c.fen);
        int n = generate_captures(s);
        EXPECT_EQ(list_text(s, n), words(c.moves)) << c.fen;
        for (int i = 0; i < n; i++) {
            Move kind = s->moves[i] & MOVE_FLAGS;
            EXPECT_TRUE(kind == 0 || kind == MOVE_CAPTURE || kind == MOVE_PROMOTION ||
                        kind == (MOVE_PROMOTION | MOVE_CAPTURE))
                << c.fen;
        }
    }
}

// The capture list is the full list without quiet moves, castling, double
// steps, en passant and pushes that stay short of the seventh rank.
bool belongs_to_captures(Move m) {
    Move kind = m & MOVE_FLAGS;
    if (kind & (MOVE_CAPTURE | MOVE_PROMOTION)) return true;
    if (kind != 0 || move_piece(m) > 1) return false;
    int to_rank = move_to(m) >> 3;
    return move_piece(m) == WHITE ? to_rank == 6 : to_rank == 1;
}

TEST(CaptureGeneration, IsTheFullListFiltered) {
    const char* fens[] = {
        KIWIPETE,
        position_fen("endgame"),
        position_fen("position4"),
        position_fen("position5"),
        position_fen("position6"),
        "4k3/8/8/8/8/3n4/2P1P3/R3K2R w KQ - 0 1",
        "2r1r1k1/1P4P1/8/8/8/8/1p3pp1/R3K2R b KQ - 0 1",
    };
    for (const char* fen : fens) {
        PlyState* s = set_position(fen);
        int n = generate_moves(s);
        std::vector<std::string> expected;
        for (int i = 0; i < n; i++)
            if (belongs_to_captures(s->moves[i])) expected.push_back(move_text(s->moves[i]));
        U64 mask = s->evasion_mask;
        int c = generate_captures(s);
        EXPECT_EQ(list_text(s, c), expected) << fen;
        EXPECT_EQ(s->evasion_mask, mask) << fen;
    }
}

// After find_checkers on the same position the counted generators must give
// what the plain ones give: the list, its count and the check fields, in and
// out of check.
TEST(MoveGeneration, CountedGeneratorsMatchThePlainOnes) {
    const char* fens[] = {
        KIWIPETE,
        position_fen("position4"),
        position_fen("position5"),
        "4k3/8/8/8/8/3n4/2P1P3/R3K2R w KQ - 0 1",
        "4k3/8/8/8/1b6/8/3N4/r3K3 w - - 0 1",
        "4k3/8/8/8/8/8/3q4/4K2R w K - 0 1",
    };
    for (const char* fen : fens) {
        for (int captures = 0; captures < 2; captures++) {
            PlyState* s = set_position(fen);
            const int n = captures ? generate_captures(s) : generate_moves(s);
            const std::vector<std::string> plain = list_text(s, n);
            const int checkers = s->checkers, square = s->checker_square;
            const U64 mask = s->evasion_mask, pinned = s->pinned;
            s = set_position(fen);
            find_checkers(s);
            const int c = captures ? generate_captures_counted(s) : generate_moves_counted(s);
            EXPECT_EQ(list_text(s, c), plain) << fen << " captures " << captures;
            EXPECT_EQ(s->move_count, n) << fen;
            EXPECT_EQ(s->checkers, checkers) << fen;
            EXPECT_EQ(s->checker_square, square) << fen;
            EXPECT_EQ(s->evasion_mask, mask) << fen;
            EXPECT_EQ(s->pinned, pinned) << fen;
        }
    }
}

TEST(MoveGeneration, ListBoundHoldsForFifteenQueens) {
    // The most pseudo-legal moves an accepted position can have stays inside a list.
    const char* fen = "Q1Q1Q1Q1/1Q1Q1Q1Q/Q1Q1Q1Q1/1Q1Q1Q2/8/8/6pp/K5bk w - - 0 1";
    ASSERT_EQ(fen_error(fen), nullptr);
    PlyState* s = set_position(fen);
    int n = generate_moves(s);
    EXPECT_LE(n, MAX_MOVES);
    EXPECT_GT(n, 100);
    // A text with more pieces, read without the check, keeps 15 besides the king.
    const char* crowded = "QQQQQQQQ/8/QQQQQQQQ/8/QQQQQQQQ/8/8/K6k w - - 0 1";
    ASSERT_NE(fen_error(crowded), nullptr);
    s = set_position(crowded);
    EXPECT_EQ(popcount(bitboards[WHITE_QUEEN]), 15);
    EXPECT_LE(generate_moves(s), MAX_MOVES);
}

}  // namespace
