/*
 * Checks the text a search prints: the line of best moves, the score line, and the reports and
 * final answer that the time checks emit. The first tests link entries through pv_store and read
 * the chain back with pv_to_text from the root key. The time tests set fields of the shared
 * search_info, move a fake clock and capture what check_time or check_hard_limit writes. Both
 * pv_table and search_info are global, so the fixtures reset what they touch before and after each
 * test. Within a test the state carries over from one check to the next, so the order of the calls
 * matters.
 */
#include "platform/platform.h"
#include "unit/search_test_util.h"

namespace {

const Move E2E4 = word(WHITE_PAWN, "e2", "e4", MOVE_DOUBLE_PUSH);
const Move E7E5 = word(BLACK_PAWN, "e7", "e5", MOVE_DOUBLE_PUSH);
const Move G1F3 = word(WHITE_KNIGHT, "g1", "f3");
const Move B8C6 = word(BLACK_KNIGHT, "b8", "c6");

// Keys whose low 16 bits differ, so each has a slot of its own.
const U64 K1 = 0xA000000000000001ULL, K2 = 0xB000000000000002ULL, K3 = 0xC000000000000003ULL,
          K4 = 0xD000000000000004ULL;

class SearchPv : public ::testing::Test {
protected:
    void SetUp() override {
        memset(pv_table, 0, sizeof pv_table);
        search_info->root_key = K1;
    }
    void TearDown() override {
        memset(pv_table, 0, sizeof pv_table);
        search_info->root_key = 0;
    }
    static std::string text() {
        char buffer[1000];
        // Filled with x so that an empty result proves pv_to_text wrote its own terminator.
        memset(buffer, 'x', sizeof buffer);
        pv_to_text(buffer);
        return buffer;
    }
};

TEST_F(SearchPv, EmptyWithoutRootOrEntry) {
    EXPECT_EQ(text(), "");  // root slot empty
    search_info->root_key = 0;
    // A root key of 0 gives an empty line although the entry stored here has that very key.
    pv_store(0, K2, E2E4);  // even with an entry at slot 0
    EXPECT_EQ(text(), "");
}

TEST_F(SearchPv, OneMoveKeepsItsBlank) {
    pv_store(K1, K2, E2E4);
    EXPECT_EQ(text(), "e2e4 ");
}

TEST_F(SearchPv, ChainBackToTheRootHasNoTrailingBlank) {
    pv_store(K1, K2, E2E4);
    pv_store(K2, K3, E7E5);
    pv_store(K3, K4, G1F3);
    EXPECT_EQ(text(), "e2e4 e7e5 g1f3 ");
    // The child key is the root's again, which ends the walk and leaves the last move without a
    // blank.
    pv_store(K4, K1, B8C6);
    EXPECT_EQ(text(), "e2e4 e7e5 g1f3 b8c6");
}

TEST_F(SearchPv, ChildKeyZeroEndsTheLine) {
    pv_store(K1, 0, E2E4);
    pv_store(0, K2, E7E5);
    EXPECT_EQ(text(), "e2e4 ");
}

TEST_F(SearchPv, CycleAwayFromTheRootStopsAtFortyOneMoves) {
    pv_store(K1, K2, E2E4);
    pv_store(K2, K3, E7E5);
    // K2 and K3 now lead to each other and never to K1, so only the move count can end the walk:
    // e2e4 once, then 40 moves alternating e7e5 and g1f3.
    pv_store(K3, K2, G1F3);
    std::string expect = "e2e4 ";
    for (int i = 1; i < 41; i++) expect += i % 2 ? "e7e5 " : "g1f3 ";
    EXPECT_EQ(text(), expect);
}

TEST_F(SearchPv, PromotionShowsItsLetter) {
    // The low bits of the move word pick the letter: 3 prints q, 0 prints n.
    pv_store(K1, K2, word(WHITE_PAWN, "e7", "e8", MOVE_PROMOTION | 3));
    pv_store(K2, K3, word(BLACK_PAWN, "a2", "b1", MOVE_PROMOTION | MOVE_CAPTURE | 0));
    EXPECT_EQ(text(), "e7e8q a2b1n ");
}

TEST_F(SearchPv, ForeignEntryInTheSlotEndsTheLine) {
    pv_store(K1, K2, E2E4);
    pv_store(K2, K3, E7E5);
    // Flipping bit 40 leaves the low 16 bits alone, so this overwrites the K2 entry; the walk then
    // finds a key that is not K2 and stops after e2e4.
    pv_store(K2 ^ (1ULL << 40), K3, G1F3);  // same slot, another position
    EXPECT_EQ(text(), "e2e4 ");
}

TEST_F(SearchPv, FullTableStillEnds) {
    for (U64 i = 0; i < (U64)PV_TABLE_SIZE; i++) pv_store(i | (1ULL << 32), K2, E2E4);
    EXPECT_EQ(text(), "");  // the root's slot holds another key
}

class SearchScoreText : public ::testing::Test {
protected:
    void SetUp() override { search_info->depth = 7; }
    void TearDown() override { search_info->depth = 0; }
};

TEST_F(SearchScoreText, CentipawnsAndMates) {
    // Mate scores count plies from MATE and print as moves, rounded up: MATE - 3 is three plies,
    // so mate 2. A negative sign means the side is being mated, and 32000 either way still prints
    // as centipawns.
    struct {
        int score;
        const char* text;
    } cases[] = {
        {0, "info depth 7 score cp 0 "},           {-15, "info depth 7 score cp -15 "},
        {32000, "info depth 7 score cp 32000 "},   {-32000, "info depth 7 score cp -32000 "},
        {MATE - 1, "info depth 7 score mate 1 "},  {MATE - 2, "info depth 7 score mate 1 "},
        {MATE - 3, "info depth 7 score mate 2 "},  {2 - MATE, "info depth 7 score mate -1 "},
        {4 - MATE, "info depth 7 score mate -2 "}, {-MATE, "info depth 7 score mate 0 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captured_output([&] { print_info_score(c.score); }), c.text) << c.score;
}

class SearchTime : public ::testing::Test {
protected:
    SearchInfo* si = search_info;
    void SetUp() override {
        clock_override = fake_clock;
        reset_search();
        memset(pv_table, 0, sizeof pv_table);
        si->state = SEARCH_RUNNING;
        si->best_move = E2E4;
        si->iteration_score = 25;
        si->depth = 3;
        // The clock starts at 1000, so a check at time t sees t - 1000 milliseconds elapsed.
        si->start_clock = 1000;
        si->report_clock = 1000;
        si->soft_limit = 500;
        si->hard_limit = 2500;  // a clock of 25 s
        fake_now() = 1000;
    }
    void TearDown() override {
        clock_override = nullptr;
        reset_search();
    }
    std::string check_at(int now) {
        fake_now() = now;
        return captured_output([] { check_time(); });
    }
    std::string hard_check_at(int now) {
        fake_now() = now;
        return captured_output([] { check_hard_limit(); });
    }
};

TEST_F(SearchTime, TimesOutOnlyPastTheSoftLimit) {
    EXPECT_EQ(check_at(1500), "");  // elapsed equals the limit
    EXPECT_EQ(si->state, SEARCH_RUNNING);
    EXPECT_EQ(check_at(1501), "info depth 3 score cp 25 pv e2e4\nbestmove e2e4 \n");
    EXPECT_EQ(si->state, SEARCH_STOPPED);
    EXPECT_EQ(check_at(5000), "");  // a stopped search prints nothing more
}

TEST_F(SearchTime, SoftLimitWaitsForIterationThreeAndABestMove) {
    si->depth = 2;
    // 2500 ms have elapsed, five times the soft limit, yet iteration 2 goes on.
    EXPECT_EQ(check_at(3500), "");  // up to the hard limit
    EXPECT_EQ(si->state, SEARCH_RUNNING);
    si->depth = 3;
    si->best_move = 0;
    EXPECT_EQ(check_at(3500), "");
    EXPECT_EQ(si->state, SEARCH_RUNNING);
}

// Past the hard limit every check ends the search, in any iteration, with the
// last completed iteration's best, else the leader of the first iteration,
// which the root search sets to the first root move before any is scored.
TEST_F(SearchTime, HardLimitEndsEveryIteration) {
    struct Case {
        int depth;
        Move best, leader;
        int score;
        const char* lines;
    } cases[] = {
        {1, 0, G1F3, 0, "info depth 1 score cp 0 pv g1f3\nbestmove g1f3 \n"},
        {1, 0, E2E4, 31, "info depth 1 score cp 31 pv e2e4\nbestmove e2e4 \n"},
        {2, G1F3, E2E4, 12, "info depth 2 score cp 12 pv g1f3\nbestmove g1f3 \n"},
        {5, G1F3, E2E4, -7, "info depth 5 score cp -7 pv g1f3\nbestmove g1f3 \n"},
    };
    for (const Case& c : cases) {
        for (int hard_only = 0; hard_only < 2; hard_only++) {
            SCOPED_TRACE(std::to_string(c.depth) + (hard_only ? " quiescence" : " alpha-beta"));
            si->state = SEARCH_RUNNING;
            // Raised to the hard limit, because with 500 the check_time pass would already end the
            // depth 5 case at 3500.
            si->soft_limit = 2500;
            si->depth = c.depth;
            si->best_move = c.best;
            // Used only when best_move is 0, as in the two depth 1 cases; the printed score is
            // iteration_score in every case.
            si->iteration_move = c.leader;
            si->iteration_score = c.score;
            auto at = [&](int now) { return hard_only ? hard_check_at(now) : check_at(now); };
            EXPECT_EQ(at(3500), "");  // elapsed equals the limit
            EXPECT_EQ(si->state, SEARCH_RUNNING);
            EXPECT_EQ(at(3501), c.lines);
            EXPECT_EQ(si->state, SEARCH_STOPPED);
            EXPECT_EQ(at(9000), "");
        }
    }
}

TEST_F(SearchTime, QuiescenceCheckPrintsNoReportOrPendingLine) {
    // The node count, the pending flag and the 2400 ms elapsed would each make check_time act;
    // check_hard_limit must leave them all alone.
    si->nodes = REPORT_NODES + 5;
    si->best_pending = 1;
    si->iteration_score = 40;
    EXPECT_EQ(hard_check_at(3400), "");
    EXPECT_EQ(si->nodes, REPORT_NODES + 5);
    EXPECT_EQ(si->best_pending, 1);
    si->infinite = 1;
    EXPECT_EQ(hard_check_at(2000000000), "");
    EXPECT_EQ(si->state, SEARCH_RUNNING);
}

TEST_F(SearchTime, ZeroSoftLimitStopsAfterOneMillisecond) {
    si->soft_limit = 0;
    EXPECT_EQ(check_at(1000), "");
    EXPECT_NE(check_at(1001), "");
    EXPECT_EQ(si->state, SEARCH_STOPPED);
}

TEST_F(SearchTime, InfiniteNeverTimesOutButStillReports) {
    si->infinite = 1;
    EXPECT_EQ(check_at(2000000000), "");
    si->nodes = REPORT_NODES + 1;
    si->report_clock = 1000000000;
    // Time runs from start_clock, but the rate covers only the span since report_clock: 524289
    // nodes in 1000 ms.
    EXPECT_EQ(check_at(1000001000), "info time 1000000000 nodes 524289 nps 524289 cpuload 1000\n");
    EXPECT_EQ(si->state, SEARCH_RUNNING);
}

TEST_F(SearchTime, ReportLineAndItsRate) {
    // Both limits are out of the way, since 2200 ms would otherwise end the search before the last
    // report.
    si->soft_limit = si->hard_limit = 1000000;
    si->nodes = REPORT_NODES;  // not past the mark yet
    EXPECT_EQ(check_at(1200), "");
    si->nodes = 600000;
    si->report_clock = 1200;
    // No time has passed since report_clock, so the rate prints as 0 instead of dividing by zero.
    EXPECT_EQ(check_at(1200), "info time 200 nodes 600000 nps 0 cpuload 1000\n");
    EXPECT_EQ(si->nodes, 0);
    EXPECT_EQ(si->report_clock, 1200);
    si->nodes = 600000;
    // The previous report moved report_clock to 1200, so 600000 nodes in 2000 ms give 300000 per
    // second.
    EXPECT_EQ(check_at(3200), "info time 2200 nodes 600000 nps 300000 cpuload 1000\n");
}

TEST_F(SearchTime, TimeOutComesBeforeReportAndPendingLines) {
    si->nodes = REPORT_NODES + 5;
    si->best_pending = 1;
    si->iteration_score = 40;
    EXPECT_EQ(check_at(1600), "info depth 3 score cp 40 pv e2e4\nbestmove e2e4 \n");
    // The count is not reset, which shows that the report step was never reached.
    EXPECT_EQ(si->nodes, REPORT_NODES + 5);
}

TEST_F(SearchTime, PendingBestPrintsItsLineOncePerScore) {
    si->root_key = K1;
    // The table's line starts with g1f3 while best_move is e2e4, so the output shows that a
    // pending line comes from the table.
    pv_store(K1, K2, G1F3);
    pv_store(K2, K3, B8C6);
    si->best_pending = 1;
    si->iteration_score = 40;
    EXPECT_EQ(check_at(1100), "info depth 3 score cp 40 pv g1f3 b8c6 \n");
    EXPECT_EQ(si->best_pending, 0);
    EXPECT_EQ(si->printed_score, 40);
    si->best_pending = 1;  // a new best with the same score stays pending
    EXPECT_EQ(check_at(1100), "");
    EXPECT_EQ(si->best_pending, 1);
    // The score now differs from printed_score, so the flag left pending above finally gets its
    // line.
    si->iteration_score = -3;
    EXPECT_EQ(check_at(1100), "info depth 3 score cp -3 pv g1f3 b8c6 \n");
}

TEST_F(SearchTime, PendingBestWaitsForIterationThree) {
    si->depth = 2;
    si->best_pending = 1;
    si->iteration_score = 40;
    EXPECT_EQ(check_at(1100), "");
    // The flag survives, so the line can still be printed once iteration 3 begins.
    EXPECT_EQ(si->best_pending, 1);
}

}  // namespace
