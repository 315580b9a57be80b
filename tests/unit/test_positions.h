// The shared test positions of tests/positions.tsv: name, FEN and perft counts.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct TestPosition {
    std::string name;
    std::string fen;
    std::vector<long long> perft;  // perft[d - 1]: the count at depth d
};

// Read once; a missing file or name stops the tests at once rather than
// letting them pass on no positions.
inline const std::vector<TestPosition>& test_positions() {
    static const std::vector<TestPosition> all = [] {
        std::vector<TestPosition> list;
        std::ifstream in(VOK_POSITIONS_FILE);
        if (!in) {
            fprintf(stderr, "cannot read %s\n", VOK_POSITIONS_FILE);
            abort();
        }
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            TestPosition p;
            std::getline(fields, p.name, '\t');
            std::getline(fields, p.fen, '\t');
            for (long long n; fields >> n;) p.perft.push_back(n);
            list.push_back(p);
        }
        return list;
    }();
    return all;
}

inline const char* position_fen(const char* name) {
    for (const TestPosition& p : test_positions())
        if (p.name == name) return p.fen.c_str();
    fprintf(stderr, "no test position named %s in %s\n", name, VOK_POSITIONS_FILE);
    abort();
}

// The six positions of the well-known perft suite, in the order of the pinned
// listings perft_1 to perft_6.
inline const std::vector<const char*>& perft_suite() {
    static const std::vector<const char*> fens = {
        position_fen("start"),     position_fen("kiwipete"),  position_fen("endgame"),
        position_fen("position4"), position_fen("position5"), position_fen("position6"),
    };
    return fens;
}
