// Perft counts per root move and positions reached by play, compared with
// Debian's stockfish driven over pipes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "unit/board_probe.h"
#include "unit/engine_fixture.h"
#include "unit/test_positions.h"

namespace {

// Starts one external chess engine for the whole suite as a child process and puts the same
// positions to it and to the engine under test. Each comparison sets the position up locally with
// set_position and parse_moves and sends the matching "position" command to the child. One helper
// compares move counts split by root move, the other the position's text. Random games call the
// first every seventh ply and the second once at the end. If the child cannot be started, the
// tests are skipped.
const char STOCKFISH[] = "/usr/games/stockfish";

typedef std::map<std::string, long long> Divide;

class Stockfish {
public:
    bool start() {
        if (access(STOCKFISH, X_OK) != 0) return false;
        // Writing to a child that has died would otherwise kill the whole test process; now the
        // write fails and the next read_line returns false.
        signal(SIGPIPE, SIG_IGN);
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            // The child must drop its own copy of the pipe's write end, or it would never see end
            // of input on its standard input.
            close(to_child[0]);
            close(to_child[1]);
            close(from_child[0]);
            close(from_child[1]);
            execl(STOCKFISH, STOCKFISH, (char*)nullptr);
            // Reached only when execl fails. _exit skips the exit handlers and stdio buffers
            // copied from the parent, which then reads end of file and returns false.
            _exit(127);
        }
        // While the parent held from_child[1] open, read_line would block instead of seeing end of
        // file after the child exits.
        close(to_child[0]);
        close(from_child[1]);
        to_ = fdopen(to_child[1], "w");
        from_ = fdopen(from_child[0], "r");
        send("uci");
        std::string line;
        while (read_line(&line))
            if (line == "uciok") return true;
        return false;
    }

