// Perft counts, the divide listing and the depth the records allow.
#include <gtest/gtest.h>
#include "platform/platform.h"
#include "unit/board_probe.h"
#include "unit/engine_fixture.h"
#include "unit/test_positions.h"

namespace {

// Every shared position, to the depths that stay small.
TEST(Perft, KnownCounts) {
    const long long NODE_LIMIT = 500000;
    int counted = 0;
    for (const TestPosition& p : test_positions()) {
        PlyState* s = set_position(p.fen.c_str());
        BoardSnapshot before;
        take_snapshot(&before, s);
        for (int depth = 1; depth <= (int)p.perft.size(); depth++) {
            if (p.perft[depth - 1] > NODE_LIMIT) break;
            EXPECT_EQ(perft(depth, s), p.perft[depth - 1]) << p.name << " depth " << depth;
            counted++;
        }
        BoardSnapshot after;
        take_snapshot(&after, s);
        EXPECT_EQ(snapshot_diff(before, after), "") << p.name;
    }
    EXPECT_GE(counted, 20);
}

// The state that perft's last ply leaves: the board and counters of the
// parent, what the child record holds and the parent's captured piece.
struct LastPlyState {
    int legal;
    BoardSnapshot parent, child;
    int captured;
};

template <typename Count>
LastPlyState last_ply_state(const char* fen, int history_index, Count count) {
    PlyState* s = set_position(fen);
    if (history_index) search_info->history_index = search_info->irreversible = history_index;
    generate_moves(s);
    LastPlyState out;
    out.legal = count(s);
    take_snapshot(&out.parent, s);
    take_snapshot(&out.child, s->next);
    out.captured = s->captured;
    return out;
}

TEST(Perft, LastPlyMakesWhatMakeAndTakeBackMake) {
    struct Case {
        const char* fen;
        int history_index;  // 0: as the position sets it
    };
    const Case cases[] = {
        {START_FEN, 0},
        // Pins, castling both ways, captures ending on a captured rook's square.
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 0},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 3 1", 0},
        // In check, en passant, a pawn pinned along the rank.
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 0},
        {"8/8/3p4/KPp4r/1R3p1k/8/4P1P1/8 w - c6 0 2", 0},
        {"rnbqkbnr/ppp1pppp/8/1B1p4/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 2", 0},
        // Promotions and capture-promotions.
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 0},
        // A history with room for no move.
        {START_FEN, GAME_HISTORY_SIZE - 1},
    };
    for (const Case& c : cases) {
        LastPlyState each = last_ply_state(c.fen, c.history_index,
                                           [](PlyState* s) { return make_each_move(s, s->next); });
        LastPlyState one_by_one = last_ply_state(c.fen, c.history_index, [](PlyState* s) {
            int legal = 0;
            for (int i = 0; i < s->move_count; i++) {
                if (!make_move(i, s, s->next)) continue;
                legal++;
                unmake_move(i, s);
            }
            return legal;
        });
        EXPECT_EQ(each.legal, one_by_one.legal) << c.fen;
        EXPECT_EQ(snapshot_diff(each.parent, one_by_one.parent), "") << c.fen;
        EXPECT_EQ(snapshot_diff(each.child, one_by_one.child), "") << c.fen;
        EXPECT_EQ(each.captured, one_by_one.captured) << c.fen;
    }
    set_position(START_FEN);
}

int fixed_clock_value;
int fixed_clock() { return fixed_clock_value; }
int stepping_clock() {
    int now = fixed_clock_value;
    fixed_clock_value += 250;
    return now;
}

std::string divide_text(int depth, PlyState* s, int (*clock)()) {
    fixed_clock_value = 5000;
    clock_override = clock;
    std::string out = captured_output([&] { perft_divide(depth, s); });
    clock_override = nullptr;
    return out;
}

