// The command loop served in-process: lines go in through a pipe on standard
// input, the output is taken from standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "platform/platform.h"
#include "unit/engine_fixture.h"
#include "unit/test_positions.h"

namespace {

class UciCommands : public ::testing::Test {
protected:
    int saved_stdin = -1, saved_stdout = -1, feed = -1;
    FILE* capture = nullptr;

    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        fflush(stdout);
        saved_stdin = dup(0);
        saved_stdout = dup(1);
        dup2(fds[0], 0);
        close(fds[0]);
        feed = fds[1];
        input_restart();
        capture = tmpfile();
        ASSERT_NE(capture, nullptr);
        set_position(START_FEN);
        go_enabled = 1;
        search_info->state = SEARCH_RUNNING;
    }

    void TearDown() override {
        close(feed);
        dup2(saved_stdin, 0);
        close(saved_stdin);
        input_restart();
        close(saved_stdout);
        fclose(capture);
        go_enabled = 1;
        search_info->state = SEARCH_RUNNING;
        set_position(START_FEN);
    }

    // Sends the text, serves every waiting line with `state` as the command
    // record and answers what was printed meanwhile.
    std::string serve(const char* text, PlyState* state) {
        EXPECT_EQ(write(feed, text, strlen(text)), (ssize_t)strlen(text));
        fflush(stdout);
        ftruncate(fileno(capture), 0);
        rewind(capture);
        dup2(fileno(capture), 1);
        while (input_available()) poll_commands(state);
        fflush(stdout);
        dup2(saved_stdout, 1);
        std::string out;
        rewind(capture);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, capture)) > 0) out.append(buffer, n);
        return out;
    }

    static U64 board_signature() {
        U64 s = occupancy[0] * 3 + occupancy[1];
        for (int i = 0; i < 12; i++) s = s * 31 + bitboards[i];
        return s ^ (U64)side_to_move;
    }
};

TEST(UciText, FindAfterLooksOnlyAtTheFirstOccurrenceOfTheFirstLetter) {
    struct Case {
        const char* text;
        const char* key;
        const char* rest;  // null: not found
    } cases[] = {
        {"go infinite", "go", " infinite"},
        {"go infinite", "infinite", ""},
        {"go wtime 1000 infinite", "infinite", nullptr},  // the first i is in "wtime"
        {"xisready", "isready", ""},
        {"quitting", "quit", "ting"},
        {"ucinewgame", "go", nullptr},
        {"ucinewgame", "isready", nullptr},
        {"perf", "perft", nullptr},  // the text ends inside the key
        {"", "quit", nullptr},
        {" moves e2e4", " moves ", "e2e4"},
        {"position startpos moves e2e4", " moves ",
         nullptr},  // the first blank is before "startpos"
    };
    for (const Case& c : cases) {
        const char* got = find_after(c.text, c.key);
        if (!c.rest) {
            EXPECT_EQ(got, nullptr) << c.text << " / " << c.key;
        } else {
            ASSERT_NE(got, nullptr) << c.text << " / " << c.key;
            EXPECT_STREQ(got, c.rest) << c.text << " / " << c.key;
            EXPECT_EQ(got, c.text + strlen(c.text) - strlen(c.rest));
        }
    }
}

TEST(UciText, ParseIntTakesLeadingDigitsOnlyAndWraps) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"123", 123},
        {"12ab", 12},
        {"0", 0},
        {"007", 7},
        {"-5", 0},
        {" 5", 0},
        {"", 0},
        {"x1", 0},
        {"4294967295", -1},
        {"4294967297", 1},
        {"2147483648", -2147483647 - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_int(c.text), c.value) << c.text;
}

// Each "go" line is followed by "stop", which the search reads at its first
// poll; the clock the line gives stays in the hard limit (a tenth of it).
TEST_F(UciCommands, GoTakesTheClockOfTheSideToMove) {
    const char* black = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    struct Case {
        const char* fen;
        const char* line;
        int hard_limit;
        int infinite;
    } cases[] = {
        {START_FEN, "go wtime 60000 btime 30000\n", 6000, 0},
        {black, "go wtime 60000 btime 30000\n", 3000, 0},
        {START_FEN, "go\n", 10000, 0},
        {black, "go btime 5000\n", 10000, 0},  // no "wtime ": both clocks 100000
        {black, "go wtime 5000\n", 10000, 0},  // "btime " missing: 100000
        {START_FEN, "go movetime 1000\n", 10000, 0},
        {START_FEN, "go infinite\n", 10000, 1},
        {START_FEN, "go wtime 1000 infinite\n", 100, 0},
    };
    for (const Case& c : cases) {
        set_position(c.fen);
        std::string line = std::string(c.line) + "stop\n";
        std::string out = serve(line.c_str(), ply_ring);
        EXPECT_EQ(search_info->hard_limit, c.hard_limit) << c.line;
        EXPECT_EQ(search_info->infinite, c.infinite) << c.line;
        EXPECT_EQ(go_enabled, 1) << c.line;
        EXPECT_NE(out.find("bestmove "), std::string::npos) << c.line;
    }
}

