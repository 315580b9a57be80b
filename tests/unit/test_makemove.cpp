// Making and taking back moves and null moves, the game history they push,
// and playing moves given as text on the game record.
#include <gtest/gtest.h>
#include "unit/board_probe.h"
#include "unit/engine_fixture.h"
#include "unit/test_positions.h"

namespace {

// The perft suite and a few positions of castling, en passant and promotion.
const char* const SUITE[] = {
    perft_suite()[0],
    perft_suite()[1],
    perft_suite()[2],
    perft_suite()[3],
    perft_suite()[4],
    perft_suite()[5],
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 7 30",
    "4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 12",
    "2r3k1/1P4P1/8/8/8/8/1p4p1/R3K2R b KQ - 0 40",
    "2r3k1/1P4P1/8/8/8/8/1p4p1/R3K2R w KQ - 0 40",
};

// Checks the data of the suite walk below, so that a bad FEN is reported by itself and not as a
// puzzling make or unmake failure.
TEST(MakeMove, SuitePositionsAreAccepted) {
    for (const char* fen : SUITE) EXPECT_EQ(fen_error(fen), nullptr) << fen;
}

// play_move finds a move by its squares, so the words below name no piece.

// What the position must satisfy after every make: the board globals agree
// with each other and the child's keys are those computed from scratch.
void expect_consistent(PlyState* child, const std::string& where) {
    U64 colour[2] = {0, 0};
    int sums[2] = {0, 0};
    // The low bit of a piece code is the colour: even codes are black and odd ones white, so 6 is
    // the black rook and 9 the white queen. That is why code & 1 can index the arrays kept per
    // colour.
    for (int code = 0; code < 12; code++) {
        colour[code & 1] |= bitboards[code];
        // b &= b - 1 clears the lowest set bit, so each piece is visited once. Empty squares are
        // not compared with the mailbox.
        for (U64 b = bitboards[code]; b; b &= b - 1) {
            int sq = lowest_bit_index(b);
            EXPECT_EQ(mailbox[sq], code) << where << " square " << sq;
            // Codes 10 and 11 are the kings, which are left out of the material sums.
            if (code < 10) sums[code & 1] += piece_values[code];
        }
    }
    EXPECT_EQ(occupancy[0], colour[0]) << where;
    EXPECT_EQ(occupancy[1], colour[1]) << where;
    EXPECT_EQ(material[0], sums[0]) << where;
    EXPECT_EQ(material[1], sums[1]) << where;
    // Only the castling rights and the en passant square are filled in before compute_key. The
    // call also writes scratch.board_key, so it has to come before the comparison of that field.
    PlyState scratch;
    scratch.castling_rights = child->castling_rights;
    scratch.ep_square = child->ep_square;
    U64 key = compute_key(&scratch);
    EXPECT_EQ(child->key, key) << where;
    EXPECT_EQ(child->board_key, scratch.board_key) << where;
    // Holds for null moves as well: the newest history entry always carries the key of the
    // position just reached.
    EXPECT_EQ(game_history[search_info->history_index].key, child->key) << where;
}

// Walks all moves and replies of each suite position. The snapshots are nested: one of the root
// around each move, and one of the child around each reply, so a difference points to the make and
// unmake pair that caused it.
TEST(MakeMove, EveryMoveTwoPliesDeepRestoresEverything) {
    for (const char* fen : SUITE) {
        PlyState* root = set_position(fen);
        PlyState* child = root->next;
        BoardSnapshot start;
        take_snapshot(&start, root);
        int n = generate_moves(root);
        for (int i = 0; i < n; i++) {
            std::string where = std::string(fen) + " " + move_text(root->moves[i]);
            // A result of 0 means that the move was refused and make_move has already put
            // everything back. Calling unmake_move after it would take back a move that was never
            // made, so the refused branch goes straight to the comparison.
            if (!make_move(i, root, child)) {
                BoardSnapshot now;
                take_snapshot(&now, root);
                EXPECT_EQ(snapshot_diff(start, now), "") << where << " (refused)";
                continue;
            }
            expect_consistent(child, where);
            BoardSnapshot middle;
            take_snapshot(&middle, child);
            int m = generate_moves(child);
            for (int j = 0; j < m; j++) {
                if (!make_move(j, child, child->next)) continue;
                expect_consistent(child->next, where + " " + move_text(child->moves[j]));
                unmake_move(j, child);
                BoardSnapshot back;
                take_snapshot(&back, child);
                EXPECT_EQ(snapshot_diff(middle, back), "")
                    << where << " " << move_text(child->moves[j]);
            }
            // The replies have all been taken back by now; moves must be unmade in the reverse
            // order of making.
            unmake_move(i, root);
            BoardSnapshot now;
            take_snapshot(&now, root);
            EXPECT_EQ(snapshot_diff(start, now), "") << where;
        }
    }
}

// The en passant square is the one stepped over, e3 = 20, and it is set although no black pawn
// stands ready to take. The move is played from history index 1, so that becomes the irreversible
// index and the new entry goes to index 2.
TEST(MakeMove, DoubleStepSetsEnPassantAndPushesHistory) {
    PlyState* s = set_position(START_FEN);
    int ply = search_info->ply;
    int i = find_generated(s, "e2e4");
    ASSERT_GE(i, 0);
    ASSERT_TRUE(make_move(i, s, s->next));
    PlyState* c = s->next;
    EXPECT_EQ(c->ep_square, 20);
    EXPECT_EQ(c->castling_rights, 15);
    EXPECT_EQ(search_info->halfmove_clock, 0);
    EXPECT_EQ(search_info->irreversible, 1);
    EXPECT_EQ(search_info->history_index, 2);
    EXPECT_EQ(search_info->ply, ply + 1);
    EXPECT_EQ(side_to_move, BLACK);
    EXPECT_EQ(game_history[2].key, c->key);
    EXPECT_EQ(game_history[2].irreversible, 1);
    expect_consistent(c, "e2e4");
    unmake_move(i, s);
    // Taking back also wipes the key of the entry that was pushed, so no stale position stays
    // behind the current index.
    EXPECT_EQ(game_history[2].key, 0u);
    EXPECT_EQ(search_info->ply, ply);
}

struct CounterCase {
    const char* fen;
    const char* move;
    // The half-move clock expected after the move. Every case starts from 9, so it is 10 for a
    // quiet piece move or castling and 0 for a pawn move or capture.
    int clock_after;
};

TEST(MakeMove, HalfMoveClockByKindOfMove) {
    const CounterCase cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 9 20", "e1g1", 10},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 9 20", "e1c1", 10},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 9 20", "e8g8", 10},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 9 20", "e8c8", 10},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 9 20", "g1f3", 10},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 9 20", "e2e3", 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 9 20", "e2e4", 0},
        {"4k3/8/3p4/8/4N3/8/8/4K3 w - - 9 20", "e4d6", 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 9 20", "e5d6", 0},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 9 20", "b7b8q", 0},
    };
    for (const CounterCase& c : cases) {
        PlyState* s = set_position(c.fen);
        int i = find_generated(s, c.move);
        // Without this check a missing move would hand a negative index to make_move.
        ASSERT_GE(i, 0) << c.fen << " " << c.move;
        BoardSnapshot before;
        take_snapshot(&before, s);
        ASSERT_TRUE(make_move(i, s, s->next)) << c.move;
        EXPECT_EQ(search_info->halfmove_clock, c.clock_after) << c.move;
        // The FEN's move number 20 is also the starting history index, so the move's own entry is
        // number 21.
        EXPECT_EQ(game_history[21].irreversible, search_info->irreversible) << c.move;
        unmake_move(i, s);
        BoardSnapshot after;
        take_snapshot(&after, s);
        EXPECT_EQ(snapshot_diff(before, after), "") << c.move;
    }
}

