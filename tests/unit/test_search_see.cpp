#include "unit/search_test_util.h"

namespace {

struct SeeCase {
    const char* name;
    const char* fen;
    int piece;
    const char* from;
    const char* to;
    int expected;
};

const SeeCase see_cases[] = {
    {"pawn takes defended knight", "4k3/8/3p4/4n3/3P4/8/8/4K3 w - - 0 1", WHITE_PAWN, "d4", "e5",
     325},
    {"pawn takes lone knight", "4k3/8/8/4n3/3P4/8/8/4K3 w - - 0 1", WHITE_PAWN, "d4", "e5", 325},
    {"queen takes undefended pawn", "4k3/8/8/4p3/8/8/4Q3/4K3 w - - 0 1", WHITE_QUEEN, "e2", "e5",
     100},
    {"rook takes pawn-defended pawn", "4k3/8/3p4/4p3/8/8/8/4RK2 w - - 0 1", WHITE_ROOK, "e1", "e5",
     -400},
    {"knight takes pawn-defended knight", "4k3/8/3p4/4n3/8/3N4/8/4K3 w - - 0 1", WHITE_KNIGHT, "d3",
     "e5", 0},
    {"knight takes pawn-defended pawn", "4k3/8/3p4/4p3/8/3N4/8/4K3 w - - 0 1", WHITE_KNIGHT, "d3",
     "e5", -225},
    {"knight takes pawn-defended pawn, bishop behind", "4k3/8/3p4/4p3/8/2BN4/8/4K3 w - - 0 1",
     WHITE_KNIGHT, "d3", "e5", -225},
    {"doubled rooks x-ray through the file", "4r1k1/4r3/8/8/8/8/4R3/4R1K1 w - - 0 1", WHITE_ROOK,
     "e2", "e7", 500},
    {"single rook against a defended rook", "4r1k1/4r3/8/8/8/8/4R3/6K1 w - - 0 1", WHITE_ROOK, "e2",
     "e7", 0},
    {"rook on a diagonal does not defend", "4k3/2r5/8/4p3/8/2B5/8/4K3 w - - 0 1", WHITE_BISHOP,
     "c3", "e5", 100},
    {"queen behind a pawn joins on the diagonal", "4k3/3n4/8/2p5/1P6/Q7/8/4K3 w - - 0 1",
     WHITE_PAWN, "b4", "c5", 100},
    {"pawn takes knight-defended pawn", "4k3/3n4/8/2p5/1P6/8/8/4K3 w - - 0 1", WHITE_PAWN, "b4",
     "c5", 0},
    // A queen leaving uncovers rooks and queens only, even on a diagonal.
    {"bishop behind a queen stays out", "7k/8/6n1/4q3/8/2Q5/1B6/7K w - - 0 1", WHITE_QUEEN, "c3",
     "e5", 0},
};

void PrintTo(const SeeCase& c, std::ostream* os) { *os << c.name; }

class SearchSee : public ::testing::TestWithParam<SeeCase> {};

TEST_P(SearchSee, ExchangeValue) {
    const SeeCase& c = GetParam();
    set_position(c.fen);
    EXPECT_EQ(see(word(c.piece, c.from, c.to, MOVE_CAPTURE)), c.expected);
}

TEST_P(SearchSee, ColourMirrorGivesTheSameValue) {
    const SeeCase& c = GetParam();
    set_position(mirror_fen(c.fen).c_str());
    EXPECT_EQ(see(mirror_move(word(c.piece, c.from, c.to, MOVE_CAPTURE))), c.expected)
        << mirror_fen(c.fen);
}

INSTANTIATE_TEST_SUITE_P(SearchSeeCases, SearchSee, ::testing::ValuesIn(see_cases),
                         [](const ::testing::TestParamInfo<SeeCase>& param_info) {
                             std::string n = param_info.param.name;
                             for (char& ch : n)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return n;
                         });

TEST(SearchAttackers, BothColoursAndOnlyRealLines) {
    // e4 is hit by a white knight (f2), a black pawn (d5), the white king (e3),
    // a black rook down the file (e8) and a black bishop (h7); the white rook
    // on b7 and the white bishop on b4 stand on the wrong kind of line.
    set_position("4r1k1/1R5b/8/3p4/1B6/4K3/5N2/4R3 w - - 0 1");
    U64 occ = occupancy[0] | occupancy[1];
    U64 expect = square_bit(square_named("f2")) | square_bit(square_named("d5")) |
                 square_bit(square_named("e3")) | square_bit(square_named("e8")) |
                 square_bit(square_named("h7"));
    EXPECT_EQ(attackers_to(occ, square_named("e4")), expect);
    // Only the rays look through the occupancy given: the king still counts,
    // and the rook behind it comes into view.
    EXPECT_EQ(attackers_to(occ & ~square_bit(square_named("e3")), square_named("e4")),
              expect | square_bit(square_named("e1")));
}

}  // namespace