// While a search runs (go_enabled 0) the board is the search's: "position"
// and "go" are dropped without a word.
TEST_F(UciCommands, PositionAndGoAreDroppedDuringASearch) {
    U64 before = board_signature();
    U64 key = ply_ring->key;
    go_enabled = 0;
    search_info->hard_limit = 12345;
    std::string out = serve(
        "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1\n"
        "position startpos moves e2e4\n"
        "go wtime 1000 btime 1000\n",
        ply_ring);
    EXPECT_EQ(out, "");
    EXPECT_EQ(board_signature(), before);
    EXPECT_EQ(ply_ring->key, key);
    EXPECT_EQ(search_info->hard_limit, 12345);
    EXPECT_EQ(go_enabled, 0);
    out = serve("isready\n", ply_ring);
    EXPECT_EQ(out, "readyok\n");
}

// Input is served a whole line at a time, whatever pieces it comes in; the
// line end may be CR LF, and a 0x1A byte is a character like any other.
TEST_F(UciCommands, LinesAreServedOnlyOnceWhole) {
    struct Step {
        const char* sent;
        const char* answer;
    } steps[] = {
        {"isre", ""},
        {"ady", ""},
        {"\n", "readyok\n"},
        {"isready\r\n", "readyok\n"},
        {"ab\x1a"
         "cd\nisready\n",
         "readyok\n"},
        {"isready\r", ""},
        {"\n", "readyok\n"},
        {"stop\n", ""},  // no search, so no answer
    };
    for (const Step& step : steps) EXPECT_EQ(serve(step.sent, ply_ring), step.answer) << step.sent;
}

// A line is whole up to INPUT_LINE_LIMIT characters; a longer one gets one
// refusal and is dropped up to its newline, never served in pieces.
TEST_F(UciCommands, LongLinesAreWholeUpToTheLimitAndRefusedBeyond) {
    const std::string refusal = "info string Line of more than " +
                                std::to_string(INPUT_LINE_LIMIT) + " characters ignored\n";
    struct Case {
        std::string sent;
        std::string answer;
    } cases[] = {
        {"isready" + std::string(INPUT_LINE_LIMIT - 7, 'x') + "\n", "readyok\n"},
        {"isready" + std::string(INPUT_LINE_LIMIT - 7, 'x') + "\r\n", "readyok\n"},
        {std::string(INPUT_LINE_LIMIT - 6, 'x') + "isready\n", refusal},
        {std::string(INPUT_LINE_LIMIT - 6, 'x') + "isready\r\n", refusal},
        {std::string(50000, 'x') + "isready\nisready\n", refusal + "readyok\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(serve(c.sent.c_str(), ply_ring), c.answer);
}

// "go infinite" answers at "stop" only, also when its search has ended by
// itself (a mate at depth 1); commands are served while it waits.
TEST_F(UciCommands, AnInfiniteSearchThatEndedKeepsItsAnswerForStop) {
    set_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_EQ(serve("go infinite\nisready\nstop\nstop\n", ply_ring),
              "readyok\ninfo depth 1 score mate 1 pv a1a8\nbestmove a1a8 \n");
    EXPECT_EQ(go_enabled, 1);
}

// The quiescence search serves input too: here "stop" is read inside the
// first root move's quiescence search, before any root move has a score, and
// the first root move is the answer (no longer the empty move a1a1).
TEST_F(UciCommands, StopInsideTheFirstQuiescenceSearchAnswersTheFirstRootMove) {
    set_position(position_fen("queens"));
    EXPECT_EQ(serve("go infinite\nstop\n", ply_ring),
              "info depth 1 score cp 0 pv d6c7\nbestmove d6c7 \n");
    EXPECT_EQ(search_info->depth, 1);
    EXPECT_EQ(go_enabled, 1);
}

// Served from a deep record, a count would run past the last record of the
// ring: the depth is refused with one line and nothing is counted.
TEST_F(UciCommands, PerftAndBenchRefuseDepthsTheRingCannotHold) {
    PlyState* deep = ply_ring + 95;  // records 96..99 are free: depth 4 at most
    deep->castling_rights = ply_ring->castling_rights;
    deep->ep_square = 0;
    deep->key = ply_ring->key;
    U64 before = board_signature();
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {"bench\n", "info string bench depth 6 is out of range (1 to 4)\n"},
        {"perft 5\n", "info string perft depth 5 is out of range (1 to 4)\n"},
        {"perft 99\n", "info string perft depth 99 is out of range (1 to 4)\n"},
        {"perft 4294967295\n", "info string perft depth -1 is out of range (1 to 4)\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(serve(c.line, deep), c.answer) << c.line;
    EXPECT_EQ(board_signature(), before);
    std::string out = serve("perft 1\n", deep);
    EXPECT_NE(out.find(" Totally 20 nodes\n"), std::string::npos);
}

}  // namespace
