#include <climits>
#include "unit/search_test_util.h"
#include "unit/test_positions.h"

namespace {

// Every band in one position: white to move with castling, an en-passant
// capture on f6, promotions on g8 and h8, captures that win, trade and lose.
const char* BANDS_FEN = "k6r/p3n1P1/8/1r1qPpn1/8/6n1/8/RNBQK2R w K f6 0 1";

const Move CASTLE = word(WHITE_KING, "e1", "g1", MOVE_CASTLING);
const Move KING_STEP = word(WHITE_KING, "e1", "f2");
const Move KNIGHT_FORK = word(WHITE_KNIGHT, "b1", "c3");
const Move BISHOP_WINS = word(WHITE_BISHOP, "c1", "g5", MOVE_CAPTURE);
const Move ROOK_LOSES = word(WHITE_ROOK, "a1", "a7", MOVE_CAPTURE);
const Move QUEEN_TRADES = word(WHITE_QUEEN, "d1", "d5", MOVE_CAPTURE);
const Move EN_PASSANT = word(WHITE_PAWN, "e5", "f6", MOVE_EN_PASSANT);
const Move PUSH_PROMOTES = word(WHITE_PAWN, "g7", "g8", MOVE_PROMOTION | 3);
const Move TAKE_PROMOTES = word(WHITE_PAWN, "g7", "h8", MOVE_PROMOTION | MOVE_CAPTURE | 3);

class SearchOrder : public ::testing::Test {
protected:
    int saved_generation = 0;
    void SetUp() override {
        hash_clear();
        memset(history_scores, 0, sizeof history_scores);
        saved_generation = hash_generation;
        hash_generation = 7;
    }
    void TearDown() override {
        hash_clear();
        memset(history_scores, 0, sizeof history_scores);
        hash_generation = saved_generation;
    }