TEST(PerftDivide, ListingText) {
    // Quiet moves, captures, promotions that read alike, and en passant.
    PlyState* s = set_position("3rk3/2P5/8/3pP3/8/8/8/4K3 w - d6 0 1");
    std::string board = board_text(s);
    std::string out = divide_text(1, s, fixed_clock);
    EXPECT_EQ(out, board +
                       "\n"
                       " Ke1d1  - 1\n Ke1f1  - 1\n Ke1d2  - 1\n Ke1e2  - 1\n Ke1f2  - 1\n"
                       " Pc7xd8 - 1\n Pc7xd8 - 1\n Pc7xd8 - 1\n Pc7xd8 - 1\n"
                       " Pe5e6  - 1\n"
                       " Pc7c8  - 1\n Pc7c8  - 1\n Pc7c8  - 1\n Pc7c8  - 1\n"
                       " Pe5xd6 ep - 1\n"
                       "\n Totally 15 nodes\n"
                       " Generate time: less than 1/1000 of second\n");
}

TEST(PerftDivide, TimedListingAndPositionKept) {
    PlyState* s = set_position(START_FEN);
    BoardSnapshot before;
    take_snapshot(&before, s);
    std::string out = divide_text(2, s, stepping_clock);
    std::string expected = std::string(board_text(s)) + "\n";
    const char* moves[] = {" Nb1a3 ", " Nb1c3 ", " Ng1f3 ", " Ng1h3 ", " Pa2a3 ",
                           " Pb2b3 ", " Pc2c3 ", " Pd2d3 ", " Pe2e3 ", " Pf2f3 ",
                           " Pg2g3 ", " Ph2h3 ", " Pa2a4 ", " Pb2b4 ", " Pc2c4 ",
                           " Pd2d4 ", " Pe2e4 ", " Pf2f4 ", " Pg2g4 ", " Ph2h4 "};
    for (const char* m : moves) expected += std::string(m) + " - 20\n";
    // 400 nodes in 0.25 s: 1.6 thousand per second.
    expected += "\n Totally 400 nodes\n Generate time: 0.250 second(s)\n 1.600 knps\n\n";
    EXPECT_EQ(out, expected);
    BoardSnapshot after;
    take_snapshot(&after, s);
    EXPECT_EQ(snapshot_diff(before, after), "");
}

TEST(PerftDivide, NoMoves) {
    // Mate: pseudo-legal moves but none legal, so the total and the time are printed.
    PlyState* s = set_position("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    std::string board = board_text(s);
    EXPECT_EQ(divide_text(3, s, fixed_clock),
              board + "\n\n Totally 0 nodes\n Generate time: less than 1/1000 of second\n");
    // Double check of a boxed-in king: nothing is generated, so nothing follows the board.
    s = set_position("k7/8/8/8/8/1n6/PPn5/KN6 w - - 0 1");
    board = board_text(s);
    EXPECT_EQ(divide_text(2, s, fixed_clock), board + "\n");
}

TEST(PerftDivide, RecordsTheRootMove) {
    PlyState* s = set_position("7k/8/8/8/8/8/8/K7 w - - 0 1");
    divide_text(1, s, fixed_clock);
    // The last root move listed, a1b2, is the one left behind.
    EXPECT_EQ(move_text(search_info->divide_move), "a1b2");
}

TEST(PerftDepthLimit, RingAndHistory) {
    PlyState* s = set_position(START_FEN);
    EXPECT_EQ(perft_depth_limit(s), MAX_PLY - 1);
    EXPECT_EQ(perft_depth_limit(&ply_ring[40]), MAX_PLY - 1 - 40);
    EXPECT_EQ(perft_depth_limit(&ply_ring[MAX_PLY - 1]), 0);
    search_info->history_index = GAME_HISTORY_SIZE - 50;
    EXPECT_EQ(perft_depth_limit(s), 49);
    EXPECT_EQ(perft_depth_limit(&ply_ring[80]), 19);
    set_position(START_FEN);
}

TEST(PerftDepthLimit, DeepestCountFitsTheLastRecords) {
    // From record 97 the limit is 2: the count uses records 98 and 99 only.
    PlyState* root = &ply_ring[97];
    read_fen(START_FEN, root);
    ASSERT_EQ(perft_depth_limit(root), 2);
    U64 key0 = ply_ring[0].key;
    int rights0 = ply_ring[0].castling_rights;
    EXPECT_EQ(perft(2, root), 400);
    EXPECT_EQ(ply_ring[0].key, key0);
    EXPECT_EQ(ply_ring[0].castling_rights, rights0);
    set_position(START_FEN);
}

}  // namespace