TEST(MakeMove, IrreversibleIndexMovesOnlyOnCapturesAndPawnMoves) {
    // From a position at index 20 whose irreversible index is lower, a knight
    // move keeps it and a pawn move sets it to the index played from.
    PlyState* s = set_position(START_FEN);
    // play_move advances s itself, not s->next, so the following calls go on from the same state.
    ASSERT_EQ(play_move(word(0, 12, 28), 0, s), 1);  // e2e4: irreversible 1, index 2
    ASSERT_EQ(play_move(word(0, 62, 45), 0, s), 1);  // g8f6: index 3
    EXPECT_EQ(search_info->irreversible, 1);
    int i = find_generated(s, "g1f3");
    ASSERT_TRUE(make_move(i, s, s->next));
    EXPECT_EQ(search_info->irreversible, 1);
    unmake_move(i, s);
    i = find_generated(s, "d2d3");
    ASSERT_TRUE(make_move(i, s, s->next));
    // The pawn move is played from index 3, so the irreversible index jumps from 1 to 3;
    // unmake_move has to bring back the 1.
    EXPECT_EQ(search_info->irreversible, 3);
    unmake_move(i, s);
    EXPECT_EQ(search_info->irreversible, 1);
    EXPECT_EQ(search_info->history_index, 3);
}