    // The key order_moves gives x, found by racing it against a quiet king
    // move whose key is nothing but its history counter: the smallest counter
    // that keeps the reference first is x's key.
    static int key_of(Move x, Move reference) {
        PlyState* st = ply_ring;
        int* h = &history_scores[move_from(reference)][move_to(reference)];
        long long lo = -(1LL << 30), hi = 1LL << 30;
        while (lo < hi) {
            long long mid = lo + ((hi - lo) >> 1);
            *h = (int)mid;
            st->moves[0] = reference;
            st->moves[1] = x;
            st->move_count = 2;
            order_moves(st);
            if (st->moves[0] == reference) hi = mid;
            else lo = mid + 1;
        }
        *h = 0;
        return (int)lo;
    }
    static int band_key(Move x) { return key_of(x, word(WHITE_KING, "e1", "d2")); }
};

TEST_F(SearchOrder, KeysOfEachBand) {
    set_position(BANDS_FEN);
    struct {
        const char* what;
        Move move;
        int key;
    } cases[] = {
        {"knight attacking rook and queen", KNIGHT_FORK, 15 + 30 + 8},
        {"castling: history only", CASTLE, 0},
        {"king step next to a knight: history only", KING_STEP, 0},
        {"winning capture", BISHOP_WINS, 0x1000000 + 325},
        {"losing capture", ROOK_LOSES, -400 - 0x10000},
        {"even trade: no bonus, no threats", QUEEN_TRADES, 0},
        {"en passant by threats plus the pawn step", EN_PASSANT, 0x100000 + 10 + 8},
        {"push promotion", PUSH_PROMOTES, 0x2000000 + 0x400000},
        {"capture promotion skips the exchange", TAKE_PROMOTES, 0x2000000 + 0x400000},
    };
    for (const auto& c : cases) EXPECT_EQ(band_key(c.move), c.key) << c.what;
}

TEST_F(SearchOrder, HistoryAddsToEveryBand) {
    set_position(BANDS_FEN);
    history_scores[square_named("b1")][square_named("c3")] = 1000;
    history_scores[square_named("c1")][square_named("g5")] = 77;
    EXPECT_EQ(band_key(KNIGHT_FORK), 1000 + 53);
    EXPECT_EQ(band_key(BISHOP_WINS), 77 + 0x1000000 + 325);
}

TEST_F(SearchOrder, HashMoveFirstEvenWhenItLoses) {
    PlyState* st = set_position(BANDS_FEN);
    hash_store(ROOK_LOSES, 0, BOUND_EXACT, 3, st);
    EXPECT_EQ(band_key(ROOK_LOSES), 0x4000000);

    Move list[] = {CASTLE,     KNIGHT_FORK,   BISHOP_WINS,   ROOK_LOSES, QUEEN_TRADES,
                   EN_PASSANT, PUSH_PROMOTES, TAKE_PROMOTES, KING_STEP};
    const int n = sizeof list / sizeof list[0];
    memcpy(st->moves, list, sizeof list);
    st->move_count = n;
    order_moves(st);
    EXPECT_EQ(st->moves[0], ROOK_LOSES);
    // Both promotions next, in either order, then the winning capture, the
    // en-passant capture and the fork; the rest have key 0.
    EXPECT_TRUE((st->moves[1] == PUSH_PROMOTES && st->moves[2] == TAKE_PROMOTES) ||
                (st->moves[1] == TAKE_PROMOTES && st->moves[2] == PUSH_PROMOTES));
    EXPECT_EQ(st->moves[3], BISHOP_WINS);
    EXPECT_EQ(st->moves[4], EN_PASSANT);
    EXPECT_EQ(st->moves[5], KNIGHT_FORK);
}

TEST_F(SearchOrder, WithoutHashMoveTheLosingCaptureGoesLast) {
    PlyState* st = set_position(BANDS_FEN);
    Move list[] = {ROOK_LOSES, CASTLE, QUEEN_TRADES, KING_STEP, BISHOP_WINS, PUSH_PROMOTES};
    memcpy(st->moves, list, sizeof list);
    st->move_count = 6;
    order_moves(st);
    EXPECT_EQ(st->moves[0], PUSH_PROMOTES);
    EXPECT_EQ(st->moves[1], BISHOP_WINS);
    EXPECT_EQ(st->moves[5], ROOK_LOSES);
}

TEST_F(SearchOrder, StaleOrForeignEntriesGiveNoHashMove) {
    PlyState* st = set_position(BANDS_FEN);
    hash_store(ROOK_LOSES, 0, BOUND_EXACT, 3, st);
    hash_generation++;  // the entry now belongs to an older search
    EXPECT_EQ(band_key(ROOK_LOSES), -400 - 0x10000);

    // Same slot, another position: the probe misses.
    hash_generation++;
    const U64 key = st->key;
    st->key = key ^ (1ULL << 60);
    hash_store(ROOK_LOSES, 0, BOUND_EXACT, 3, st);
    st->key = key;
    EXPECT_EQ(band_key(ROOK_LOSES), -400 - 0x10000);
}

TEST_F(SearchOrder, PawnAdvanceBonusByRank) {
    set_position("k7/6p1/5P2/p3P3/3p3P/2p5/1P6/K7 w - - 0 1");
    struct {
        Move move;
        int key;
    } cases[] = {
        {word(WHITE_PAWN, "b2", "b3"), 0},        {word(WHITE_PAWN, "h4", "h5"), 0},
        {word(WHITE_PAWN, "e5", "e6"), 0x100000}, {word(WHITE_PAWN, "f6", "f7"), 0x200000},
        {word(BLACK_PAWN, "g7", "g6"), 0},        {word(BLACK_PAWN, "a5", "a4"), 0},
        {word(BLACK_PAWN, "d4", "d3"), 0x100000}, {word(BLACK_PAWN, "c3", "c2"), 0x200000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_of(c.move, word(WHITE_KING, "a1", "a2")), c.key) << move_to_text(c.move);
    // The last step is always a promotion and gets both bonuses.
    set_position("k7/6P1/8/8/8/8/1p6/7K w - - 0 1");
    EXPECT_EQ(key_of(word(WHITE_PAWN, "g7", "g8", MOVE_PROMOTION), word(WHITE_KING, "h1", "h2")),
              0x2000000 + 0x400000);
    EXPECT_EQ(
        key_of(word(BLACK_PAWN, "b2", "b1", MOVE_PROMOTION | 3), word(WHITE_KING, "h1", "h2")),
        0x2000000 + 0x400000);
}

TEST_F(SearchOrder, ShortListsStayAsTheyAre) {
    PlyState* st = set_position(BANDS_FEN);
    st->move_count = 0;
    order_moves(st);
    EXPECT_EQ(st->move_count, 0);
    st->moves[0] = ROOK_LOSES;
    st->move_count = 1;
    order_moves(st);
    EXPECT_EQ(st->moves[0], ROOK_LOSES);
    EXPECT_EQ(order_first(st), 0);
    EXPECT_EQ(st->moves[0], ROOK_LOSES);
}

// The order in two steps is the order of order_moves, even when the first
// move's search has changed the history counters and the table in between:
// lists whose highest key is the hash move's, one move's alone, or shared.
TEST_F(SearchOrder, TwoStepsGiveTheOrderOfOneStep) {
    struct {
        const char* fen;
        int hash_index;  // the list entry stored as hash move, -1 for none, -2 for one not in the
                         // list
    } cases[] = {
        {BANDS_FEN, -1},  // two promotions share the top key
        {BANDS_FEN, 5},   // the hash move
        {position_fen("kiwipete"), -1},
        {position_fen("kiwipete"), 20},
        {position_fen("kiwipete"), -2},
        {position_fen("start"), -1},               // every key 0
        {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", -1},  // one winning capture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " hash " + std::to_string(c.hash_index));
        hash_clear();
        memset(history_scores, 0, sizeof history_scores);
        PlyState* st = set_position(c.fen);
        const int n = generate_moves(st);
        ASSERT_GT(n, c.hash_index);
        // Counters with ties and without, as a search leaves them.
        for (int i = 0; i < n; i += 3)
            history_scores[move_from(st->moves[i])][move_to(st->moves[i])] = i % 2 ? 40 : 9;
        if (c.hash_index >= 0) hash_store(st->moves[c.hash_index], 0, BOUND_EXACT, 3, st);
        if (c.hash_index == -2) hash_store(ROOK_LOSES, 0, BOUND_EXACT, 3, st);
        std::vector<Move> generated(st->moves, st->moves + n);

        order_moves(st);
        std::vector<Move> want(st->moves, st->moves + n);
        memcpy(st->moves, generated.data(), n * sizeof(Move));
        const int waits = order_first(st);
        EXPECT_EQ(st->moves[0], want[0]);
        if (waits) {
            // What the first move's search may do: raise counters, halve
            // them, store another move for the position.
            for (int i = 0; i < n; i++)
                history_scores[move_from(st->moves[i])][move_to(st->moves[i])] += 1000 * i;
            hash_store(st->moves[n - 1], 0, BOUND_EXACT, 9, st);
            order_rest(st);
        }
        EXPECT_EQ(std::vector<Move>(st->moves, st->moves + n), want);
    }
}

TEST(SearchSort, EqualKeysComeOutAsTheGapsLeaveThem) {
    int keys[] = {3, 7, 7, 1};
    Move moves[] = {1, 2, 3, 4};  // a, b, c, d
    sort_moves(keys, moves, 4);
    EXPECT_EQ(std::vector<int>(keys, keys + 4), (std::vector<int>{7, 7, 3, 1}));
    EXPECT_EQ(std::vector<Move>(moves, moves + 4), (std::vector<Move>{3, 2, 1, 4}));

    int keys6[] = {1, 0, 1, 1, 0, 1};
    Move moves6[] = {1, 2, 3, 4, 5, 6};  // a .. f
    sort_moves(keys6, moves6, 6);
    EXPECT_EQ(std::vector<Move>(moves6, moves6 + 6), (std::vector<Move>{1, 4, 3, 6, 5, 2}));
}

// The sort must leave every list exactly as the plain Shell sort over the two
// arrays does: long lists that use every gap, many equal keys, keys of either
// sign and at the ends of the range, moves with their high bits set.
TEST(SearchSort, MatchesThePlainShellSortOnEveryKindOfList) {
    auto plain = [](std::vector<int>& keys, std::vector<Move>& moves) {
        for (int g : {9, 5, 3, 2, 1})
            for (int i = g; i < (int)keys.size(); i++) {
                const int v = keys[i];
                const Move m = moves[i];
                int k = i - g;
                for (; k >= 0 && v > keys[k]; k -= g) {
                    keys[k + g] = keys[k];
                    moves[k + g] = moves[k];
                }
                keys[k + g] = v;
                moves[k + g] = m;
            }
    };
    unsigned int seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    const int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    for (int trial = 0; trial < 400; trial++) {
        const int n = 2 + trial % 70;
        std::vector<int> keys(n);
        std::vector<Move> moves(n);
        for (int i = 0; i < n; i++) {
            const unsigned int r = next();
            keys[i] = trial % 3 == 0   ? (int)(r >> 28) - 8  // few values: many ties
                      : trial % 3 == 1 ? extremes[(r >> 16) % 7]
                                       : (int)r;
            moves[i] = next() | (trial & 1 ? 0xF0000000u : 0);
        }
        std::vector<int> want_keys = keys;
        std::vector<Move> want_moves = moves;
        plain(want_keys, want_moves);
        sort_moves(keys.data(), moves.data(), n);
        ASSERT_EQ(keys, want_keys) << "trial " << trial;
        ASSERT_EQ(moves, want_moves) << "trial " << trial;
    }
}

}  // namespace
