// Zobrist keys, the game history and the repetition test.
#include <gtest/gtest.h>
#include <cstring>
#include "unit/engine_fixture.h"
#include "unit/test_helpers.h"

namespace {

// Each test overwrites engine globals (the key tables, the piece sets, the side to move, the
// counters in search_info and the game history), calls one engine function and compares the result
// with keys worked out by hand. Those globals are shared by the whole test program, so SetUp
// copies them and TearDown puts them back around every test. The tests cover the drawing of the
// keys, the making of a position's key, the clearing of the history and the search for an earlier
// equal key.
class Zobrist : public ::testing::Test {
protected:
    U64 saved_piece[12][64], saved_ep[64], saved_castling[16], saved_side;
    U64 saved_bitboards[12];
    int saved_side_to_move;
    SearchInfo saved_info;
    // Static, so one snapshot serves every fixture object; each SetUp overwrites it, which works
    // because tests in one process run one after another.
    static HistoryEntry saved_history[GAME_HISTORY_SIZE];

    void SetUp() override {
        memcpy(saved_piece, zobrist_piece, sizeof saved_piece);
        memcpy(saved_ep, zobrist_ep, sizeof saved_ep);
        memcpy(saved_castling, zobrist_castling, sizeof saved_castling);
        saved_side = zobrist_side;
        memcpy(saved_bitboards, bitboards, sizeof saved_bitboards);
        saved_side_to_move = side_to_move;
        // Copies the struct, not the pointer, so search_info must still point to the same object
        // in TearDown.
        saved_info = *search_info;
        memcpy(saved_history, game_history, sizeof saved_history);
    }
    // Googletest also calls this after a failed ASSERT has left the test body early, so changed
    // globals do not leak.
    void TearDown() override {
        memcpy(zobrist_piece, saved_piece, sizeof saved_piece);
        memcpy(zobrist_ep, saved_ep, sizeof saved_ep);
        memcpy(zobrist_castling, saved_castling, sizeof saved_castling);
        zobrist_side = saved_side;
        memcpy(bitboards, saved_bitboards, sizeof saved_bitboards);
        side_to_move = saved_side_to_move;
        *search_info = saved_info;
        memcpy(game_history, saved_history, sizeof saved_history);
    }