// Squares count from a1 = 0 to h8 = 63. White castling short puts the king on 6 and takes the rook
// from 7 to 5; the black cases are the same 56 squares higher.
TEST(MakeMove, CastlingMovesTheRookAndBack) {
    struct Case {
        const char* fen;
        const char* move;
        int king_to, rook_from, rook_to;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 6, 7, 5},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", 2, 0, 3},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", 62, 63, 61},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", 58, 56, 59},
    };
    for (const Case& c : cases) {
        PlyState* s = set_position(c.fen);
        // Kept before the move, because side_to_move names the other side once the move is made.
        int own = side_to_move;
        int i = find_generated(s, c.move);
        ASSERT_TRUE(make_move(i, s, s->next)) << c.move;
        EXPECT_EQ(bitboards[piece_code(KING, own)], square_bit(c.king_to)) << c.move;
        EXPECT_TRUE(bitboards[piece_code(ROOK, own)] & square_bit(c.rook_to)) << c.move;
        EXPECT_FALSE(bitboards[piece_code(ROOK, own)] & square_bit(c.rook_from)) << c.move;
        EXPECT_EQ(mailbox[c.rook_to], 6 + own) << c.move;
        // All four rights add up to 15. White's two are worth 3 and black's 12, so the side that
        // castles leaves just the other side's share.
        EXPECT_EQ(s->next->castling_rights, own == WHITE ? 12 : 3) << c.move;
        EXPECT_EQ(s->next->ep_square, 0) << c.move;
        expect_consistent(s->next, c.move);
        unmake_move(i, s);
        EXPECT_EQ(bitboards[piece_code(KING, own)], square_bit(own == WHITE ? 4 : 60)) << c.move;
        EXPECT_TRUE(bitboards[piece_code(ROOK, own)] & square_bit(c.rook_from)) << c.move;
        EXPECT_EQ(mailbox[c.rook_from], 6 + own) << c.move;
    }
}

TEST(MakeMove, RightsFollowKingAndRookSquares) {
    struct Case {
        const char* fen;
        const char* move;
        // Rights left after the move, as a sum of K = 1, Q = 2, k = 4 and q = 8. A rook going from
        // a1 to a8 touches both corners and loses 2 and 8, leaving 5. Capturing on a1 without
        // moving a rook still costs Q, leaving 13.
        int rights;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/1b6/R3K2R b KQkq - 0 1", "b2a1", 13},  // rook taken on a1
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h5", 14},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 5},  // takes a8: loses Q and q
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8d8", 3},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", 10},  // takes h1: loses k and K
    };
    for (const Case& c : cases) {
        PlyState* s = set_position(c.fen);
        int i = find_generated(s, c.move);
        ASSERT_GE(i, 0) << c.move;
        ASSERT_TRUE(make_move(i, s, s->next)) << c.move;
        EXPECT_EQ(s->next->castling_rights, c.rights) << c.move;
        expect_consistent(s->next, c.move);
        unmake_move(i, s);
    }
}

