// Reading and writing FEN, and the refusal of positions the engine cannot play.
#include <gtest/gtest.h>
#include <cstdlib>
#include "unit/board_probe.h"
#include "unit/engine_fixture.h"

namespace {

std::string fen_of(PlyState* s) {
    char* text = write_fen(s);
    std::string out = text;
    free(text);
    return out;
}

TEST(Fen, StartPositionRoundTrip) {
    PlyState* s = set_position(START_FEN);
    EXPECT_EQ(fen_of(s), std::string(START_FEN) + " ");
    EXPECT_EQ(material[WHITE], 4075);
    EXPECT_EQ(material[BLACK], 4075);
    EXPECT_EQ(s->castling_rights, 15);
    EXPECT_EQ(s->ep_square, 0);
    EXPECT_EQ(s->captured, NO_PIECE);
    EXPECT_EQ(s->checkers, 0);
    EXPECT_EQ(search_info->halfmove_clock, 0);
    EXPECT_EQ(search_info->history_index, 1);
    EXPECT_EQ(search_info->irreversible, 1);
    EXPECT_EQ(game_history[1].key, s->key);
    EXPECT_EQ(game_history[1].irreversible, 1);
    EXPECT_EQ(game_history[0].key, 0u);
    PlyState scratch = *s;
    EXPECT_EQ(compute_key(&scratch), s->key);
    EXPECT_EQ(occupancy[WHITE], 0xFFFFULL);
    EXPECT_EQ(occupancy[BLACK], 0xFFFF000000000000ULL);
}

struct RoundTrip {
    const char* in;
    const char* out;
};

TEST(Fen, WrittenBack) {
    const RoundTrip cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w qkQK - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 "},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - - 5 9",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - - 5 9 "},
        // En-passant squares on the edge files, counters read after them.
        {"4k3/8/8/8/P7/8/8/4K3 b - a3 0 33", "4k3/8/8/8/P7/8/8/4K3 b - a3 0 33 "},
        {"4k3/8/8/7p/8/8/8/4K3 w - h6 4 40", "4k3/8/8/7p/8/8/8/4K3 w - h6 4 40 "},
        // Short texts: the missing fields take their defaults.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 0 "},
        {"r3k2r/8/8/8/8/8/8/R3K2R", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 0 "},
        {"r3k2r/8/8/8/8/8/8/R3K2R b", "r3k2r/8/8/8/8/8/8/R3K2R b - - 0 0 "},
        // A move list after the six fields is not read as fields.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 3 7 moves e2e4",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 3 7 "},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - moves e2e4",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0 "},
        // Full-move numbers above 500 are written as 0.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 500", "4k3/8/8/8/8/8/8/4K3 w - - 0 500 "},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 600", "4k3/8/8/8/8/8/8/4K3 w - - 0 0 "},
        // Rights without their king and rook at home are dropped.
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1 "},
        {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R2K3R w kq - 0 1 "},
        // En-passant squares that no double step can have left read as none.
        {"4k3/8/8/8/4P3/8/8/4K3 b - e6 0 1", "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1 "},  // wrong rank
        {"4k3/8/8/8/8/8/8/4K3 b - e3 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 1 "},      // no pawn
        {"4k3/8/8/8/4P3/4N3/8/4K3 b - e3 0 1",
         "4k3/8/8/8/4P3/4N3/8/4K3 b - - 0 1 "},  // target taken
        {"4k3/8/8/8/4P3/8/4N3/4K3 b - e3 0 1",
         "4k3/8/8/8/4P3/8/4N3/4K3 b - - 0 1 "},                                    // start taken
        {"4k3/8/8/8/4p3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/4p3/8/8/4K3 b - - 0 1 "},  // own pawn
        {"4k3/8/8/4p3/8/8/8/4K3 w - x9 0 1", "4k3/8/8/4p3/8/8/8/4K3 w - - 0 1 "},
        {"4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1", "4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1 "},
        // Counters too large for any game are held at a billion.
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999 1", "4k3/8/8/8/8/8/8/4K3 w - - 1000000000 1 "},
        // Unknown letters in the placement are skipped.
        {"4k3/8/8/8/8/8/8/4Kx3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1 "},
    };
    for (const RoundTrip& c : cases) {
        PlyState* s = set_position(c.in);
        EXPECT_EQ(fen_of(s), c.out) << c.in;
        PlyState scratch = *s;
        EXPECT_EQ(compute_key(&scratch), s->key) << c.in;
        EXPECT_EQ(game_history[search_info->history_index].key, s->key) << c.in;
    }
}

TEST(Fen, FieldValues) {
    PlyState* s = set_position("4k3/8/8/8/P7/8/8/4K3 b - a3 12 33");
    EXPECT_EQ(s->ep_square, 16);
    EXPECT_EQ(search_info->halfmove_clock, 12);
    EXPECT_EQ(search_info->history_index, 33);
    EXPECT_EQ(search_info->irreversible, 33);
    EXPECT_EQ(game_history[33].irreversible, 33);
    s = set_position("4k3/8/8/7p/8/8/8/4K3 w - h6 0 1");
    EXPECT_EQ(s->ep_square, 47);
    s = set_position("r3k2r/8/8/8/8/8/8/R3K2R");
    EXPECT_EQ(side_to_move, WHITE);
    EXPECT_EQ(s->castling_rights, 0);
    EXPECT_EQ(search_info->history_index, 0);
    EXPECT_EQ(occupancy[WHITE], bitboards[WHITE_ROOK] | bitboards[WHITE_KING]);
    EXPECT_EQ(occupancy[BLACK], bitboards[BLACK_ROOK] | bitboards[BLACK_KING]);
}

TEST(Fen, CountersAfterMoves) {
    PlyState* s = set_position(START_FEN);
    parse_moves("e2e4 e7e5", s);
    EXPECT_EQ(fen_of(s), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 3 ");
    parse_moves("g1f3 b8c6", s);
    EXPECT_EQ(fen_of(s), "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 5 ");
}

TEST(Fen, LargeFullMoveNumberIsLowered) {
    PlyState* s = set_position("4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999");
    EXPECT_EQ(search_info->history_index, 5300);
    EXPECT_EQ(search_info->irreversible, 5300);
    EXPECT_EQ(game_history[5300].key, s->key);
    // Room stays for a long move list and a full-depth search above it.
    EXPECT_LT(5300 + 410 + MAX_PLY, GAME_HISTORY_SIZE);
    s = set_position("4k3/8/8/8/8/8/8/4K3 w - - 0 5300");
    EXPECT_EQ(search_info->history_index, 5300);
    s = set_position("4k3/8/8/8/8/8/8/4K3 w - - 0 5299");
    EXPECT_EQ(search_info->history_index, 5299);
}

TEST(Fen, SideInCheckLeavesCheckersUnset) {
    PlyState* s = set_position("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
    EXPECT_EQ(s->checkers, 0);
    generate_moves(s);
    EXPECT_EQ(s->checkers, 1);
}

TEST(Fen, OversizedPlacementStaysOnTheBoard) {
    // Ranks too long and ranks past the first place nothing off the board.
    set_position("rnbqkbnrpppp/8/8/8/8/8/8/4K3/PPPPPPPP/QQQQ w - - 0 1");
    U64 all = 0;
    for (int code = 0; code < 12; code++) all |= bitboards[code];
    EXPECT_EQ(all, occupancy[0] | occupancy[1]);
    EXPECT_EQ(bitboards[BLACK_PAWN], 0u);  // the extra black pawns fell off rank 8
    EXPECT_EQ(bitboards[WHITE_PAWN], 0u);
    EXPECT_EQ(bitboards[WHITE_QUEEN], 0u);
    EXPECT_EQ(bitboards[BLACK_KING], square_bit(60));
}

TEST(FenError, AcceptsPlayablePositions) {
    const char* good[] = {
        START_FEN,
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 e7e5",
        "r3k2r/8/8/8/8/8/8/R3K2R",
        "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -",
        "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1",  // the side to move may be in check
        "8/8/8/8/8/8/8/K1k5/ w - - 0 1",    // a trailing slash describes nothing
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 99999",
    };
    for (const char* fen : good) EXPECT_EQ(fen_error(fen), nullptr) << fen;
}

TEST(FenError, RefusesWhatCannotBePlayed) {
    const char* bad[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",  // nine ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",   // nine squares
        "4k3/8/8/8/8/8/8/4K3K w - - 0 1",
        "4k2p1/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/8 w - - 0 1",     // no white king
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",  // two white kings
        "",
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "kqqqqqqq/qqqqqqqq/q7/8/8/8/8/7K w - - 0 1",  // seventeen black pieces
        "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",      // nine black pawns
        "4k2P/8/8/8/8/8/8/4K3 w - - 0 1",             // pawn on the last rank
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",             // pawn on the first rank
        "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",            // black, not to move, in check
        "4k3/8/8/8/8/8/8/3qK3 b - - 0 1",             // white, not to move, in check
        "4k3/8/8/8/8/8/3p4/4K3 b - - 0 1",            // by a pawn
        "8/8/8/8/8/8/4k3/4K3 w - - 0 1",              // kings side by side
    };
    for (const char* fen : bad) {
        const char* reason = fen_error(fen);
        EXPECT_NE(reason, nullptr) << fen;
        if (reason) {
            EXPECT_GT(strlen(reason), 0u) << fen;
        }
    }
}

TEST(FenError, LeavesTheEngineAlone) {
    PlyState* s = set_position("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 17");
    BoardSnapshot before;
    take_snapshot(&before, s);
    EXPECT_NE(fen_error("4k3/8/8/8/8/8/4R3/4K3 w - - 0 1"), nullptr);
    EXPECT_EQ(fen_error(START_FEN), nullptr);
    BoardSnapshot after;
    take_snapshot(&after, s);
    EXPECT_EQ(snapshot_diff(before, after), "");
}

}  // namespace