    // A small board set up directly in the piece sets.
    static void place_pieces() {
        // Empties all twelve sets first, or leftover pieces would enter the key. The side to move
        // is left to the caller.
        memset(bitboards, 0, sizeof(U64) * 12);
        bitboards[WHITE_KING] = square_bit(4);                    // white king e1
        bitboards[BLACK_KING] = square_bit(60);                   // black king e8
        bitboards[WHITE_ROOK] = square_bit(0) | square_bit(7);    // white rooks a1, h1
        // Squares count from a1 by rank: d5 is 4 * 8 + 3 = 35.
        bitboards[BLACK_PAWN] = square_bit(52) | square_bit(35);  // black pawns e7, d5
    }
};
HistoryEntry Zobrist::saved_history[GAME_HISTORY_SIZE];

TEST_F(Zobrist, EnPassantKeysOnlyOnRanksThreeAndSix) {
    // Includes the squares bordering the two ranks: 15 and 24 around 16..23, 39 and 48 around
    // 40..47. The tables are read as they stand, so the keys must have been drawn before this
    // test.
    for (int s : {0, 8, 15, 24, 39, 48, 63}) EXPECT_EQ(zobrist_ep[s], 0ULL) << s;
    for (int s : {16, 23, 40, 47}) EXPECT_NE(zobrist_ep[s], 0ULL) << s;
    EXPECT_NE(zobrist_castling[0], 0ULL);
    EXPECT_NE(zobrist_side, 0ULL);
}

TEST_F(Zobrist, KeysAreDrawnInTheirFixedOrderThenHistoryCleared) {
    srand(777);
    // 12 * 64 piece keys + 16 en passant + 16 castling + 1 side = 801.
    U64 want[801];
    for (int i = 0; i < 801; i++) want[i] = random_u64();
    game_history[17].key = 5;
    search_info->history_index = 17;
    // Rewinds the random sequence, so init_zobrist must make the same draws; one extra or missing
    // draw would shift every later key.
    srand(777);
    init_zobrist();
    // Runs through the draws in order: pieces 0..767, en passant 768..783, castling 784..799, side
    // 800.
    int k = 0;
    for (int p = 0; p < 12; p++)
        for (int s = 0; s < 64; s++) ASSERT_EQ(zobrist_piece[p][s], want[k++]) << p << " " << s;
    for (int s = 16; s <= 23; s++) EXPECT_EQ(zobrist_ep[s], want[k++]) << s;
    for (int s = 40; s <= 47; s++) EXPECT_EQ(zobrist_ep[s], want[k++]) << s;
    for (int c = 0; c < 16; c++) EXPECT_EQ(zobrist_castling[c], want[k++]) << c;
    EXPECT_EQ(zobrist_side, want[k++]);
    EXPECT_EQ(zobrist_ep[24], 0ULL);
    EXPECT_EQ(game_history[17].key, 0ULL);
    EXPECT_EQ(search_info->history_index, 17) << "the counters are not the history's to clear";
}

TEST_F(Zobrist, ComputeKeySetsBoardKeyAndReturnsFullKey) {
    place_pieces();
    // With black to move zobrist_side stays out of the key; it is mixed in for white.
    side_to_move = BLACK;
    PlyState st;
    memset(&st, 0, sizeof st);
    st.castling_rights = 15;
    st.ep_square = 0;
    st.key = 0xABCDEF;
    // The piece numbers are literals, so renumbering the piece constants fails here.
    U64 pieces = zobrist_piece[11][4] ^ zobrist_piece[10][60] ^ zobrist_piece[7][0] ^
                 zobrist_piece[7][7] ^ zobrist_piece[0][52] ^ zobrist_piece[0][35];
    EXPECT_EQ(compute_key(&st), pieces ^ zobrist_castling[15]);
    EXPECT_EQ(st.board_key, pieces);
    EXPECT_EQ(st.key, 0xABCDEFULL) << "the caller stores the full key";

    side_to_move = WHITE;
    U64 white = compute_key(&st);
    EXPECT_EQ(st.board_key, pieces ^ zobrist_side);
    EXPECT_EQ(white, pieces ^ zobrist_side ^ zobrist_castling[15]);

    st.castling_rights = 3;
    U64 fewer_rights = compute_key(&st);
    // XOR cancels everything the two keys share, leaving just the two castling keys.
    EXPECT_EQ(fewer_rights ^ white, zobrist_castling[15] ^ zobrist_castling[3]);
    st.castling_rights = 0;
    EXPECT_EQ(compute_key(&st), pieces ^ zobrist_side ^ zobrist_castling[0])
        << "rights 0 have a key too";

    st.castling_rights = 15;
    // Square 43 is d6, behind the black pawn on d5. No white pawn could capture there, yet the key
    // is mixed in; board_key stays free of it.
    st.ep_square = 43;
    EXPECT_EQ(compute_key(&st), white ^ zobrist_ep[43]);
    EXPECT_EQ(st.board_key, pieces ^ zobrist_side);
}

TEST_F(Zobrist, ClearGameHistoryKeepsCounters) {
    // Keys start at 1, so no entry already looks cleared.
    for (int i = 0; i < GAME_HISTORY_SIZE; i++) game_history[i] = HistoryEntry{(U64)i + 1, i};
    search_info->irreversible = 4;
    search_info->halfmove_clock = 5;
    search_info->history_index = 6;
    clear_game_history();
    for (int i = 0; i < GAME_HISTORY_SIZE; i++) {
        ASSERT_EQ(game_history[i].key, 0ULL) << i;
        ASSERT_EQ(game_history[i].irreversible, 0) << i;
    }
    EXPECT_EQ(search_info->irreversible, 4);
    EXPECT_EQ(search_info->halfmove_clock, 5);
    EXPECT_EQ(search_info->history_index, 6);
}

// One earlier equal key at index `at`, all others different.
TEST_F(Zobrist, RepetitionLooksAtSameSideEntriesAfterLastIrreversible) {
    // `h` is the history index, `r` the last irreversible index, `at` the slot given the equal
    // key. Slots h - 2, h - 4 and so on are compared while above r: h = 9, r = 3 compares 7 and 5,
    // but not 3.
    struct Case {
        int h, r, at, want;
    } cases[] = {
        {2, 0, 0, 0},  // nothing compared
        {6, 1, 4, 1},
        {6, 1, 2, 1},
        {6, 1, 1, 0},
        {6, 1, 0, 0},
        {6, 1, 3, 0},
        {6, 1, 5, 0},  // other side to move
        {7, 1, 5, 1},
        {7, 1, 3, 1},
        {7, 1, 1, 0},  // the irreversible entry itself is never compared
        {7, 1, 6, 0},
        {7, 1, 4, 0},
        {9, 3, 5, 1},
        {9, 3, 3, 0},  // h - 2 <= r: at once 0 for the older entries
        {3, 1, 1, 0},
        {1, 0, 0, 0},
        {0, 0, 0, 0},
        // indices past the history are never read; the walk keeps its parity
        {GAME_HISTORY_SIZE + 10, 0, GAME_HISTORY_SIZE - 2, 1},
        {GAME_HISTORY_SIZE + 10, 0, GAME_HISTORY_SIZE - 1, 0},
        {GAME_HISTORY_SIZE + 11, 0, GAME_HISTORY_SIZE - 1, 1},
        {2000000000, 0, GAME_HISTORY_SIZE - 2, 1},
        // a negative irreversible index does not walk below entry 0
        {4, -7, 0, 1},
    };
    PlyState st;
    memset(&st, 0, sizeof st);
    st.key = 0x1234567887654321ULL;
    for (const Case& c : cases) {
        // Refilled for each case, so the key planted by the previous one is gone and the small
        // filler keys cannot match.
        for (int i = 0; i < GAME_HISTORY_SIZE; i++) game_history[i] = HistoryEntry{(U64)i + 1, 0};
        game_history[c.at].key = st.key;
        search_info->history_index = c.h;
        search_info->irreversible = c.r;
        EXPECT_EQ(is_repetition(&st), c.want) << "h=" << c.h << " r=" << c.r << " at=" << c.at;
    }
}

TEST_F(Zobrist, RepetitionNeedsTheFullKey) {
    for (int i = 0; i < GAME_HISTORY_SIZE; i++) game_history[i] = HistoryEntry{0, 0};
    PlyState st;
    memset(&st, 0, sizeof st);
    st.key = 0x1111ULL ^ zobrist_castling[15];
    game_history[4].key = 0x1111ULL ^ zobrist_castling[14];  // same placement, other rights
    // Differs from st.key by an en passant key alone. With index 6 and irreversible 0, slots 4 and
    // 2 are both compared.
    game_history[2].key = 0x1111ULL ^ zobrist_castling[15] ^ zobrist_ep[20];
    search_info->history_index = 6;
    search_info->irreversible = 0;
    EXPECT_EQ(is_repetition(&st), 0);
    // Shows that slot 2 is reached, so the 0 above came from the differing keys and not from the
    // range.
    game_history[2].key = st.key;
    EXPECT_EQ(is_repetition(&st), 1);
}

}  // namespace