// The generator does produce these king steps, and it is make_move that turns them down, so
// callers must check its result. From d5 the black king covers c4, d4 and e4 but not c3, which is
// why the last move is accepted.
TEST(MakeMove, KingNextToKingIsRefused) {
    PlyState* s = set_position("8/8/8/3k4/8/3K4/8/8 w - - 0 1");
    BoardSnapshot before;
    take_snapshot(&before, s);
    for (const char* move : {"d3c4", "d3d4", "d3e4"}) {
        int i = find_generated(s, move);
        ASSERT_GE(i, 0) << move;
        EXPECT_EQ(make_move(i, s, s->next), 0u) << move;
        BoardSnapshot after;
        take_snapshot(&after, s);
        EXPECT_EQ(snapshot_diff(before, after), "") << move;
    }
    EXPECT_NE(make_move(find_generated(s, "d3c3"), s, s->next), 0u);
}

TEST(MakeMove, EnPassantTakesThePawnBeside) {
    PlyState* s = set_position("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    int i = find_generated(s, "e5d6");
    ASSERT_TRUE(make_move(i, s, s->next));
    EXPECT_EQ(bitboards[BLACK_PAWN], 0u);  // d5 is gone
    EXPECT_EQ(bitboards[WHITE_PAWN], square_bit(43));
    // 0 is the code of the black pawn here, not a sign that nothing was taken.
    EXPECT_EQ(s->captured, 0);
    EXPECT_EQ(material[BLACK], 0);
    expect_consistent(s->next, "e5d6");
    unmake_move(i, s);
    // The pawn must return to d5 = 35, the square beside the capturer's start, and not to d6 = 43
    // where the capture landed.
    EXPECT_EQ(bitboards[BLACK_PAWN], square_bit(35));
    EXPECT_EQ(bitboards[WHITE_PAWN], square_bit(36));
    // Again the black pawn's code, so this square is occupied.
    EXPECT_EQ(mailbox[35], 0);
    EXPECT_EQ(material[BLACK], 100);
}

TEST(MakeMove, PromotionMaterial) {
    PlyState* s = set_position("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    int queen = find_generated(s, "a7a8q");
    ASSERT_TRUE(make_move(queen, s, s->next));
    // The pawn's 100 gives way to the queen's 975; the two are not added together.
    EXPECT_EQ(material[WHITE], 975);
    EXPECT_EQ(mailbox[56], 9);
    unmake_move(queen, s);
    EXPECT_EQ(material[WHITE], 100);
    int capture = find_generated(s, "a7b8r");
    ASSERT_TRUE(make_move(capture, s, s->next));
    // Capture and promotion in one move: white swaps 100 for 500 while black loses the rook's 500.
    // Taking it back must undo both sides.
    EXPECT_EQ(material[WHITE], 500);
    EXPECT_EQ(material[BLACK], 0);
    EXPECT_EQ(bitboards[WHITE_ROOK], square_bit(57));
    EXPECT_EQ(bitboards[BLACK_ROOK], 0u);
    unmake_move(capture, s);
    EXPECT_EQ(material[BLACK], 500);
    EXPECT_EQ(mailbox[57], 6);
}

TEST(MakeMove, RefusedMoveKeepsHistoryAndRepetition) {
    // The pinned knight's move is refused; the earlier position is still found again.
    PlyState* s = set_position("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
    // Four king moves return to the starting placement and bring the index from 1 to 5, so the
    // refused move happens with a real history behind it.
    parse_moves("e1d1 e8d8 d1e1 d8e8", s);
    ASSERT_EQ(search_info->history_index, 5);
    BoardSnapshot before;
    take_snapshot(&before, s);
    int i = find_generated(s, "e2c3");
    EXPECT_EQ(make_move(i, s, s->next), 0u);
    BoardSnapshot after;
    take_snapshot(&after, s);
    EXPECT_EQ(snapshot_diff(before, after), "");
    // Back to the current position: its own entry (index 5) is what is found.
    parse_moves("e1d1 e8d8 d1e1 d8e8", s);
    EXPECT_EQ(search_info->history_index, 9);
    EXPECT_EQ(is_repetition(s), 1);
}

TEST(MakeMove, RepetitionAfterKnightsGoHome) {
    PlyState* s = set_position(START_FEN);
    parse_moves("g1f3 g8f6 f3g1 f6g8", s);
    EXPECT_EQ(search_info->history_index, 5);
    EXPECT_EQ(s->key, game_history[1].key);
    EXPECT_EQ(is_repetition(s), 0);  // the start entry is the irreversible one
    // Knight to f3 now repeats the position of index 2, which lies after the irreversible entry
    // and therefore counts.
    parse_moves("g1f3", s);
    EXPECT_EQ(is_repetition(s), 1);
}

TEST(MakeMove, HalfMoveClockComesBackOnTakeBack) {
    PlyState* s = set_position("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/RN2K2R w KQkq - 37 30");
    // Two knight moves, castling and a pawn move: some raise the clock and one resets it, so the
    // old value cannot be recovered by simply subtracting one.
    const char* moves[] = {"b1c3", "a2a3", "e1g1", "b1a3"};
    for (const char* text : moves) {
        int i = find_generated(s, text);
        ASSERT_TRUE(make_move(i, s, s->next)) << text;
        PlyState* c = s->next;
        int j = find_generated(c, "e8d8");
        ASSERT_TRUE(make_move(j, c, c->next)) << text;
        unmake_move(j, c);
        unmake_move(i, s);
        EXPECT_EQ(search_info->halfmove_clock, 37) << text;
    }
    // A null move counts as a half move for the clock, and its take-back needs no state argument.
    make_null_move(s, s->next);
    EXPECT_EQ(search_info->halfmove_clock, 38);
    unmake_null_move();
    EXPECT_EQ(search_info->halfmove_clock, 37);
}

// The null move drops the en passant chance on e6, where 0 stands for no square, but keeps the
// castling rights. The child's key must reflect both, which expect_consistent checks by computing
// it afresh.
TEST(NullMove, KeysAndTakeBack) {
    PlyState* s = set_position("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    PlyState* c = s->next;
    BoardSnapshot before;
    take_snapshot(&before, s);
    int ply = search_info->ply;
    make_null_move(s, c);
    EXPECT_EQ(side_to_move, BLACK);
    EXPECT_EQ(c->ep_square, 0);
    EXPECT_EQ(c->castling_rights, s->castling_rights);
    EXPECT_EQ(search_info->history_index, 3);
    EXPECT_EQ(search_info->ply, ply + 1);
    expect_consistent(c, "null");
    // A real move on top of the null move, taken back first, shows that the two kinds of history
    // entry can be stacked.
    int i = find_generated(c, "g8f6");
    ASSERT_TRUE(make_move(i, c, c->next));
    expect_consistent(c->next, "null g8f6");
    unmake_move(i, c);
    unmake_null_move();
    BoardSnapshot after;
    take_snapshot(&after, s);
    EXPECT_EQ(snapshot_diff(before, after), "");
}

TEST(MakeMove, FullHistoryRefusesTheMove) {
    PlyState* s = set_position(START_FEN);
    // Both indexes are moved together, so there is no reversible stretch of unwritten entries
    // behind the position. From here one push reaches the last slot, and the next move has to be
    // refused without changing the index.
    search_info->history_index = search_info->irreversible = GAME_HISTORY_SIZE - 2;
    int i = find_generated(s, "g1f3");
    ASSERT_TRUE(make_move(i, s, s->next));
    EXPECT_EQ(search_info->history_index, GAME_HISTORY_SIZE - 1);
    PlyState* c = s->next;
    EXPECT_EQ(make_move(find_generated(c, "g8f6"), c, c->next), 0u);
    EXPECT_EQ(search_info->history_index, GAME_HISTORY_SIZE - 1);
    unmake_move(i, s);
    // Brings the history index back to the start, so that the following tests don't begin at the
    // end of the array.
    set_position(START_FEN);
}

TEST(PlayMove, PromotionWithoutLetterIsKnight) {
    PlyState* s = set_position("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_EQ(play_move(word(0, 52, 60), 0, s), 1);
    EXPECT_EQ(bitboards[WHITE_KNIGHT], square_bit(60));
    s = set_position("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    // With the second argument set, a promotion given without its piece is refused instead of
    // becoming a knight. The refusal leaves the position alone, so the next line can try the
    // bishop from the same state.
    EXPECT_EQ(play_move(word(0, 52, 60), 1, s), 0);
    EXPECT_EQ(play_move(word(0, 52, 60) | MOVE_PROMOTION | 1, 1, s), 1);
    EXPECT_EQ(bitboards[WHITE_BISHOP], square_bit(60));
}

TEST(PlayMove, MatchesSquaresButNotAbsentPromotion) {
    PlyState* s = set_position(START_FEN);
    // With the switch on, a double step still matches on its squares.
    EXPECT_EQ(play_move(word(0, 12, 28), 1, s), 1);
    EXPECT_EQ(s->ep_square, 20);
    s = set_position(START_FEN);
    // The squares match a real double step, but the word asks for a promotion, which with the
    // switch on is enough to reject it.
    EXPECT_EQ(play_move(word(0, 12, 28) | MOVE_PROMOTION | 3, 1, s), 0);
    EXPECT_EQ(play_move(word(0, 12, 36), 0, s), 0);
}

TEST(PlayMove, IllegalMoveChangesNothing) {
    PlyState* s = set_position("4k3/4r3/8/8/8/8/4N3/4K3 w - - 3 7");
    BoardSnapshot before;
    take_snapshot(&before, s);
    // play_move works on s in place, so a refused move could leave the checkers of the wrong
    // position behind; they are compared directly.
    int checkers = s->checkers;
    EXPECT_EQ(play_move(word(0, 12, 18), 0, s), 0);  // e2c3 leaves the king open
    BoardSnapshot after;
    take_snapshot(&after, s);
    EXPECT_EQ(snapshot_diff(before, after), "");
    EXPECT_EQ(s->checkers, checkers);
}

// play_move stops earlier than make_move. It may go no further than index GAME_HISTORY_SIZE - 1 -
// MAX_PLY, from where MAX_PLY more pushes end exactly on the last slot. Standing on that index it
// refuses; one below, it accepts and lands on it.
TEST(PlayMove, LeavesRoomForASearch) {
    PlyState* s = set_position(START_FEN);
    search_info->history_index = search_info->irreversible = GAME_HISTORY_SIZE - 1 - MAX_PLY;
    game_history[search_info->history_index].key = s->key;
    EXPECT_EQ(play_move(word(0, 6, 21), 0, s), 0);
    search_info->history_index = search_info->irreversible = GAME_HISTORY_SIZE - 2 - MAX_PLY;
    EXPECT_EQ(play_move(word(0, 6, 21), 0, s), 1);
    EXPECT_EQ(search_info->history_index, GAME_HISTORY_SIZE - 1 - MAX_PLY);
    set_position(START_FEN);
}

}  // namespace
