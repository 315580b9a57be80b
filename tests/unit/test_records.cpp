// The ply ring and the search reset.
#include <gtest/gtest.h>
#include <cstring>
#include "unit/engine_fixture.h"

namespace {

// The fixture puts the game position back for the tests that follow.
class Records : public ::testing::Test {
protected:
    // Static, so the copy of the whole ring is not part of the fixture object that gtest builds
    // anew for each test. The saved next pointers stay valid because the ring is restored to the
    // same addresses.
    static PlyState saved_ring[MAX_PLY];
    SearchInfo saved_info;
    U64 saved_bitboards[12], saved_occupancy[2];
    int saved_mailbox[64];

    void SetUp() override {
        memcpy(saved_ring, ply_ring, sizeof saved_ring);
        saved_info = *search_info;
        memcpy(saved_bitboards, bitboards, sizeof saved_bitboards);
        memcpy(saved_occupancy, occupancy, sizeof saved_occupancy);
        memcpy(saved_mailbox, mailbox, sizeof saved_mailbox);
    }
    // Runs even when an ASSERT has ended the test body early, so the overwritten search record
    // does not leak into later tests.
    void TearDown() override {
        memcpy(ply_ring, saved_ring, sizeof saved_ring);
        *search_info = saved_info;
        memcpy(bitboards, saved_bitboards, sizeof saved_bitboards);
        memcpy(occupancy, saved_occupancy, sizeof saved_occupancy);
        memcpy(mailbox, saved_mailbox, sizeof saved_mailbox);
        // The table is emptied, not restored, since SetUp keeps no copy of it.
        memset(pv_table, 0, sizeof(PvEntry) * PV_TABLE_SIZE);
    }
};
PlyState Records::saved_ring[MAX_PLY];

TEST_F(Records, PlyRingIsLinkedAndBoardEmptied) {
    // Every field gets a value that init_ply_ring must replace, so stale data cannot pass as a
    // reset. The exception is move_count, whose 7 must survive.
    for (int i = 0; i < MAX_PLY; i++) {
        ply_ring[i].castling_rights = 3;
        ply_ring[i].ep_square = 20;
        ply_ring[i].key = ply_ring[i].board_key = 99;
        ply_ring[i].captured = 4;
        ply_ring[i].checkers = 2;
        ply_ring[i].move_count = 7;
        ply_ring[i].next = nullptr;
    }
    // These two are set to recognisable values because the call is expected to leave them alone.
    side_to_move = BLACK;
    material[WHITE] = 1234;
    init_ply_ring();
    for (int i = 0; i < MAX_PLY; i++) {
        // The modulo closes the ring: the last record, MAX_PLY - 1, links back to record 0.
        EXPECT_EQ(ply_ring[i].next, &ply_ring[(i + 1) % MAX_PLY]) << i;
        EXPECT_EQ(ply_ring[i].castling_rights, 15);
        EXPECT_EQ(ply_ring[i].ep_square, 0);
        // 255 means no piece, as in the mailbox below; real piece codes are 0 to 11.
        EXPECT_EQ(ply_ring[i].captured, 255);
        EXPECT_EQ(ply_ring[i].key, 0ULL);
        EXPECT_EQ(ply_ring[i].board_key, 0ULL);
        EXPECT_EQ(ply_ring[i].checkers, 0);
        EXPECT_EQ(ply_ring[i].move_count, 7) << "the generators own the move list";
    }
    EXPECT_EQ(ply_ring[MAX_PLY - 1].next, &ply_ring[0]);
    for (int p = 0; p < 12; p++) EXPECT_EQ(bitboards[p], 0ULL);
    EXPECT_EQ(occupancy[WHITE] | occupancy[BLACK], 0ULL);
    for (int s = 0; s < 64; s++) EXPECT_EQ(mailbox[s], 255);
    EXPECT_EQ(side_to_move, BLACK);
    EXPECT_EQ(material[WHITE], 1234);
}

TEST_F(Records, ResetSearchKeepsGameCountersAndHardLimit) {
    SearchInfo* si = search_info;
    // The fill makes the fields non-zero, so each zero checked below must come from reset_search.
    // The fields set next are the ones that need known values.
    memset(si, 0x5A, sizeof(SearchInfo));
    si->state = SEARCH_QUIT;
    si->hard_limit = 6000;
    si->irreversible = 11;
    si->halfmove_clock = 3;
    si->history_index = 14;
    // A stride of 997 samples the table cheaply, and 1 + i keeps the key non-zero even at index 0.
    // The last entry is set separately because the stride may miss it, and a clear that stops one
    // entry short would then show.
    for (int i = 0; i < PV_TABLE_SIZE; i += 997) pv_table[i] = PvEntry{1ULL + i, 2ULL, 3u};
    pv_table[PV_TABLE_SIZE - 1] = PvEntry{5, 6, 7};
    reset_search();
    EXPECT_EQ(si->state, SEARCH_RUNNING);
    EXPECT_EQ(si->infinite, 0);
    EXPECT_EQ(si->iteration_move, 0u);
    EXPECT_EQ(si->divide_move, 0u);
    EXPECT_EQ(si->iteration_score, 0);
    EXPECT_EQ(si->printed_score, 0);
    EXPECT_EQ(si->best_move, 0u);
    EXPECT_EQ(si->report_clock, 0);
    EXPECT_EQ(si->start_clock, 0);
    EXPECT_EQ(si->soft_limit, 0);
    EXPECT_EQ(si->best_pending, 0);
    EXPECT_EQ(si->root_key, 0ULL);
    EXPECT_EQ(si->nodes, 0);
    EXPECT_EQ(si->ply, 0);
    EXPECT_EQ(si->depth, 0);
    EXPECT_EQ(si->hard_limit, 6000);
    EXPECT_EQ(si->irreversible, 11);
    EXPECT_EQ(si->halfmove_clock, 3);
    EXPECT_EQ(si->history_index, 14);
    for (int i = 0; i < PV_TABLE_SIZE; i++) {
        // The OR is zero only if all three fields are. ASSERT stops at the first leftover entry
        // instead of reporting each one.
        ASSERT_EQ(pv_table[i].key | pv_table[i].child_key | pv_table[i].move, 0ULL) << i;
    }
}

}  // namespace