    // Also runs after a failed start, hence the checks on each member. The wait comes last, once
    // "quit" and the closed pipe have told the child to end.
    ~Stockfish() {
        if (to_) {
            send("quit");
            fclose(to_);
        }
        if (from_) fclose(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

    void send(const std::string& line) {
        fprintf(to_, "%s\n", line.c_str());
        // A stream on a pipe is fully buffered: unflushed, the command would stay here while both
        // sides wait for each other.
        fflush(to_);
    }

    bool read_line(std::string* line) {
        char buf[8192];
        if (!fgets(buf, sizeof buf, from_)) return false;
        buf[strcspn(buf, "\r\n")] = 0;
        *line = buf;
        return true;
    }

    // "go perft" lists "move: count" per root move, then "Nodes searched: N".
    Divide perft(const std::string& position, int depth, long long* total) {
        send(position);
        send("go perft " + std::to_string(depth));
        Divide out;
        std::string line;
        *total = -1;
        // If the child's output ends before the totals line, the total stays -1, which no real
        // count equals, so the comparison fails.
        while (read_line(&line)) {
            if (line.rfind("Nodes searched: ", 0) == 0) {
                *total = atoll(line.c_str() + 16);
                break;
            }
            size_t colon = line.find(": ");
            // A move is four characters, or five with a promotion letter: "e2e4: 20" has its colon
            // at 4 and its count from 6. Other lines are dropped.
            if (colon != std::string::npos && colon >= 4 && colon <= 5)
                out[line.substr(0, colon)] = atoll(line.c_str() + colon + 2);
        }
        return out;
    }

    std::string fen(const std::string& position) {
        send(position);
        send("d");
        std::string line;
        // Lines after the match stay in the pipe; the next call reads past them while looking for
        // its own.
        while (read_line(&line))
            if (line.rfind("Fen: ", 0) == 0) return line.substr(5);
        return "";
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

Stockfish* oracle = nullptr;

class PerftOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        oracle = new Stockfish;
        if (!oracle->start()) {
            delete oracle;
            oracle = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete oracle;
        oracle = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies use the oracle without a
        // null check.
        if (!oracle) GTEST_SKIP() << STOCKFISH << " is not available";
    }
};

// Counts per root move in the engine, keyed by the protocol's move text.
Divide engine_divide(int depth, PlyState* s, long long* total) {
    Divide out;
    *total = 0;
    int n = generate_moves(s);
    for (int i = 0; i < n; i++) {
        // The generated list may hold moves that make_move refuses; those are neither counted nor
        // unmade. At depth 1 the move itself is the leaf, so depth must be at least 1.
        if (!make_move(i, s, s->next)) continue;
        long long count = depth == 1 ? 1 : perft(depth - 1, s->next);
        unmake_move(i, s);
        out[move_text(s->moves[i])] += count;
        *total += count;
    }
    return out;
}

// Empty when both agree. The first loop finds differing counts and moves missing from theirs, the
// second only moves missing from ours; 20 against 21 for e2e4 gives " e2e4 20 vs 21".
std::string divide_diff(const Divide& ours, const Divide& theirs) {
    std::ostringstream text;
    for (const auto& m : ours) {
        auto t = theirs.find(m.first);
        if (t == theirs.end()) text << " " << m.first << " only here (" << m.second << ")";
        else if (t->second != m.second)
            text << " " << m.first << " " << m.second << " vs " << t->second;
    }
    for (const auto& t : theirs)
        if (!ours.count(t.first))
            text << " " << t.first << " only in stockfish (" << t.second << ")";
    return text.str();
}

// Compares one position, set up in the engine by `command` ("position ..."
// as the command loop reads it) and sent to stockfish as it is.
void expect_same_perft(const std::string& fen, const std::string& moves, int depth) {
    PlyState* s = set_position(fen.c_str());
    if (!moves.empty()) parse_moves(moves.c_str(), s);
    long long ours_total = 0, theirs_total = 0;
    Divide ours = engine_divide(depth, s, &ours_total);
    std::string command = "position fen " + fen + (moves.empty() ? "" : " moves " + moves);
    Divide theirs = oracle->perft(command, depth, &theirs_total);
    EXPECT_EQ(ours_total, theirs_total) << command << " depth " << depth;
    EXPECT_EQ(divide_diff(ours, theirs), "") << command << " depth " << depth;
    // Counting again from the same state also shows that the make and unmake pairs above restored
    // the position.
    EXPECT_EQ(perft(depth, s), ours_total) << command;
}

TEST_F(PerftOracle, SuitePositions) {
    // Paired by index with the suite's positions.
    const int depths[] = {5, 4, 6, 5, 4, 4};
    for (int i = 0; i < 6; i++) expect_same_perft(perft_suite()[i], "", depths[i]);
}

std::vector<std::string> fields_of(const std::string& fen) { return split_words(fen.c_str()); }

bool has_legal_en_passant(PlyState* s) {
    int n = generate_legal_moves(s);
    for (int i = 0; i < n; i++)
        if (s->moves[i] & MOVE_EN_PASSANT) return true;
    return false;
}

// The first four fields against stockfish's. Stockfish writes an en-passant
// square only when a pawn can take there; the engine keeps every double step's.
void expect_same_fen(PlyState* s, const std::string& command) {
    char* text = write_fen(s);
    std::vector<std::string> ours = fields_of(text);
    free(text);
    std::vector<std::string> theirs = fields_of(oracle->fen(command));
    // Guards the indexing below, for instance when the child has died and its answer is empty.
    ASSERT_GE(ours.size(), 4u) << command;
    ASSERT_GE(theirs.size(), 4u) << command;
    for (int f = 0; f < 3; f++) EXPECT_EQ(ours[f], theirs[f]) << command << " field " << f + 1;
    if (theirs[3] != "-") {
        EXPECT_EQ(ours[3], theirs[3]) << command;
    } else if (ours[3] != "-") {
        EXPECT_FALSE(has_legal_en_passant(s)) << command;
    }
    // Stockfish's text read back gives the same four fields.
    std::string sf_fen = theirs[0] + " " + theirs[1] + " " + theirs[2] + " " + theirs[3] + " 0 1";
    EXPECT_EQ(fen_error(sf_fen.c_str()), nullptr) << sf_fen;
    PlyState* r = set_position(sf_fen.c_str());
    text = write_fen(r);
    std::vector<std::string> again = fields_of(text);
    free(text);
    for (int f = 0; f < 4; f++) EXPECT_EQ(again[f], theirs[f]) << sf_fen << " field " << f + 1;
}

TEST_F(PerftOracle, PositionsReachedByRandomPlay) {
    // The fixed seed repeats the same random numbers on every run, so a failing game can be
    // replayed.
    std::mt19937 random(20251221);
    int compared = 0;
    for (const char* start : perft_suite()) {
        for (int game = 0; game < 8; game++) {
            std::string moves;
            PlyState* s = set_position(start);
            int plies = 20 + (int)(random() % 60);
            for (int ply = 0; ply < plies; ply++) {
                int n = generate_legal_moves(s);
                if (n == 0) break;
                std::string move = move_text(s->moves[random() % n]);
                int index_before = search_info->history_index;
                parse_moves(move.c_str(), s);
                // A move text that parse_moves did not play would leave the index unchanged, and
                // the two engines would then be compared on different games.
                ASSERT_EQ(search_info->history_index, index_before + 1)
                    << start << " moves " << moves << move;
                moves += (moves.empty() ? "" : " ") + move;
                // Fires after 7, 14, 21 moves and so on, with depth alternating: ply 6 gives 2,
                // ply 13 gives 3, ply 20 gives 2 again.
                if (ply % 7 == 6) {
                    expect_same_perft(start, moves, 2 + (ply / 7) % 2);
                    compared++;
                    // The comparison set up the board anew, so the game is replayed from its start
                    // before play goes on.
                    s = set_position(start);
                    parse_moves(moves.c_str(), s);
                }
            }
            expect_same_fen(
                s, "position fen " + std::string(start) + (moves.empty() ? "" : " moves " + moves));
        }
    }
    // Games can end early; this floor keeps the test from passing with hardly any comparisons
    // made.
    EXPECT_GE(compared, 200);
}

}  // namespace
