// Static evaluation and its tables.
#include <gtest/gtest.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include "unit/engine_fixture.h"
#include "unit/test_helpers.h"

namespace {

struct Evaluated {
    EvalTerms t;
    int score;
};

Evaluated eval_fen(const char* fen, int castling_override = -1) {
    PlyState* state = set_position(fen);
    if (castling_override >= 0) state->castling_rights = castling_override;
    Evaluated e;
    e.score = evaluate_terms(state, &e.t);
    return e;
}

// ---------------------------------------------------------------- tables

TEST(EvalTables, PieceSquareValues) {
    EXPECT_EQ(pst[3][square_named("g1")], -40);  // white knight
    EXPECT_EQ(pst[2][square_named("g8")], -40);  // black knight
    EXPECT_EQ(pst[7][square_named("a7")], 5);
    EXPECT_EQ(pst[7][square_named("d1")], 5);
    // Squares where a rank or file swap would read another value.
    EXPECT_EQ(pst[9][square_named("a4")], 0);
    EXPECT_EQ(pst[9][square_named("h4")], -5);
    EXPECT_EQ(pst[9][square_named("b3")], 5);
    EXPECT_EQ(pst[9][square_named("g3")], 0);
    EXPECT_EQ(pst[9][square_named("c2")], 5);
    EXPECT_EQ(pst[8][square_named("c7")], 5);
    EXPECT_EQ(pst[5][square_named("b2")], 5);
    EXPECT_EQ(pst[5][square_named("b3")], 10);
    EXPECT_EQ(pst[5][square_named("b4")], 0);
    EXPECT_EQ(pst[3][square_named("d2")], 5);
    EXPECT_EQ(pst[3][square_named("b3")], 5);
    EXPECT_EQ(pst[7][square_named("b7")], 10);
    EXPECT_EQ(pst[6][square_named("b2")], 10);
    for (int code = 2; code < 10; code += 2)
        for (int s = 0; s < 64; s++)
            EXPECT_EQ(pst[code][s], pst[code + 1][s ^ 56]) << code << " " << s;
}

TEST(EvalTables, CastlingMasks) {
    for (int s = 0; s < 64; s++) {
        int expected = 15;
        if (s == square_named("a1")) expected = 13;
        if (s == square_named("e1")) expected = 12;
        if (s == square_named("h1")) expected = 14;
        if (s == square_named("a8")) expected = 7;
        if (s == square_named("e8")) expected = 3;
        if (s == square_named("h8")) expected = 11;
        EXPECT_EQ(castling_masks[s], expected) << s;
    }
}

// Rows of origin e1, rank 8 first.
// clang-format off
const int knight_row_e1[64] = {
    1, 2, 1, 2, 1, 2, 1, 2,  2, 5, 2, 5, 2, 5, 2, 5,  5, 2, 5, 2, 5, 2, 5, 2,  2, 5, 8, 5, 8, 5, 8, 5,
    5, 8, 5, 8, 5, 8, 5, 8,  8, 5, 2, 10, 8, 10, 2, 5, 5, 8, 10, 8, 5, 8, 10, 8, 8, 5, 8, 5, 0, 5, 8, 5,
};
const int bishop_row_e1[64] = {
    0, 2, 0, 2, 0, 2, 0, 2,  2, 0, 2, 0, 3, 0, 2, 0,  0, 2, 0, 3, 0, 3, 0, 2,  8, 0, 3, 0, 3, 0, 3, 0,
    0, 9, 0, 3, 0, 3, 0, 9,  3, 0, 9, 0, 4, 0, 9, 0,  0, 3, 0, 10, 0, 10, 0, 3, 3, 0, 4, 0, 0, 0, 4, 0,
};
const int rook_row_e1[64] = {
    2, 2, 3, 3, 5, 3, 3, 2,  2, 3, 3, 4, 5, 4, 3, 3,  3, 3, 4, 4, 6, 4, 4, 3,  3, 4, 4, 5, 6, 5, 4, 4,
    4, 4, 5, 5, 7, 5, 5, 4,  4, 5, 5, 6, 7, 6, 5, 5,  5, 5, 6, 6, 8, 6, 6, 5,  6, 7, 7, 8, 0, 8, 7, 7,
};
const int queen_row_e1[64] = {
    0, 0, 0, 0, 6, 0, 0, 0,  0, 0, 0, 1, 6, 1, 0, 0,  0, 0, 1, 1, 6, 1, 1, 0,  5, 1, 1, 1, 6, 1, 1, 1,
    1, 6, 1, 1, 7, 1, 1, 6,  1, 1, 6, 2, 7, 2, 6, 1,  1, 1, 2, 7, 7, 7, 2, 1,  6, 7, 7, 7, 0, 7, 7, 7,
};
// clang-format on

struct TropismTable {
    const char* name;
    int (*table)[64];
    const int* row_e1;
    int low, high;
};
const TropismTable tropism_tables[] = {
    {"knight", knight_tropism, knight_row_e1, 0, 10},
    {"bishop", bishop_tropism, bishop_row_e1, 0, 10},
    {"rook", rook_tropism, rook_row_e1, 0, 8},
    {"queen", queen_tropism, queen_row_e1, -1, 7},
};

TEST(EvalTables, TropismRowsOfE1) {
    for (const TropismTable& tt : tropism_tables)
        for (int i = 0; i < 64; i++)
            EXPECT_EQ(tt.table[square_named("e1")][i ^ 56], tt.row_e1[i])
                << tt.name << " target " << (i ^ 56);
}

TEST(EvalTables, TropismSingleEntries) {
    EXPECT_EQ(knight_tropism[square_named("a1")][square_named("h8")], 0);
    EXPECT_EQ(knight_tropism[square_named("a1")][square_named("b2")], 2);
    EXPECT_EQ(bishop_tropism[square_named("e1")][square_named("e2")], 0);
    EXPECT_EQ(bishop_tropism[square_named("e1")][square_named("a5")], 8);
    EXPECT_EQ(rook_tropism[square_named("e1")][square_named("e8")], 5);
    EXPECT_EQ(rook_tropism[square_named("e1")][square_named("h8")], 2);
    EXPECT_EQ(queen_tropism[square_named("a1")][square_named("h7")], -1);
    EXPECT_EQ(queen_tropism[square_named("a1")][square_named("h8")], 4);
}

// Symmetric, zero on the diagonal, within range, and the same seen from black
// (the evaluation relies on mirrored squares reading the same value).
TEST(EvalTables, TropismShape) {
    for (const TropismTable& tt : tropism_tables)
        for (int a = 0; a < 64; a++) {
            EXPECT_EQ(tt.table[a][a], 0) << tt.name << " " << a;
            for (int b = 0; b < 64; b++) {
                ASSERT_EQ(tt.table[a][b], tt.table[b][a]) << tt.name << " " << a << " " << b;
                ASSERT_EQ(tt.table[a][b], tt.table[a ^ 56][b ^ 56])
                    << tt.name << " " << a << " " << b;
                ASSERT_GE(tt.table[a][b], tt.low) << tt.name;
                ASSERT_LE(tt.table[a][b], tt.high) << tt.name;
            }
        }
}

TEST(EvalTables, TropismOfOtherPieceTypesWritesNothing) {
    static int before[4][64][64];
    for (int i = 0; i < 4; i++) memcpy(before[i], tropism_tables[i].table, sizeof before[i]);
    build_tropism(square_named("e1"), PAWN);
    build_tropism(square_named("e1"), KING);
    build_tropism(square_named("e1"), 7);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(memcmp(before[i], tropism_tables[i].table, sizeof before[i]), 0);
}

// ---------------------------------------------------------------- whole board

TEST(Evaluate, StartPosition) {
    Evaluated w = eval_fen(START_FEN);
    EXPECT_EQ(w.score, 15);
    EXPECT_EQ(w.t.sum, 0);
    EXPECT_EQ(w.t.king_safe[WHITE], 0);
    EXPECT_EQ(w.t.king_safe[BLACK], 0);
    EXPECT_EQ(w.t.two_rooks[WHITE], -12);
    EXPECT_EQ(w.t.two_rooks[BLACK], 12);
    EXPECT_EQ(w.t.bishop_pair[WHITE], 15);
    EXPECT_EQ(w.t.bishop_pair[BLACK], -15);
    EXPECT_EQ(evaluate(ply_ring), 15);
    EXPECT_EQ(eval_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1").score, -15);
}

TEST(Evaluate, MaterialIsWhiteMinusBlack) {
    Evaluated e = eval_fen("4k3/8/8/8/8/8/PPP5/RN2K3 w - - 0 1");
    EXPECT_EQ(e.t.material, 300 + 500 + 325);
}

// ---------------------------------------------------------------- kings

struct KingCase {
    const char* what;
    const char* fen;
    int castling;  // -1: as the FEN gives it
    int colour;
    int expected;  // the king term, white-relative
    int safe;
};

const KingCase king_cases[] = {
    // e1, b1 c1 d1 f1 g1 occupied, f2 pawn: -15 for the squares, then king_table_eg = -3.
    {"e1 boxed in, no queen", "k7/8/8/8/8/8/5P2/1NBQKBN1 w - - 0 1", -1, WHITE, -18, 1},
    // + queen: -15, rights -20, shield g -45 h -33, g-file -10, king_table_mg 0.
    {"e1 boxed in, queen, no rights", "k6q/8/8/8/8/8/5P2/1NBQKBN1 w - - 0 1", -1, WHITE, -138, 0},
    {"e1 boxed in, queen, both rights", "k6q/8/8/8/8/8/5P2/1NBQKBN1 w - - 0 1", 15, WHITE, -118, 0},
    {"e1 boxed in, queen, king side only", "k6q/8/8/8/8/8/5P2/1NBQKBN1 w - - 0 1", CASTLE_WK, WHITE,
     -128, 0},
    // Castled: -3 for the g2/h2 pawns, king_table_mg 3, no shield or rights terms.
    {"castled g1", "k6q/8/8/8/8/8/5PPP/6K1 w - - 0 1", -1, WHITE, 0, 1},
    {"castled g8", "6k1/5ppp/8/8/8/8/8/Q6K w - - 0 1", -1, BLACK, 0, 1},
    // No enemy queen: table value only.
    {"bare g1, no queen", "k7/8/8/8/8/8/8/6K1 w - - 0 1", -1, WHITE, -3, 1},
    // Queen: shield g -45 h -33 f -45, f-file -10, g-file -10, table 3.
    {"bare g1, queen", "k6q/8/8/8/8/8/8/6K1 w - - 0 1", -1, WHITE, -140, 1},
    {"bare g8, queen", "6k1/8/8/8/8/8/8/Q6K w - - 0 1", -1, BLACK, 140, 1},
    // Shield with pawns one step up: g3 -30, h3 -22, f2 present.
    {"g1 with f2 g3 h3", "k6q/8/8/8/8/6PP/5P2/6K1 w - - 0 1", -1, WHITE, -30 - 22 + 3, 1},
    // h1: no -10 for the missing f-file, -10 for the missing h-file.
    {"h1 with f2 g2", "k6q/8/8/8/8/8/5PP1/7K w - - 0 1", -1, WHITE, -3 - 33 - 10 + 2, 1},
    {"h1 with g2 h2", "k6q/8/8/8/8/8/6PP/7K w - - 0 1", -1, WHITE, -3 - 45 + 2, 1},
    {"h8 with g7 h7", "7k/6pp/8/8/8/8/8/Q6K w - - 0 1", -1, BLACK, 3 + 45 - 2, 1},
    // Queen side: b1 with a3 c2: b -45, a3 -22, b-file -10, table 3.
    {"b1 with a3 c2", "k6q/8/8/8/8/P7/2P5/1K6 w - - 0 1", -1, WHITE, -45 - 22 - 10 + 3, 1},
    // b1 with b2 c2: -3, a -33, the missing a-file costs only on a1, table 3.
    {"b1 with b2 c2", "k6q/8/8/8/8/8/1PP5/1K6 w - - 0 1", -1, WHITE, -3 - 33 + 3, 1},
    // a1 with b2 c2: -3, a -33, a-file -10, table 2.
    {"a1 with b2 c2", "k6q/8/8/8/8/8/1PP5/K7 w - - 0 1", -1, WHITE, -3 - 33 - 10 + 2, 1},
    {"a8 with b7 c7", "k7/1pp5/8/8/8/8/8/Q6K w - - 0 1", -1, BLACK, 3 + 33 + 10 - 2, 1},
    // Off the castled squares: not safe, rights penalties; d2 takes the king-side shield.
    {"d2, queen", "k6q/8/8/8/8/8/3K4/8 w - - 0 1", -1, WHITE, -20 - 45 - 33 - 45 - 10 - 10 + 0, 0},
    {"d3, no queen", "k7/8/8/8/8/3K4/8/8 w - - 0 1", -1, WHITE, 3, 1},
    // No white king: taken as h8.
    {"missing king, no queen", "k7/8/8/8/8/8/8/8 w - - 0 1", -1, WHITE, -5, 1},
    {"missing king, queen", "k6q/8/8/8/8/8/8/8 w - - 0 1", -1, WHITE, -20 - 3, 0},
};

TEST(EvaluateKings, Cases) {
    for (const KingCase& c : king_cases) {
        Evaluated e = eval_fen(c.fen, c.castling);
        EXPECT_EQ(e.t.king[c.colour], c.expected) << c.what;
        EXPECT_EQ(e.t.king_safe[c.colour], c.safe) << c.what;
    }
}

// ---------------------------------------------------------------- pawns

struct PawnCase {
    const char* what;
    const char* fen;
    int expected;  // the white pawn-structure term
};

const PawnCase pawn_cases[] = {
    // e4 alone: centre 1 (d5), ring -5 (f5), isolated -23.
    {"e4 alone", "k7/8/8/8/4P3/8/8/7K w - - 0 1", -27},
    {"e4 blocked by a pawn", "k7/8/8/4p3/4P3/8/8/7K w - - 0 1", -27 - 14},
    {"e4 blocked by a knight", "k7/8/8/4n3/4P3/8/8/7K w - - 0 1", -27 - 7},
    // d3 defends e4: the blocker costs nothing. d3 e4: centre 10 (e4 d5), ring -3 (c4 f5).
    {"e4 defended, free", "k7/8/8/8/4P3/3P4/8/7K w - - 0 1", 10 - 3},
    {"e4 defended, blocked", "k7/8/8/4p3/4P3/3P4/8/7K w - - 0 1", 10 - 3},
    // c4 d4 e4: centre 10, ring -3, one trio at rank index 3: 22.
    {"trio c4 d4 e4", "k7/8/8/8/2PPP3/8/8/7K w - - 0 1", 10 - 3 + 22},
    {"four in a row", "k7/8/8/8/2PPPP2/8/8/7K w - - 0 1", 10 - 3},
    // d4 e4: centre 10 (e5 d5), ring -3 (c5 f5), duo 22.
    {"duo d4 e4", "k7/8/8/8/3PP3/8/8/7K w - - 0 1", 10 - 3 + 22},
    // a2 and h2 are neighbours across the edge: no isolani.
    {"a2 h2", "k7/8/8/8/8/8/P6P/7K w - - 0 1", -9 - 6},
    {"a2 alone", "k7/8/8/8/8/8/P7/7K w - - 0 1", -9 - 6 - 23},
    // h4 and a5 run side by side: duo at rank index 3, advanced pawn 15.
    {"h4 a5", "k7/8/8/P7/7P/8/8/7K w - - 0 1", -9 - 6 + 22 + 15},
    // e2 e3: doubled 47, centre 1 (d4), ring 0 (d3 f3 f4), two isolani, e2 blocked by e3.
    {"doubled e2 e3", "k7/8/8/8/8/4P3/4P3/7K w - - 0 1", -47 + 1 + 0 - 46 - 12},
    // Nine pawns (only from an unusual FEN): the last doubled entry, 19.
    {"nine pawns", "k7/8/8/8/8/P7/PPPPPPPP/7K w - - 0 1", -19 - 9 + 1},
};

TEST(EvaluatePawns, Structure) {
    for (const PawnCase& c : pawn_cases)
        EXPECT_EQ(eval_fen(c.fen).t.pawns[WHITE], c.expected) << c.what;
}

TEST(EvaluatePawns, BlackStructureMirrorsWhite) {
    for (const PawnCase& c : pawn_cases) {
        if (!strcmp(c.what, "h4 a5")) continue;  // the edge run does not mirror
        std::string fen(c.fen);
        std::string mirrored = mirror_placement(fen.substr(0, fen.find(' '))) + " w - - 0 1";
        EXPECT_EQ(eval_fen(mirrored.c_str()).t.pawns[BLACK], -c.expected) << c.what;
    }
}

struct PassedCase {
    const char* what;
    const char* fen;
    int colour;
    int expected;
};

const PassedCase passed_cases[] = {
    {"e6, black d7", "k7/3p4/4P3/8/8/8/8/7K w - - 0 1", WHITE, 36},
    {"e6, d and f files free", "k7/2p5/4P3/8/8/8/8/7K w - - 0 1", WHITE, 36 + 10},
    {"e6 guarded by d5", "k7/3p4/4P3/3P4/8/8/8/7K w - - 0 1", WHITE, 36 + 8},
    {"e6 behind a black e7", "k7/4p3/4P3/8/8/8/8/7K w - - 0 1", WHITE, 0},
    {"e6 with a black e2 behind it", "k7/8/4P3/8/8/8/4p3/7K w - - 0 1", WHITE, 0},
    // The a-file's neighbours are the b- and the h-file.
    {"a5, black h7", "k7/7p/8/P7/8/8/8/7K w - - 0 1", WHITE, 16},
    {"a5, black g7", "k7/6p1/8/P7/8/8/8/7K w - - 0 1", WHITE, 16 + 7},
    {"black e3, white d2", "k7/8/8/8/8/4p3/3P4/7K w - - 0 1", BLACK, -36},
    {"black e3, free", "k7/8/8/8/8/4p3/8/7K w - - 0 1", BLACK, -46},
};

TEST(EvaluatePawns, Passed) {
    for (const PassedCase& c : passed_cases)
        EXPECT_EQ(eval_fen(c.fen).t.passed[c.colour], c.expected) << c.what;
}

// ---------------------------------------------------------------- pieces

TEST(EvaluatePieces, KnightG1InTheStartPosition) {
    // pst -40, tropism to e8 1, ahead f3 h3: 0, behind none: -4.
    Evaluated e = eval_fen(START_FEN);
    EXPECT_EQ(e.t.pieces[square_named("g1")], -40 + 1 + 0 - 4);
    EXPECT_EQ(e.t.pieces[square_named("g8")], 40 - 1 - 0 + 4);
}

TEST(EvaluatePieces, RookA1) {
    // pst 0, file 34, tropism to h8 0, 13 squares ahead 4, none behind -5.
    Evaluated e = eval_fen("7k/8/8/8/8/8/1PPPPPP1/R6K w - - 0 1");
    EXPECT_EQ(e.t.rook_files[WHITE], 34);
    EXPECT_EQ(e.t.pieces[square_named("a1")], 0 + 0 + 4 - 5);
    EXPECT_EQ(e.t.mobility[WHITE], 4 - 5);
}

TEST(EvaluatePieces, RookFiles) {
    EXPECT_EQ(eval_fen("7k/p7/8/8/8/8/8/R6K w - - 0 1").t.rook_files[WHITE], 0);
    EXPECT_EQ(eval_fen("7k/8/8/8/8/8/P7/R6K w - - 0 1").t.rook_files[WHITE], 12);
    EXPECT_EQ(eval_fen("1r5k/8/8/8/8/8/P7/7K w - - 0 1").t.rook_files[BLACK], -34);
    EXPECT_EQ(eval_fen("r6k/8/8/8/8/8/P7/7K w - - 0 1").t.rook_files[BLACK], 0);
    EXPECT_EQ(eval_fen("r6k/p7/8/8/8/8/8/7K w - - 0 1").t.rook_files[BLACK], -12);
    // Every rook counts.
    EXPECT_EQ(eval_fen("7k/p7/8/8/8/8/8/RR5K w - - 0 1").t.rook_files[WHITE], 34);
}

TEST(EvaluatePieces, QueenSeeingTwentyOneSquaresAhead) {
    // d1 on an open board: 21 squares ahead read entry 14 (3), none behind (-2);
    // pst -5, tropism to a6 0.
    Evaluated e = eval_fen("8/8/k7/8/8/7K/8/3Q4 w - - 0 1");
    EXPECT_EQ(e.t.mobility[WHITE], 3 - 2);
    EXPECT_EQ(e.t.pieces[square_named("d1")], -5 + 0 + 3 - 2);
}

TEST(EvaluatePieces, MobilityAvoidsEarlierEnemyAttacks) {
    // Knights on c2 and c6 both cover b4 and d4. White's is scored first and
    // counts them (ahead a3 b4 d4 e3: 2, behind a1 e1: -1); black's then loses
    // them (ahead a5 e5: 0, behind a7 b8 d8 e7: 1).
    Evaluated e = eval_fen("7k/8/2n5/8/8/8/2N5/7K w - - 0 1");
    EXPECT_EQ(e.t.mobility[WHITE], 2 - 1);
    EXPECT_EQ(e.t.mobility[BLACK], -(0 + 1));
    // Without the white knight black keeps all four squares ahead.
    EXPECT_EQ(eval_fen("7k/8/2n5/8/8/8/8/7K w - - 0 1").t.mobility[BLACK], -(2 + 1));
    // A white pawn on c3 covers b4 and d4 for black's knight too.
    EXPECT_EQ(eval_fen("7k/8/2n5/8/8/2P5/8/7K w - - 0 1").t.mobility[BLACK], -(0 + 1));
}

struct XrayCase {
    const char* what;
    const char* fen;
    int expected;  // white's x-ray total
};

const XrayCase xray_cases[] = {
    {"rook behind an enemy knight", "7k/8/8/6r1/8/4n3/8/K1B5 w - - 0 1", 12},
    {"rook behind an own pawn", "7k/8/8/6r1/8/4P3/8/K1B5 w - - 0 1", 7},
    {"king behind an own pawn", "8/8/8/6k1/8/4P3/8/K1B5 w - - 0 1", 35},
    {"king behind an enemy knight", "8/8/8/6k1/8/4n3/8/K1B5 w - - 0 1", 30},
    {"queen behind an enemy knight", "7k/8/8/6q1/8/4n3/8/K1B5 w - - 0 1", 12},
    {"knight behind a knight is no target", "7k/8/8/6n1/8/4n3/8/K1B5 w - - 0 1", 0},
    {"rook hit directly", "7k/8/8/8/8/8/3r4/K1B5 w - - 0 1", 0},
    {"only the piece right behind the first", "7k/8/7r/8/8/4n3/3n4/K1B5 w - - 0 1", 0},
    {"rook sees a queen", "q6k/8/8/8/n7/8/8/R6K w - - 0 1", 12},
    {"rook does not x-ray a rook", "r6k/8/8/8/n7/8/8/R6K w - - 0 1", 0},
    {"queen sees only the king", "r7/8/6k1/8/n7/8/8/Q6K w - - 0 1", 0},
    {"queen sees the king", "k7/8/8/8/n7/8/8/Q6K w - - 0 1", 30},
    // The white king off its castled squares with a black queen: no attack terms.
    {"unsafe king", "7k/8/8/6q1/8/4n3/4K3/2B5 w - - 0 1", 0},
};

TEST(EvaluatePieces, Xray) {
    for (const XrayCase& c : xray_cases)
        EXPECT_EQ(eval_fen(c.fen).t.xray[WHITE], c.expected) << c.what;
}

TEST(EvaluatePieces, KingZoneOnlyForASafeKing) {
    // The bishop on c1 sees b2 a3 d2 e3 f4 g5 h6; g5 lies next to the black king
    // on h6: 4 while the white king is safe. pst -10, tropism to h6 8, all seven
    // squares ahead 2, none behind -7. The black king is hit directly: no x-ray.
    Evaluated safe = eval_fen("8/8/7k/8/8/8/8/K1B5 w - - 0 1");
    ASSERT_EQ(safe.t.king_safe[WHITE], 1);
    EXPECT_EQ(safe.t.pieces[square_named("c1")], -10 + 4 + 8 + 2 - 7);
    // The white king on e2 with a black queen about: no king-zone term.
    Evaluated unsafe = eval_fen("8/8/7k/8/8/8/4K3/2B4q w - - 0 1");
    ASSERT_EQ(unsafe.t.king_safe[WHITE], 0);
    EXPECT_EQ(unsafe.t.pieces[square_named("c1")], -10 + 8 + 2 - 7);
}

TEST(EvaluatePieces, WeakPawnDefence) {
    // e4 is undefended and blocked by the black knight on e5; the knight on c3
    // defends it: 8. pst 10, tropism to h8 (four moves) 2; ahead a4 b5 d5: 1,
    // behind a2 b1 d1 e2: 1.
    EXPECT_EQ(eval_fen("7k/8/8/4n3/4P3/2N5/8/K7 w - - 0 1").t.pieces[square_named("c3")],
              10 + 8 + 2 + 1 + 1);
    // Without the pawn e4 is one more square ahead instead.
    EXPECT_EQ(eval_fen("7k/8/8/4n3/8/2N5/8/K7 w - - 0 1").t.pieces[square_named("c3")],
              10 + 2 + 2 + 1);
    // Black's mirror image.
    EXPECT_EQ(eval_fen("k7/8/2n5/4p3/4N3/8/8/7K w - - 0 1").t.pieces[square_named("c6")],
              -(10 + 8 + 2 + 1 + 1));
}

TEST(EvaluatePieces, TwoRooks) {
    EXPECT_EQ(eval_fen("7k/8/8/8/8/8/4K3/R5NR w - - 0 1").t.two_rooks[WHITE], -2);
    EXPECT_EQ(eval_fen("7k/8/8/8/8/8/4K3/R5nR w - - 0 1").t.two_rooks[WHITE], 0);
    EXPECT_EQ(eval_fen("7k/8/8/8/8/8/4K3/R4N1R w - - 0 1").t.two_rooks[WHITE], -2);
    EXPECT_EQ(eval_fen("7k/8/8/8/8/8/4K3/R3N2R w - - 0 1").t.two_rooks[WHITE], -2);
    EXPECT_EQ(eval_fen("7k/R7/8/8/N7/8/4K3/R7 w - - 0 1").t.two_rooks[WHITE], -2);  // on a file
    EXPECT_EQ(eval_fen("7k/8/8/8/8/8/1N2K3/R1R5 w - - 0 1").t.two_rooks[WHITE],
              0);  // own piece off the line
    EXPECT_EQ(eval_fen("7k/8/8/8/8/1R6/8/R6K w - - 0 1").t.two_rooks[WHITE], 0);
    EXPECT_EQ(eval_fen("7k/8/8/8/8/8/8/RN1BK2R w - - 0 1").t.two_rooks[WHITE], -6);
    EXPECT_EQ(eval_fen("7k/8/8/8/8/R7/8/R1NR3K w - - 0 1").t.two_rooks[WHITE], 0);  // three rooks
    EXPECT_EQ(eval_fen("r5nr/8/8/8/8/8/3k4/7K w - - 0 1").t.two_rooks[BLACK], 2);
}

TEST(EvaluatePieces, BishopPair) {
    EXPECT_EQ(eval_fen("7k/8/8/8/8/8/8/2B3K1 w - - 0 1").t.bishop_pair[WHITE], 0);
    EXPECT_EQ(eval_fen("7k/8/8/8/8/8/8/2B1B1K1 w - - 0 1").t.bishop_pair[WHITE],
              15);  // same colour squares
    EXPECT_EQ(eval_fen("7k/8/8/8/8/8/8/2BBB1K1 w - - 0 1").t.bishop_pair[WHITE], 15);
    EXPECT_EQ(eval_fen("2bb3k/8/8/8/8/8/8/6K1 w - - 0 1").t.bishop_pair[BLACK], -15);
}

struct ChaseCase {
    const char* what;
    const char* fen;
    int colour;
    int expected;
};

const ChaseCase chase_cases[] = {
    {"h3 knight, a6 pawn", "7k/8/p7/8/8/7N/8/K7 w - - 0 1", WHITE, -16},
    {"h3 knight, a6 pawn, a4 taken", "7k/8/p7/8/P7/7N/8/K7 w - - 0 1", WHITE, 0},
    {"c4 knight, b7 pawn", "7k/1p6/8/8/2N5/8/8/K7 w - - 0 1", WHITE, -24},
    {"c4 knight, b7 pawn, b5 taken", "7k/1p6/8/1P6/2N5/8/8/K7 w - - 0 1", WHITE, 0},
    {"c4 knight, b7 and d6 pawns", "7k/1p6/3p4/8/2N5/8/8/K7 w - - 0 1", WHITE, -24 - 16},
    {"two knights, two pawns: once each", "7k/1p4p1/8/8/2N2N2/8/8/K7 w - - 0 1", WHITE, -24},
    {"no knights", "7k/1p6/3p4/8/8/8/8/K7 w - - 0 1", WHITE, 0},
    {"black c5 knight, b2 pawn", "7k/8/8/2n5/8/8/1P6/K7 w - - 0 1", BLACK, 24},
    {"black c5 knight, d3 pawn", "7k/8/8/2n5/8/3P4/8/K7 w - - 0 1", BLACK, 16},
};

TEST(EvaluatePieces, KnightPawnChase) {
    for (const ChaseCase& c : chase_cases)
        EXPECT_EQ(eval_fen(c.fen).t.knight_chase[c.colour], c.expected) << c.what;
}

// ---------------------------------------------------------------- random boards

struct RandomBoard {
    char squares[64];  // piece letter or '.'
};

unsigned long long rng_state = 0x9E3779B97F4A7C15ULL;
int rng(int n) {
    rng_state = rng_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (int)((rng_state >> 33) % (unsigned long long)n);
}

int random_empty_square(const RandomBoard& b, int lowest, int highest) {
    while (true) {
        int s = lowest + rng(highest - lowest + 1);
        if (b.squares[s] == '.') return s;
    }
}

RandomBoard random_board() {
    RandomBoard b;
    memset(b.squares, '.', sizeof b.squares);
    b.squares[random_empty_square(b, 0, 63)] = 'K';
    b.squares[random_empty_square(b, 0, 63)] = 'k';
    const char* letters[2] = {"pnbrq", "PNBRQ"};
    const int most[5] = {8, 2, 3, 2, 2};
    for (int colour = 0; colour < 2; colour++)
        for (int kind = 0; kind < 5; kind++) {
            int count = rng(most[kind] + 1);
            for (int i = 0; i < count; i++) {
                int s = kind == 0 ? random_empty_square(b, 8, 55) : random_empty_square(b, 0, 63);
                b.squares[s] = letters[colour][kind];
            }
        }
    // Now and then the kings and rooks at home, so that castling rights apply.
    if (rng(4) == 0) {
        const int homes[6] = {4, 0, 7, 60, 56, 63};
        const char pieces[6] = {'K', 'R', 'R', 'k', 'r', 'r'};
        for (int i = 0; i < 6; i++) {
            for (int s = 0; s < 64; s++)
                if (b.squares[s] == pieces[i] && (pieces[i] == 'K' || pieces[i] == 'k'))
                    b.squares[s] = '.';
            b.squares[homes[i]] = pieces[i];
        }
    }
    return b;
}

RandomBoard mirrored(const RandomBoard& b) {
    RandomBoard m;
    for (int s = 0; s < 64; s++) {
        char c = b.squares[s ^ 56];
        m.squares[s] = isupper((unsigned char)c) ? tolower(c) : toupper(c);
    }
    return m;
}

std::string board_fen(const RandomBoard& b, char side) {
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int gap = 0;
        for (int file = 0; file < 8; file++) {
            char c = b.squares[8 * rank + file];
            if (c == '.') {
                gap++;
                continue;
            }
            if (gap) fen += char('0' + gap);
            gap = 0;
            fen += c;
        }
        if (gap) fen += char('0' + gap);
        if (rank) fen += '/';
    }
    return fen + " " + side + " KQkq - 0 1";
}

// Pieces where the unmasked edge shifts read a square across the board edge,
// so that the board and its mirror image are scored differently.
bool crosses_the_edge(const RandomBoard& b) {
    for (int s = 0; s < 64; s++) {
        char c = b.squares[s];
        if ((c == 'N' || c == 'n') && ((s & 7) == 0 || (s & 7) == 7)) return true;
        if ((c == 'P' || c == 'p') && (s & 7) == 7) {
            int r = s >> 3;
            if (r < 7 && b.squares[8 * (r + 1)] == c) return true;
            if (r > 0 && b.squares[8 * (r - 1)] == c) return true;
        }
    }
    return false;
}

int terms_total(const EvalTerms& t) {
    int total = t.material;
    for (int c = 0; c < 2; c++)
        total += t.king[c] + t.pawns[c] + t.passed[c] + t.knight_chase[c] + t.bishop_pair[c] +
                 t.rook_files[c] + t.two_rooks[c];
    for (int s = 0; s < 64; s++) total += t.pieces[s];
    return total;
}

TEST(EvaluateRandom, SidesAndMirrorImages) {
    int boards = 0, mirrors = 0;
    while (boards < 400) {
        RandomBoard b = random_board(), m = mirrored(b);
        std::string fw = board_fen(b, 'w'), fb = board_fen(b, 'b');
        std::string mw = board_fen(m, 'w'), mb = board_fen(m, 'b');
        if (fen_error(fw.c_str()) || fen_error(fb.c_str()) || fen_error(mw.c_str()) ||
            fen_error(mb.c_str()))
            continue;
        boards++;

        Evaluated w = eval_fen(fw.c_str());
        EXPECT_EQ(evaluate(ply_ring), w.score) << fw;
        Evaluated bl = eval_fen(fb.c_str());
        EXPECT_EQ(evaluate(ply_ring), bl.score) << fb;
        EXPECT_EQ(w.score, -bl.score) << fw;
        EXPECT_EQ(w.score, w.t.sum + 15) << fw;
        EXPECT_EQ(terms_total(w.t), w.t.sum) << fw;

        if (crosses_the_edge(b)) continue;
        mirrors++;
        // The mirror image with white to move: every term changes sign and
        // colour, except mobility, which depends on which colour is scored first.
        Evaluated mi = eval_fen(mw.c_str());
        EXPECT_EQ(mi.t.material, -w.t.material) << fw;
        for (int c = 0; c < 2; c++) {
            int o = c ^ 1;
            EXPECT_EQ(mi.t.king[c], -w.t.king[o]) << fw;
            EXPECT_EQ(mi.t.king_safe[c], w.t.king_safe[o]) << fw;
            EXPECT_EQ(mi.t.pawns[c], -w.t.pawns[o]) << fw;
            EXPECT_EQ(mi.t.passed[c], -w.t.passed[o]) << fw;
            EXPECT_EQ(mi.t.knight_chase[c], -w.t.knight_chase[o]) << fw;
            EXPECT_EQ(mi.t.xray[c], -w.t.xray[o]) << fw;
            EXPECT_EQ(mi.t.bishop_pair[c], -w.t.bishop_pair[o]) << fw;
            EXPECT_EQ(mi.t.rook_files[c], -w.t.rook_files[o]) << fw;
            EXPECT_EQ(mi.t.two_rooks[c], -w.t.two_rooks[o]) << fw;
        }
        EXPECT_EQ(mi.t.sum - mi.t.mobility[0] - mi.t.mobility[1],
                  -(w.t.sum - w.t.mobility[0] - w.t.mobility[1]))
            << fw;
    }
    EXPECT_GT(mirrors, 150);
}

// The processor's bit count and the portable one must score every board alike.
TEST(EvaluateRandom, BothWaysOfCountingBitsAgree) {
    choose_evaluation();
    const int hardware = use_popcnt;
    if (!hardware) GTEST_SKIP() << "this processor has no POPCNT";
    int boards = 0;
    while (boards < 400) {
        RandomBoard b = random_board();
        std::string fen = board_fen(b, boards % 2 ? 'b' : 'w');
        if (fen_error(fen.c_str())) continue;
        boards++;
        read_fen(fen.c_str(), ply_ring);
        EvalTerms with_instruction, portable;
        use_popcnt = 1;
        const int a = evaluate_terms(ply_ring, &with_instruction);
        const int ea = evaluate(ply_ring);
        use_popcnt = 0;
        const int p = evaluate_terms(ply_ring, &portable);
        const int ep = evaluate(ply_ring);
        use_popcnt = hardware;
        EXPECT_EQ(a, p) << fen;
        EXPECT_EQ(ea, ep) << fen;
        EXPECT_EQ(memcmp(&with_instruction, &portable, sizeof portable), 0) << fen;
    }
    read_fen(START_FEN, ply_ring);
}

}  // namespace
