#include "platform/platform.h"
#include "unit/search_test_util.h"
#include "unit/test_positions.h"

namespace {

class SearchTree : public ::testing::Test {
protected:
    SearchInfo* si = search_info;
    void SetUp() override {
        clock_override = fake_clock;
        fake_now() = 0;
        hash_clear();
        reset_search();
        hash_generation++;
        memset(history_scores, 0, sizeof history_scores);
        si->soft_limit = si->hard_limit = 1 << 30;
        // Far below the polling mark: these searches never read standard input.
        si->nodes = -(1LL << 40);
    }
    void TearDown() override {
        clock_override = nullptr;
        hash_clear();
        reset_search();
        memset(history_scores, 0, sizeof history_scores);
        read_fen(START_FEN, ply_ring);
    }
    std::string root_search(const char* fen, int max_depth) {
        PlyState* root = set_position(fen);
        si->nodes = -(1LL << 40);
        return captured_output([&] { search_root(max_depth, root); });
    }
};

TEST_F(SearchTree, MateInOneStopsAfterTheFirstIteration) {
    EXPECT_EQ(root_search("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 6),
              "info depth 1 score mate 1 pv a1a8\nbestmove a1a8 \n");
    EXPECT_EQ(si->state, SEARCH_RUNNING);
    EXPECT_EQ(root_search("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 6),
              "info depth 1 score mate 1 pv a8a1\nbestmove a8a1 \n");
}

TEST_F(SearchTree, MateInTwoAtDepthThree) {
    std::string out = root_search("k7/8/2K5/8/8/8/8/7R w - - 0 1", 10);
    std::string tail_b6 = "info depth 3 score mate 2 pv c6b6\nbestmove c6b6 \n";
    std::string tail_c7 = "info depth 3 score mate 2 pv c6c7\nbestmove c6c7 \n";
    auto ends_with = [&](const std::string& t) {
        return out.size() >= t.size() && out.compare(out.size() - t.size(), t.size(), t) == 0;
    };
    EXPECT_TRUE(ends_with(tail_b6) || ends_with(tail_c7)) << out;
    EXPECT_EQ(out.find("info depth 4"), std::string::npos) << out;
}

TEST_F(SearchTree, OneLegalMoveAnswersAtOnce) {
    const char* fen = "k7/8/8/8/8/8/1r6/K6r w - - 0 1";
    EXPECT_EQ(root_search(fen, 98), "info depth 0 score cp 0 pv a1b2\nbestmove a1b2 \n");
    EXPECT_EQ(si->state, SEARCH_STOPPED);
    reset_search();
    si->infinite = 1;
    EXPECT_EQ(root_search(fen, 98), "info depth 0 score cp 0 pv a1b2\nbestmove a1b2 \n");
}

TEST_F(SearchTree, RootWithoutLegalMoveStillAnswers) {
    EXPECT_EQ(root_search("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 98),
              "info depth 0 score mate 0\nbestmove (none)\n");
    EXPECT_EQ(root_search("k7/8/1Q6/8/8/8/8/7K b - - 0 1", 98),
              "info depth 0 score cp 0\nbestmove (none)\n");
}

TEST_F(SearchTree, IterationAndCurrentMoveLines) {
    // King and pawn against king: six root moves, no mate within reach.
    std::string out = root_search("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 6);
    EXPECT_EQ(out.find("info depth 1\n"), std::string::npos);
    EXPECT_EQ(out.find("info depth 2\n"), std::string::npos);
    size_t d3 = out.find("info depth 3\n"), d4 = out.find("info depth 4\n");
    size_t d5 = out.find("info depth 5\n"), d6 = out.find("info depth 6\n");
    ASSERT_NE(d3, std::string::npos);
    ASSERT_NE(d4, std::string::npos);
    ASSERT_NE(d5, std::string::npos);
    ASSERT_NE(d6, std::string::npos);
    EXPECT_LT(d3, d4);
    EXPECT_LT(d4, d5);
    EXPECT_LT(d5, d6);
    EXPECT_EQ(out.find("info depth 7\n"), std::string::npos);
    // Current-move lines only in iteration 6, numbered 1 to 6.
    EXPECT_EQ(out.substr(0, d6).find("currmove"), std::string::npos);
    for (int i = 1; i <= 6; i++)
        EXPECT_NE(out.find(" currmovenumber " + std::to_string(i) + "\n", d6), std::string::npos)
            << i;
    EXPECT_EQ(out.find("currmovenumber 7"), std::string::npos);
    // The last iteration ends the search with the final lines.
    size_t best = out.rfind("bestmove ");
    ASSERT_NE(best, std::string::npos);
    EXPECT_EQ(out.compare(out.size() - 1, 1, "\n"), 0);
    EXPECT_EQ(out.rfind("info depth 6 score "), out.rfind("\n", best - 2) + 1) << out;
}

TEST_F(SearchTree, StalemateAndMateScores) {
    PlyState* st = set_position("k7/8/1Q6/8/8/8/8/7K b - - 0 1");
    EXPECT_EQ(search(-MATE, MATE, 2, st), 0);
    st = set_position("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1");
    si->ply = 3;  // mated three plies from the root
    EXPECT_EQ(search(-MATE, MATE, 2, st), 3 - MATE);
    EXPECT_EQ(qsearch(-MATE, MATE, st), 3 - MATE);
    si->ply = 0;
    // Without a capture to look at, the quiescence search of a stalemate is the
    // static score.
    st = set_position("k7/8/1Q6/8/8/8/8/7K b - - 0 1");
    EXPECT_EQ(qsearch(-MATE, MATE, st), evaluate(st));
}

TEST_F(SearchTree, NodesAtPlyNinetyNineReturnAtOnce) {
    PlyState* st = set_position("r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1");
    const int history_index = si->history_index;
    si->ply = 99;
    si->nodes = 0;
    EXPECT_EQ(search(-5, 7, 3, st), -5);
    EXPECT_EQ(si->nodes, 1);
    EXPECT_EQ(qsearch(-5, 7, st), evaluate(st));
    EXPECT_EQ(si->nodes, 2);
    EXPECT_EQ(si->history_index, history_index);
    EXPECT_EQ(si->ply, 99);
}

TEST_F(SearchTree, OnlyAnExactEntryEndsANode) {
    PlyState* st = set_position(START_FEN);
    si->ply = 0;
    hash_store(0, 123, BOUND_EXACT, 5, st);
    long long before = si->nodes;
    EXPECT_EQ(search(-100, 100, 3, st), 123);
    EXPECT_EQ(si->nodes, before + 1);
    // Depth 0 goes to the quiescence search before the table is asked.
    EXPECT_EQ(search(-100, 100, 0, st), evaluate(st));

    hash_clear();
    hash_store(0, 300, BOUND_LOWER, 5, st);  // widens beta to 300, no more
    before = si->nodes;
    int s = search(-100, 100, 3, st);
    EXPECT_GT(si->nodes, before + 1);
    EXPECT_LT(s, 300);

    hash_clear();
    hash_store(0, 123, BOUND_EXACT, 3, st);  // not deeper than asked
    before = si->nodes;
    search(-100, 100, 3, st);
    EXPECT_GT(si->nodes, before + 1);
}

TEST_F(SearchTree, CutOffRaisesAndHalvesHistory) {
    PlyState* st = set_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    history_scores[square_named("a1")][square_named("a2")] = 59999;  // ordered first
    history_scores[square_named("e1")][square_named("d1")] = 1001;
    history_scores[square_named("h8")][square_named("h1")] = 7;
    // Beta so low that the first move cuts off.
    search(-MATE, -30000, 1, st);
    EXPECT_EQ(history_scores[square_named("a1")][square_named("a2")], 30000);
    EXPECT_EQ(history_scores[square_named("e1")][square_named("d1")], 500);
    EXPECT_EQ(history_scores[square_named("h8")][square_named("h1")], 3);
}

TEST_F(SearchTree, CutOffByACaptureOrInCheckLeavesHistory) {
    // The winning capture a1xa2 is ordered first and cuts off.
    PlyState* st = set_position("4k3/8/8/8/8/8/r7/R3K3 w - - 0 1");
    search(-MATE, -30000, 2, st);
    EXPECT_EQ(history_scores[square_named("a1")][square_named("a2")], 0);
    // In check: the cut-off move gets nothing either.
    st = set_position("4k3/8/8/8/8/8/8/R3K2r w - - 0 1");
    search(-MATE, -30000, 2, st);
    for (int f = 0; f < 64; f++)
        for (int t = 0; t < 64; t++) EXPECT_EQ(history_scores[f][t], 0) << f << " " << t;
}

// A search that the hard limit cuts off answers at once, from wherever it is.
// Each reading of this clock is one millisecond later than the last, so a hard
// limit of k ends the search at the (k + 1)-th time check.
class SearchCutOff : public SearchTree {
protected:
    EmptyStdin no_input;
    static int ticking_clock() { return fake_now()++; }
    std::string cut_search(const char* fen, int hard_limit, long long nodes) {
        PlyState* root = set_position(fen);
        reset_search();
        clock_override = ticking_clock;
        go_enabled = 0;
        si->soft_limit = si->hard_limit = hard_limit;
        si->nodes = nodes;
        std::string out = captured_output([&] { search_root(98, root); });
        go_enabled = 1;
        clock_override = fake_clock;
        return out;
    }
};

TEST_F(SearchCutOff, AnswersTheBestRootMoveItHas) {
    ASSERT_TRUE(no_input.ok());
    // In iteration 1 the first root move, Qe4, leads first; Qe5+ takes the lead
    // from it.
    const char* fen = "4k3/3r4/8/5p2/3Q4/4P3/8/4K3 w - - 0 1";
    struct Case {
        const char* what;
        int hard_limit;
        const char* lines;
    } cases[] = {
        {"at the first lead of iteration 1", 0,
         "info depth 1 score cp -541 pv d4e4\nbestmove d4e4 \n"},
        {"at the second lead of iteration 1: the current leader", 1,
         "info depth 1 score cp 697 pv d4e5\nbestmove d4e5 \n"},
        {"in iteration 2: the best of iteration 1", 2,
         "info depth 2 score cp 697 pv d4e5\nbestmove d4e5 \n"},
    };
    for (const Case& c : cases) {
        // Below the polling mark only the root's time checks read the clock.
        EXPECT_EQ(cut_search(fen, c.hard_limit, -(1LL << 40)), c.lines) << c.what;
        EXPECT_EQ(si->state, SEARCH_STOPPED) << c.what;
    }
}

// Hundreds of millions of quiescence nodes follow the first root move here; the
// hard limit ends the search inside them, before any root move is scored, and
// the first root move is the answer.
TEST_F(SearchCutOff, InsideALongQuiescenceSearch) {
    ASSERT_TRUE(no_input.ok());
    EXPECT_EQ(cut_search(position_fen("queens"), 0, 0),
              "info depth 1 score cp 0 pv d6c7\nbestmove d6c7 \n");
    EXPECT_LT(si->nodes, 2 * POLL_NODES);
}

}  // namespace
