// Output that must not move when the engine is made faster: perft listings and
// whole searches to a given iteration, compared byte for byte with the files in
// golden/. The clock stands still and no input arrives, so every line, node
// count included, depends only on the engine's own work.
//
// VOK_WRITE_GOLDEN=1 writes the files instead of comparing; do that only for a
// change that is meant to alter what the engine prints.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include "platform/platform.h"
#include "unit/search_test_util.h"
#include "unit/test_positions.h"

namespace {

std::string golden_path(const std::string& name) {
    return std::string(VOK_GOLDEN_DIR) + "/" + name + ".txt";
}

void expect_golden(const std::string& name, const std::string& actual) {
    const std::string path = golden_path(name);
    if (getenv("VOK_WRITE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() == actual) return;
    // Point at the first line that differs; the whole text would drown it.
    std::istringstream e(expected.str()), a(actual);
    std::string el, al;
    int line = 1;
    while (true) {
        const bool more_e = (bool)std::getline(e, el), more_a = (bool)std::getline(a, al);
        if (!more_e && !more_a) break;
        if (!more_e || !more_a || el != al) {
            ADD_FAILURE() << path << " line " << line << "\n expected: " << (more_e ? el : "<end>")
                          << "\n   actual: " << (more_a ? al : "<end>");
            return;
        }
        line++;
    }
    ADD_FAILURE() << path << ": same lines, different bytes";
}

class FixedOutput : public ::testing::Test {
protected:
    EmptyStdin no_input;

    void SetUp() override {
        ASSERT_TRUE(no_input.ok());
        // The keys come from rand() after the magic search, which a missing
        // "magics.txt" runs: draw them as a start that found the file does.
        srand(1502314);
        init_zobrist();
        clock_override = fake_clock;
        fake_now() = 123456;
        ASSERT_EQ(hash_resize(1), 1);
    }

    void TearDown() override {
        clock_override = nullptr;
        hash_clear();
        reset_search();
        go_enabled = 1;
        read_fen(START_FEN, ply_ring);
    }

    // A search set up as "go" sets it up, stopped after `depth` iterations.
    static std::string search_to(const char* fen, int depth, int infinite) {
        PlyState* root = set_position(fen);
        hash_generation = 0;
        hash_clear();
        reset_search();
        go_enabled = 0;
        search_info->state = SEARCH_RUNNING;
        search_info->infinite = infinite;
        search_info->soft_limit = 100000 / 50;
        search_info->hard_limit = 100000 / 10;
        long long reported = 0;
        std::string out = captured_output([&] { search_root(depth, root); });
        go_enabled = 1;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("info time ", 0) == 0)
                reported += atoll(line.c_str() + line.find(" nodes ") + 7);
        return out + "nodes in all " + std::to_string(reported + search_info->nodes) + "\n";
    }
};

TEST_F(FixedOutput, PerftListings) {
    for (int i = 0; i < 6; i++) {
        PlyState* root = set_position(perft_suite()[i]);
        std::string out = captured_output([&] { perft_divide(3, root); });
        expect_golden("perft_" + std::to_string(i + 1), out);
    }
}

// Deep enough to pass the polling and report marks, short enough for the
// sanitizer build.
TEST_F(FixedOutput, Searches) {
    struct Case {
        const char* name;
        const char* position;
        int depth;
        int infinite;
    } cases[] = {
        {"search_start", "start", 9, 1},
        {"search_kiwipete", "kiwipete", 5, 1},
        {"search_qgd", "qgd", 7, 1},
        {"search_sicilian_black", "sicilian_black", 6, 1},
        {"search_endgame", "endgame", 11, 1},
        // Not infinite: the easy-move stop and the soft-limit stretching take part.
        {"search_timed", "position5", 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_golden(c.name, search_to(position_fen(c.position), c.depth, c.infinite));
    }
}

}  // namespace
