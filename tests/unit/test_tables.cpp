// Attack tables, bit helpers, magic look-ups and their cache file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "unit/engine_fixture.h"
#include "unit/test_helpers.h"

namespace {

// Small deterministic generator for occupancies, apart from the engine's rand().
struct XorShift {
    // The state must not be zero: the three shifts and XORs in next() turn zero into zero again,
    // so the generator would return nothing else.
    U64 s = 0x9E3779B97F4A7C15ULL;
    U64 next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
};

// Every subset of the mask of every square must look up its ray-walked set.
// Subsets come from the carry-rippler walk, independent of the engine's own.
int unsound_squares() {
    int bad = 0;
    for (int s = 0; s < 64; s++) {
        U64 mask = r_magic_entries[s].mask;
        // The stored mask is checked first, because the walk below visits the subsets of that mask
        // and proves little if it is wrong. With ok at 0 the loop body runs once and stops, so a
        // damaged mask with many bits causes no long walk.
        int ok = mask == rook_mask(s);
        U64 occ = 0;
        do {
            if (rook_attacks(s, occ) != rook_attacks_slow(s, occ)) ok = 0;
            // Subtracting the mask and keeping only its bits steps to the next subset: for mask
            // 0b101, occ goes 0, 001, 100, 101 and back to 0. The loop test stands after the body
            // so that the empty set is tried before its return ends the walk.
            occ = (occ - mask) & mask;
        } while (occ && ok);
        mask = b_magic_entries[s].mask;
        ok = ok && mask == bishop_mask(s);
        occ = 0;
        do {
            if (bishop_attacks(s, occ) != bishop_attacks_slow(s, occ)) ok = 0;
            occ = (occ - mask) & mask;
        } while (occ && ok);
        // A square counts once even if both its rook and bishop tables fail, so the result lies
        // between 0 and 64.
        if (!ok) bad++;
    }
    return bad;
}

// ---------------------------------------------------------------------------
// Attack tables and bit helpers

TEST(TablesAttacks, KnownSets) {
    // Squares are numbered rank * 8 + file, from a1 = 0 to h8 = 63, and bit n stands for square n.
    // Knight a1 is thus bits 10 and 17, c2 and b3. A between set leaves out both ends: e1 to h1
    // gives 0x60, bits 5 and 6. It is empty for neighbours, for equal squares and for squares that
    // share no line.
    struct Case {
        const char* what;
        U64 got, want;
    } cases[] = {
        {"knight a1", knight_attacks[0], 0x20400ULL},
        {"knight d4", knight_attacks[27], 0x142200221400ULL},
        {"knight h8", knight_attacks[63], 0x20400000000000ULL},
        {"king a1", king_attacks[0], 0x302ULL},
        {"king d4", king_attacks[27], 0x1C141C0000ULL},
        {"white pawn a2", pawn_attacks[WHITE][8], 0x20000ULL},
        {"white pawn a1", pawn_attacks[WHITE][0], 0x200ULL},
        {"white pawn a8", pawn_attacks[WHITE][56], 0ULL},
        {"white pawn h2", pawn_attacks[WHITE][15], 0x400000ULL},
        {"black pawn a1", pawn_attacks[BLACK][0], 0ULL},
        {"black pawn h8", pawn_attacks[BLACK][63], 0x40000000000000ULL},
        {"black pawn e5", pawn_attacks[BLACK][36], 0x28000000ULL},
        {"between a1 h8", between[0][63], 0x40201008040200ULL},
        {"between h8 a1", between[63][0], 0x40201008040200ULL},
        {"between e1 h1", between[4][7], 0x60ULL},
        {"between h1 a8", between[7][56], 0x2040810204000ULL},
        {"between a1 a8", between[0][56], 0x1010101010100ULL},
        {"between a1 b3", between[0][17], 0ULL},
        {"between a1 b1", between[0][1], 0ULL},
        {"between d4 d4", between[27][27], 0ULL},
        {"between h1 a2", between[7][8], 0ULL},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The shift-and-mask tables against a plain walk over file and rank offsets:
// catches any square that wraps around the board edge.
TEST(TablesAttacks, LeapersMatchCoordinateWalk) {
    // Each pair is a rank step followed by a file step, the order in which walk adds them.
    const int knight[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                              {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    const int king[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    auto walk = [](int s, const int(*d)[2], int n) {
        U64 set = 0;
        for (int i = 0; i < n; i++) {
            int r = (s >> 3) + d[i][0], f = (s & 7) + d[i][1];
            // Rank and file are tested apart before they are joined into a square. From h1 a file
            // step of +1 gives f = 8 and is dropped, while adding 1 to the square number 7 would
            // land on a2.
            if (r >= 0 && r < 8 && f >= 0 && f < 8) set |= square_bit(r * 8 + f);
        }
        return set;
    };
    const int white_pawn[2][2] = {{1, -1}, {1, 1}};
    const int black_pawn[2][2] = {{-1, -1}, {-1, 1}};
    // The pawn tables are checked on the first and last ranks too, so they need defined entries
    // there even though no pawn can stand on those squares.
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(knight_attacks[s], walk(s, knight, 8)) << "knight " << s;
        EXPECT_EQ(king_attacks[s], walk(s, king, 8)) << "king " << s;
        EXPECT_EQ(pawn_attacks[WHITE][s], walk(s, white_pawn, 2)) << "white pawn " << s;
        EXPECT_EQ(pawn_attacks[BLACK][s], walk(s, black_pawn, 2)) << "black pawn " << s;
    }
}

// On a line the between set is where the two rays meet; off a line it is empty.
TEST(TablesAttacks, BetweenIsWhereTwoRaysMeet) {
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            // Stays zero for equal squares and for pairs that share no rank, file or diagonal.
            U64 want = 0;
            if (a != b) {
                // The empty-board set of a tells whether b lies on a line with it. Each ray set
                // then includes the blocker at its far end but not its own square, so the
                // intersection drops both ends. For a1 and d1, a gives b1, c1, d1 along the rank,
                // d gives c1, b1, a1, and b1 and c1 remain. Rays that leave the shared line run
                // parallel and do not meet.
                if (rook_attacks_slow(a, 0) & square_bit(b))
                    want =
                        rook_attacks_slow(a, square_bit(b)) & rook_attacks_slow(b, square_bit(a));
                else if (bishop_attacks_slow(a, 0) & square_bit(b))
                    want = bishop_attacks_slow(a, square_bit(b)) &
                           bishop_attacks_slow(b, square_bit(a));
            }
            ASSERT_EQ(between[a][b], want) << a << " " << b;
        }
    }
}

TEST(TablesBits, DeBruijnTableIsThePermutationOfTheConstant) {
    // Only the two ends of the table are spelt out; the single-bit loop at the end of this test
    // covers the 64 squares through the lookup itself.
    const int head[8] = {63, 0, 58, 1, 59, 47, 53, 2};
    const int tail[4] = {23, 7, 6, 5};
    for (int i = 0; i < 8; i++) EXPECT_EQ(debruijn_table[i], head[i]);
    for (int i = 0; i < 4; i++) EXPECT_EQ(debruijn_table[60 + i], tail[i]);
    for (int i = 0; i < 64; i++) EXPECT_EQ(lowest_bit_index(square_bit(i)), i);
}

TEST(TablesBits, LowestBitAndPopcount) {
    EXPECT_EQ(lowest_bit_index(0x8000000000000000ULL), 63);
    EXPECT_EQ(lowest_bit_index(1), 0);
    EXPECT_EQ(lowest_bit_index(0x30), 4);
    // Zero has no lowest bit, yet the answer is 63, the same as for a set holding only h8. A
    // caller that may hold an empty set must test for it before asking.
    EXPECT_EQ(lowest_bit_index(0), 63);
    EXPECT_EQ(lowest_bit_index(0xFFFFFFFFFFFFFFFFULL), 0);
    EXPECT_EQ(popcount(0), 0);
    EXPECT_EQ(popcount(0xFFFFFFFFFFFFFFFFULL), 64);
    EXPECT_EQ(popcount(0x8000000000000001ULL), 2);
    EXPECT_EQ(popcount(0x5555555555555555ULL), 32);
    EXPECT_EQ(popcount(0x0101010101010101ULL), 8);
}

// ---------------------------------------------------------------------------
// Magic tables

TEST(TablesMagics, MasksAndSlowAttacks) {
    // A mask leaves out the last square of each ray, since a blocker there cannot shorten the ray
    // any further. From a1 that leaves a2 to a7 and b1 to g1, 12 squares; from d4 it leaves 5 on
    // the file and 5 on the rank.
    EXPECT_EQ(rook_mask(0), 0x101010101017EULL);
    EXPECT_EQ(popcount(rook_mask(0)), 12);
    EXPECT_EQ(rook_mask(27), 0x8080876080800ULL);
    EXPECT_EQ(popcount(rook_mask(27)), 10);
    EXPECT_EQ(popcount(rook_mask(3)), 11);
    EXPECT_EQ(bishop_mask(0), 0x40201008040200ULL);
    EXPECT_EQ(popcount(bishop_mask(0)), 6);
    EXPECT_EQ(bishop_mask(27), 0x40221400142200ULL);
    EXPECT_EQ(popcount(bishop_mask(27)), 9);
    EXPECT_EQ(popcount(bishop_mask(1)), 5);
    // Blockers on a3 and c1 are themselves attacked, so the set is b1, c1, a2 and a3: bits 1, 2, 8
    // and 16.
    EXPECT_EQ(rook_attacks_slow(0, square_bit(16) | square_bit(2)), 0x10106ULL);
    EXPECT_EQ(rook_attacks_slow(0, 0), 0x1010101010101FEULL);
    EXPECT_EQ(bishop_attacks_slow(27, 0), 0x8041221400142241ULL);
    // A blocker is included, what lies behind it is not, whatever the colour.
    EXPECT_EQ(bishop_attacks_slow(27, square_bit(36)), 0x0001021400142241ULL);
    // The second blocker, on c3, cuts b2 and a1 out of the set above, which are bits 9 and 0.
    EXPECT_EQ(bishop_attacks_slow(27, square_bit(36) | square_bit(18)), 0x0001021400142040ULL);
    EXPECT_EQ(rook_attacks_slow(63, ~0ULL), square_bit(62) | square_bit(55));
}

TEST(TablesMagics, OccupancyListsAndSubsets) {
    long rook = 0, bishop = 0;
    for (int s = 0; s < 64; s++) {
        // A mask of n squares has 2^n occupancies. For the rook, 4 corners with 4096, 24 other
        // edge squares with 2048 and 36 inner squares with 1024 add up to 102400.
        rook += 1L << popcount(rook_mask(s));
        bishop += 1L << popcount(bishop_mask(s));
    }
    EXPECT_EQ(rook, 102400);
    EXPECT_EQ(bishop, 5248);

    U64 mask = rook_mask(27);
    int n = popcount(mask);
    EXPECT_EQ(index_to_occupancy(0, n, mask), 0ULL);
    EXPECT_EQ(index_to_occupancy((1 << n) - 1, n, mask), mask);
    // Bit k of the index stands for the k-th lowest square of the mask. Index 1 therefore gives
    // the lowest mask square, which mask & (0 - mask) isolates, and the top index bit gives the
    // highest.
    EXPECT_EQ(index_to_occupancy(1, n, mask), mask & (0 - mask));
    EXPECT_EQ(index_to_occupancy(1 << (n - 1), n, mask), 1ULL << 51);  // highest mask square, d7
    // Every index gives a different subset of the mask.
    for (int i = 0; i < (1 << n); i++) {
        U64 occ = index_to_occupancy(i, n, mask);
        ASSERT_EQ(occ & ~mask, 0ULL);
        ASSERT_EQ(popcount(occ), popcount((U64)i));
    }
}

TEST(TablesMagics, EmptyBoardEntries) {
    // An empty occupancy multiplied by a magic is still 0, so slot 0 holds the empty-board set
    // whichever magic was found.
    EXPECT_EQ(r_attacks[0][0], 0x1010101010101FEULL);
    EXPECT_EQ(b_attacks[27][0], 0x8041221400142241ULL);
    EXPECT_EQ(b_attacks[0][0], 0x8040201008040200ULL);
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(r_attacks[s][0], rook_attacks_slow(s, 0)) << s;
        EXPECT_EQ(b_attacks[s][0], bishop_attacks_slow(s, 0)) << s;
    }
}

TEST(TablesMagics, LookupsMatchRayWalkOnRandomBoards) {
    XorShift rng;
    for (int i = 0; i < 4000; i++) {
        int s = (int)(rng.next() & 63);
        // ANDing two draws leaves a bit set with chance 1/4. The OR on odd rounds raises that to 1
        // - 3/4 * 1/2 = 5/8.
        U64 occ = rng.next() & rng.next();  // about a quarter of the squares
        if (i & 1) occ |= rng.next();       // and some crowded boards
        ASSERT_EQ(rook_attacks(s, occ), rook_attacks_slow(s, occ)) << s << " " << occ;
        ASSERT_EQ(bishop_attacks(s, occ), bishop_attacks_slow(s, occ)) << s << " " << occ;
        ASSERT_EQ(queen_attacks(s, occ), rook_attacks_slow(s, occ) | bishop_attacks_slow(s, occ));
    }
    EXPECT_EQ(unsound_squares(), 0);
}

// The dense PEXT copy, where the processor has a fast PEXT, and the product
// must give every occupancy of every mask the set the rays give; squares off
// the mask must not matter to either.
TEST(TablesMagics, DenseAndProductLookupsAgreeOnEveryMaskSubset) {
    // use_pext is a global that steers the lookups, so the start-up choice is kept here and put
    // back at the end. Way 0 tests the product, way 1 the dense copy.
    const int chosen = use_pext;
    XorShift rng;
    for (int way = 0; way < 2; way++) {
        // The PEXT way is entered only where start-up chose it.
        if (way == 1 && !chosen) continue;
        use_pext = way;
        for (int s = 0; s < 64; s++) {
            for (int rook = 0; rook < 2; rook++) {
                const U64 mask = rook ? rook_mask(s) : bishop_mask(s);
                U64 occ = 0;
                do {
                    // Random squares outside the mask are added for the lookup only; the expected
                    // set is walked from the plain subset.
                    const U64 noisy = occ | (rng.next() & ~mask);
                    const U64 want = rook ? rook_attacks_slow(s, occ) : bishop_attacks_slow(s, occ);
                    ASSERT_EQ(rook ? rook_attacks(s, noisy) : bishop_attacks(s, noisy), want)
                        << "way " << way << " square " << s << " occupancy " << occ;
                    occ = (occ - mask) & mask;
                } while (occ);
            }
        }
    }
    use_pext = chosen;
}

// The magic search and the keys must draw exactly this from rand(): the low 16
// bits of four calls per value, lowest part first, three values per candidate.
TEST(TablesMagics, RandomNumbersTakeLowSixteenBitsOfFourCalls) {
    srand(4242);
    U64 want[4];
    for (int v = 0; v < 4; v++) {
        U64 parts[4];
        // The four calls are separate loop steps because their order matters. Within a single
        // expression C++ would not fix which rand() call runs first.
        for (int k = 0; k < 4; k++) parts[k] = (U64)(rand() & 0xFFFF);
        want[v] = parts[0] | (parts[1] << 16) | (parts[2] << 32) | (parts[3] << 48);
    }
    // Seeding again replays the same 16 calls. random_u64 uses the first four, and
    // random_sparse_u64 the next twelve, as three values ANDed together, which leaves about one
    // bit in eight set.
    srand(4242);
    EXPECT_EQ(random_u64(), want[0]);
    EXPECT_EQ(random_sparse_u64(), want[1] & want[2] & want[3]);
}

// ---------------------------------------------------------------------------
// The "magics.txt" cache. Each test runs the loader in a temporary folder on a
// file made from the tables the start-up produced.

const long FILE_BYTES = 4722688;

// Builds the file image from the live tables: 64 rook squares of 4096 sets, mask and magic, then
// 64 bishop squares of 512 sets, mask and magic. There is no header and no separator, so the
// position alone tells what a value is.
std::string serialize_tables() {
    std::string out;
    out.reserve(FILE_BYTES);
    char buf[24];
    auto put = [&](U64 v) {
        // Writes the high half first, zero-padded to eight digits, so each value takes exactly 16
        // characters: 0x1010101010101FE becomes 01010101010101FE. The offset arithmetic of the
        // damaged-file cases depends on that fixed width.
        snprintf(buf, sizeof buf, "%08X%08X", (unsigned)(v >> 32), (unsigned)(v & 0xFFFFFFFFULL));
        out += buf;
    };
    for (int s = 0; s < 64; s++) {
        for (int i = 0; i < 4096; i++) put(r_attacks[s][i]);
        put(r_magic_entries[s].mask);
        put(r_magic_entries[s].magic);
    }
    for (int s = 0; s < 64; s++) {
        for (int i = 0; i < 512; i++) put(b_attacks[s][i]);
        put(b_magic_entries[s].mask);
        put(b_magic_entries[s].magic);
    }
    return out;
}

// Reads the magics out of the live tables, so call it after the build whose output is to be
// checked. The text can't be a constant, because the magics found depend on the state of rand().
std::string expected_build_output() {
    std::string out = "const U64 r_magics[64] = {\n";
    char buf[40];
    for (int s = 0; s < 64; s++) {
        U64 m = r_magic_entries[s].magic;
        snprintf(buf, sizeof buf, " 0x%08X%08X, \n", (unsigned)(m >> 32),
                 (unsigned)(m & 0xFFFFFFFFULL));
        out += buf;
    }
    out += "};\n\nconst U64 b_magics[64] = {\n";
    for (int s = 0; s < 64; s++) {
        U64 m = b_magic_entries[s].magic;
        snprintf(buf, sizeof buf, " 0x%08X%08X, \n", (unsigned)(m >> 32),
                 (unsigned)(m & 0xFFFFFFFFULL));
        out += buf;
    }
    out += "};\n\n";
    return out;
}

// Value v of the file starts at byte 16 * v.
long rook_value(int square, int index) { return (long)square * 4098 + index; }
// Bishop values follow the 64 * 4098 rook values. An index of 0 to 511 is an attack set, 512 the
// mask and 513 the magic; for rooks the mask and magic are 4096 and 4097.
long bishop_value(int square, int index) { return 64L * 4098 + (long)square * 514 + index; }

// Gives each test its own working folder, because the loader finds its cache by the relative name
// "magics.txt". The suite takes one snapshot of the start-up tables and their file image; the
// tests derive their files from that image, and TearDown falls back on the snapshot when a test
// leaves wrong tables behind.
class TablesMagicsCache : public ::testing::Test {
protected:
    static std::string good;
    static MagicEntry saved_r[64], saved_b[64];
    static U64 saved_r_attacks[64][4096], saved_b_attacks[64][512];

    static void SetUpTestSuite() {
        // The snapshot is both the source of the test files and the state to restore, so it must
        // not be taken from wrong tables.
        ASSERT_EQ(unsound_squares(), 0) << "start-up tables are wrong";
        good = serialize_tables();
        memcpy(saved_r, r_magic_entries, sizeof saved_r);
        memcpy(saved_b, b_magic_entries, sizeof saved_b);
        memcpy(saved_r_attacks, r_attacks, sizeof saved_r_attacks);
        memcpy(saved_b_attacks, b_attacks, sizeof saved_b_attacks);
    }

    // mkdtemp replaces the six X characters in place, so this must be a writable array. GoogleTest
    // builds a new fixture object for each test, which brings the template back.
    char dir[64] = "/tmp/vok-magics-XXXXXX";
    char old_cwd[4096] = {0};
    FILE* saved_file = nullptr;

    void SetUp() override {
        // The old folder must be read before chdir, since TearDown needs it to find the way back.
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        // The engine's own stream is set aside, so that the loader can neither read nor close it
        // during a test.
        saved_file = magics_file;
        magics_file = nullptr;
    }

    void TearDown() override {
        // Closes a stream the loader left open before the saved pointer takes its place.
        if (magics_file) fclose(magics_file);
        magics_file = saved_file;
        // The test of an exhausted search lowers this global to 0; later builds would fail without
        // the reset.
        magic_candidate_limit = 100000000;
        // Leave the engine with sound tables whatever the test did.
        if (unsound_squares() != 0) {
            // Runs only when a lookup is wrong. Sound tables from a rebuild stay in place even
            // though their magics may differ from the snapshot, so a test must not expect the live
            // tables to equal saved_r or saved_b before it has loaded the good file.
            memcpy(r_magic_entries, saved_r, sizeof saved_r);
            memcpy(b_magic_entries, saved_b, sizeof saved_b);
            memcpy(r_attacks, saved_r_attacks, sizeof saved_r_attacks);
            memcpy(b_attacks, saved_b_attacks, sizeof saved_b_attacks);
        }
        // The name may be a file or, after one test, a folder. Failures are ignored here, but the
        // entry must be gone before the last rmdir, which removes only an empty folder.
        remove("magics.txt");
        rmdir("magics.txt");
        EXPECT_EQ(chdir(old_cwd), 0);
        rmdir(dir);
    }

    static void write_file(const std::string& content) {
        // Binary mode and an explicit length keep CR, LF and NUL bytes exactly as the case made
        // them.
        FILE* f = fopen("magics.txt", "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(content.data(), 1, content.size(), f), content.size());
        fclose(f);
    }

    static std::string read_file() {
        std::string out;
        FILE* f = fopen("magics.txt", "rb");
        // A missing file and an empty one both come back as an empty string.
        if (!f) return out;
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        fclose(f);
        return out;
    }

    // Opens the file as start-up does and runs the loader; answers what it printed.
    static std::string run_loader() {
        // Overwrites magics_file without closing it, so a caller whose last load left the stream
        // open must close it first. A missing file makes the pointer null, which is the loader's
        // cue to build.
        magics_file = fopen("magics.txt", "rb");
        ::testing::internal::CaptureStdout();
        init_magics();
        return ::testing::internal::GetCapturedStdout();
    }

    static bool tables_as_saved() {
        // Compares whole arrays, including slots that no occupancy maps to, which unsound_squares
        // does not look at.
        return memcmp(saved_r, r_magic_entries, sizeof saved_r) == 0 &&
               memcmp(saved_b, b_magic_entries, sizeof saved_b) == 0 &&
               memcmp(saved_r_attacks, r_attacks, sizeof saved_r_attacks) == 0 &&
               memcmp(saved_b_attacks, b_attacks, sizeof saved_b_attacks) == 0;
    }

    // After a build: the arrays printed, the stream closed, sound tables and a
    // complete file that holds exactly them.
    void expect_rebuilt(const std::string& out) {
        EXPECT_EQ(out, expected_build_output());
        EXPECT_EQ(magics_file, nullptr);
        EXPECT_EQ(unsound_squares(), 0);
        std::string written = read_file();
        // The size has its own check so that a short file is reported as a number. The contents
        // are compared inside EXPECT_TRUE, which keeps two strings of 4.7 MB out of the failure
        // message.
        EXPECT_EQ((long)written.size(), FILE_BYTES);
        EXPECT_TRUE(written == serialize_tables()) << "the file does not hold the tables built";
    }
};

std::string TablesMagicsCache::good;
MagicEntry TablesMagicsCache::saved_r[64];
MagicEntry TablesMagicsCache::saved_b[64];
U64 TablesMagicsCache::saved_r_attacks[64][4096];
U64 TablesMagicsCache::saved_b_attacks[64][512];

U64 value_at(const std::string& file, long value) {
    // The 16 digits are copied out first, because strtoull would otherwise run on into the digits
    // of the next value.
    return strtoull(file.substr(value * 16, 16).c_str(), nullptr, 16);
}

std::string flip_digit(std::string s, long pos) {
    // The new digit always differs from the old one and is still hex, so the file parses as before
    // and only one value is wrong. The string is passed by value, which leaves the caller's copy
    // intact.
    s[pos] = s[pos] == '0' ? '1' : '0';
    return s;
}

struct FileCase {
    const char* what;
    // A plain function pointer, so the lambdas in the case lists can't capture and receive the
    // good image as an argument.
    std::string (*make)(const std::string& good);
};

// Files that hold the right values, however they are spelt.
const FileCase sound_files[] = {
    {"as written", [](const std::string& g) { return g; }},
    {"lower case",
     [](const std::string& g) {
         std::string s = g;
         for (char& c : s) c = (char)tolower((unsigned char)c);
         return s;
     }},
    {"a line break after every value",
     [](const std::string& g) {
         std::string s;
         for (size_t i = 0; i < g.size(); i += 16) s += g.substr(i, 16) + "\n";
         return s;
     }},
    {"blanks between halves and CRLF after values",
     [](const std::string& g) {
         // The blanks go exactly between two fields of eight digits, where "%8x" skips white
         // space. A blank inside a half would end that field early and shift the rest.
         std::string s;
         for (size_t i = 0; i < g.size(); i += 16)
             s += g.substr(i, 8) + " \t" + g.substr(i + 8, 8) + "\r\n";
         return s;
     }},
    {"bytes after the last value", [](const std::string& g) { return g + "trailing text\n"; }},
};

TEST_F(TablesMagicsCache, SoundFileLoadsSilentlyAndStaysOpen) {
    for (const FileCase& c : sound_files) {
        SCOPED_TRACE(c.what);
        std::string content = c.make(good);
        write_file(content);
        std::string out = run_loader();
        EXPECT_EQ(out, "");
        EXPECT_EQ(magics_read_error, 0);
        EXPECT_NE(magics_file, nullptr);
        EXPECT_TRUE(tables_as_saved());
        // The file is compared with the text of this case and not with good, since a rewrite would
        // turn the other spellings into the standard one.
        EXPECT_TRUE(read_file() == content) << "a sound cache must not be rewritten";
        // A successful load leaves the stream open, so it is closed here before the next round
        // replaces the pointer.
        if (magics_file) fclose(magics_file);
        magics_file = nullptr;
    }
}

// Files that the fast reader must hand over to fscanf, or must stop short in.
const FileCase odd_files[] = {
    {"empty", [](const std::string&) { return std::string(); }},
    {"cut inside the first half", [](const std::string& g) { return g.substr(0, 3); }},
    {"cut after the first half", [](const std::string& g) { return g.substr(0, 8); }},
    {"cut inside a value", [](const std::string& g) { return g.substr(0, 1000 * 16 + 11); }},
    {"cut where a 64 KB block ends", [](const std::string& g) { return g.substr(0, 65536); }},
    {"one byte short", [](const std::string& g) { return g.substr(0, g.size() - 1); }},
    {"eight bytes short", [](const std::string& g) { return g.substr(0, g.size() - 8); }},
    {"non-hex first byte", [](const std::string& g) { return "x" + g.substr(1); }},
    {"non-hex byte early", [](const std::string& g) { return g.substr(0, 5) + "G" + g.substr(6); }},
    {"non-hex last byte of a 64 KB block",
     [](const std::string& g) { return g.substr(0, 65535) + "g" + g.substr(65536); }},
    {"NUL in the last value",
     [](const std::string& g) {
         // The NUL is built with a count and a character, because the literal "\0" would convert
         // to an empty string.
         return g.substr(0, g.size() - 3) + std::string(1, '\0') + g.substr(g.size() - 2);
     }},
    {"'+' before a half",
     [](const std::string& g) { return g.substr(0, 7 * 16 + 8) + "+" + g.substr(7 * 16 + 8); }},
    {"'-' before a value",
     [](const std::string& g) { return g.substr(0, 300 * 16) + "-" + g.substr(300 * 16); }},
    {"\"0x\" before a value",
     [](const std::string& g) { return g.substr(0, 2 * 16) + "0x" + g.substr(2 * 16); }},
    {"\"0X\" before the last half",
     [](const std::string& g) {
         // "%8x" counts the prefix in its width, so the last half reads 0X and six digits, and the
         // final two digits stay unread.
         return g.substr(0, g.size() - 8) + "0X" + g.substr(g.size() - 8);
     }},
    {"sign and prefix first", [](const std::string& g) { return "-0x" + g; }},
    {"hex digits after the last value",
     [](const std::string& g) { return g + "0123456789ABCDEF"; }},
};

// This is 262272 + 32896 = 295168 values; at 16 bytes each they make the 4722688 of FILE_BYTES.
const long FILE_VALUES = 64 * 4098 + 64 * 514;

// The tables in the order of the file.
std::vector<U64> values_in_file_order() {
    std::vector<U64> out;
    out.reserve(FILE_VALUES);
    for (int s = 0; s < 64; s++) {
        out.insert(out.end(), r_attacks[s], r_attacks[s] + 4096);
        out.push_back(r_magic_entries[s].mask);
        out.push_back(r_magic_entries[s].magic);
    }
    for (int s = 0; s < 64; s++) {
        out.insert(out.end(), b_attacks[s], b_attacks[s] + 512);
        out.push_back(b_magic_entries[s].mask);
        out.push_back(b_magic_entries[s].magic);
    }
    return out;
}

// What the reader does by definition: two fscanf "%8x" per value into one
// half variable, the value all ones once a half meets the end of the file.
struct PlainRead {
    std::vector<U64> values;
    int error = 0;
    // Carried from one conversion to the next. A conversion that fails without reaching the end
    // leaves it as it was, so an old half can turn up again in later values.
    unsigned int half = 0;
    long position = -1;
};

PlainRead plain_fscanf_read(const char* path, unsigned int half) {
    PlainRead out;
    out.half = half;
    out.values.reserve(FILE_VALUES);
    FILE* f = fopen(path, "rb");
    if (!f) return out;
    for (long v = 0; v < FILE_VALUES; v++) {
        U64 value = 0xFFFFFFFFFFFFFFFFULL;
        // fscanf returns EOF only if the input ends before a conversion. On a byte that is no
        // digit it returns 0, leaves half alone and does not get past that byte. A file that
        // starts with x thus gives 0x5EED12345EED1234 for each value if half started as
        // 0x5EED1234, and error stays 0.
        if (fscanf(f, "%8x", &out.half) == EOF) {
            out.error = 1;
        } else {
            // The first half must be copied now, because the next call writes into the same
            // variable. If that call meets the end, value stays all ones while out.half keeps the
            // first half: a file holding just "010" leaves 0x10 there.
            U64 high = out.half;
            if (fscanf(f, "%8x", &out.half) == EOF) out.error = 1;
            else value = (high << 32) + out.half;
        }
        out.values.push_back(value);
    }
    out.position = ftell(f);
    fclose(f);
    return out;
}

// The reader's half is seen through read_hex64: a stream that converts two
// halves sets it, one whose byte is no digit gives it back in both halves.
void set_reader_half(unsigned int half) {
    char text[17];
    snprintf(text, sizeof text, "%08X%08X", half, half);
    // The length of 16 leaves out the terminating NUL. Both halves carry the same number, so the
    // second conversion ends on the wanted one.
    FILE* f = fmemopen(text, 16, "rb");
    ASSERT_NE(f, nullptr);
    read_hex64(f);
    fclose(f);
}

unsigned int reader_half() {
    char text[] = "z";
    FILE* f = fmemopen(text, 1, "rb");
    if (!f) return 0;
    U64 v = read_hex64(f);
    fclose(f);
    // Equal halves show that neither conversion changed the variable, so this peek does not
    // disturb what it reports.
    EXPECT_EQ(v >> 32, v & 0xFFFFFFFFULL);
    return (unsigned int)v;
}

// The loader against plain fscanf on the same bytes: the tables, the error
// flag, the half left behind and where the stream stands after the read.
TEST_F(TablesMagicsCache, LoaderReadsAsPlainFscanfDoes) {
    const unsigned int half_before = 0x5EED1234;
    for (const FileCase* list : {sound_files, odd_files}) {
        size_t count = list == sound_files ? sizeof sound_files / sizeof *sound_files
                                           : sizeof odd_files / sizeof *odd_files;
        for (size_t c = 0; c < count; c++) {
            SCOPED_TRACE(list[c].what);
            write_file(list[c].make(good));
            PlainRead want = plain_fscanf_read("magics.txt", half_before);
            set_reader_half(half_before);
            // Cleared before each load so that an error from the previous case can't be taken for
            // one of this case.
            magics_read_error = 0;
            FILE* f = fopen("magics.txt", "rb");
            ASSERT_NE(f, nullptr);
            // Calls the reading step directly, not init_magics, so that a bad file is not rebuilt
            // and the raw values can be compared. The tables may be wrong afterwards; TearDown
            // repairs them.
            load_magic_tables(f);
            // Shows whether a reader that works in blocks has put the stream back where single
            // fscanf calls would have left it.
            long position = ftell(f);
            fclose(f);
            EXPECT_EQ(magics_read_error, want.error);
            EXPECT_EQ(position, want.position);
            EXPECT_EQ(reader_half(), want.half);
            std::vector<U64> got = values_in_file_order();
            long first_difference = -1;
            for (long v = 0; v < FILE_VALUES && first_difference < 0; v++)
                if (got[v] != want.values[v]) first_difference = v;
            // The streamed message is evaluated only when the check fails, so the index -1 is not
            // used when the lists agree.
            EXPECT_EQ(first_difference, -1) << "value read " << std::hex << got[first_difference]
                                            << ", fscanf " << want.values[first_difference];
        }
    }
}

// Files whose content would give wrong attack sets: each must be rejected,
// rebuilt, printed and rewritten in full.
const FileCase broken_files[] = {
    {"flipped digit in the empty-board set of a1",
     [](const std::string& g) { return flip_digit(g, 15); }},
    {"flipped digit in a reached rook set",
     [](const std::string& g) {
         // d4 with a blocker on d5: find its index and change that set.
         U64 mask = value_at(g, rook_value(27, 4096)), magic = value_at(g, rook_value(27, 4097));
         // The same product and shift as a lookup give the slot that a blocker on d5 really uses.
         // A digit changed in some arbitrary slot might fall where no occupancy leads, and then no
         // lookup would be wrong.
         long idx = (long)(((square_bit(35) & mask) * magic) >> R_SHIFT);
         return flip_digit(g, rook_value(27, idx) * 16 + 3);
     }},
    {"flipped digit in a rook mask",
     [](const std::string& g) { return flip_digit(g, rook_value(40, 4096) * 16 + 13); }},
    {"flipped digit in a rook magic",
     [](const std::string& g) { return flip_digit(g, rook_value(9, 4097) * 16 + 6); }},
    {"flipped digit in a bishop magic",
     [](const std::string& g) { return flip_digit(g, bishop_value(20, 513) * 16 + 9); }},
    {"flipped digit in a bishop set",
     [](const std::string& g) { return flip_digit(g, bishop_value(63, 0) * 16 + 2); }},
    {"non-hex character in the middle",
     [](const std::string& g) {
         std::string s = g;
         // The position lies deep in the bishop part, at value 262272 + 5 * 514 + 7 = 264849, so
         // the rook values before it still read correctly.
         s[bishop_value(5, 7) * 16 + 4] = 'G';
         return s;
     }},
    {"non-hex first character",
     [](const std::string& g) {
         std::string s = g;
         s[0] = 'x';
         return s;
     }},
    {"one byte short", [](const std::string& g) { return g.substr(0, g.size() - 1); }},
    {"seven bytes short", [](const std::string& g) { return g.substr(0, g.size() - 7); }},
    {"eight bytes short", [](const std::string& g) { return g.substr(0, g.size() - 8); }},
    {"one value missing in the middle",
     [](const std::string& g) {
         // Dropping value 1000 moves the later ones forward by one place. The 16 zeros at the end
         // restore the length, so the size alone does not give the fault away.
         return g.substr(0, 1000 * 16) + g.substr(1001 * 16) + "0000000000000000";
     }},
    {"empty", [](const std::string&) { return std::string(); }},
    {"another program's text",
     [](const std::string&) { return std::string("# settings\nlevel=3\n"); }},
    {"full length of one repeated value",
     [](const std::string& g) {
         std::string s;
         s.reserve(g.size());
         while (s.size() < g.size()) s += "0123456789ABCDEF";
         return s;
     }},
};

TEST_F(TablesMagicsCache, BrokenFileIsRebuiltAndRewritten) {
    for (const FileCase& c : broken_files) {
        SCOPED_TRACE(c.what);
        write_file(c.make(good));
        std::string out = run_loader();
        // A rebuild leaves magics_file null, so the next round can open its own file without
        // closing anything.
        expect_rebuilt(out);
    }
}

TEST_F(TablesMagicsCache, RewrittenFileLoadsSilentlyNextStart) {
    write_file(good.substr(0, good.size() - 1));
    std::string first = run_loader();
    // Output proves that the first start rebuilt; without it the silent second start would show
    // nothing.
    ASSERT_NE(first, "");
    std::string rewritten = read_file();
    std::string second = run_loader();
    EXPECT_EQ(second, "");
    EXPECT_NE(magics_file, nullptr);
    // The rebuilt magics may differ from the snapshot, so the tables are checked for correct
    // lookups and not for equality with the saved ones.
    EXPECT_EQ(unsound_squares(), 0);
    EXPECT_TRUE(read_file() == rewritten);
}

TEST_F(TablesMagicsCache, MissingFileIsBuiltAndWritten) {
    std::string out = run_loader();  // no file: the stream is null
    expect_rebuilt(out);
}

// "magics.txt" is a folder here: it can be neither read nor written.
TEST_F(TablesMagicsCache, UnwritableCacheStillBuildsTables) {
    ASSERT_EQ(mkdir("magics.txt", 0755), 0);
    std::string out = run_loader();
    EXPECT_EQ(out, expected_build_output());
    EXPECT_EQ(magics_file, nullptr);
    EXPECT_EQ(unsound_squares(), 0);
    struct stat st;
    ASSERT_EQ(stat("magics.txt", &st), 0);
    // The folder must still be there, so the failed write has not replaced it with a file.
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A search that runs out of candidates prints "Failed!!!" for the square and
// leaves a table that is safe to look up: index 0 for every occupancy, which
// holds the empty-board set. The file then written is refused at the next start.
TEST_F(TablesMagicsCache, ExhaustedSearchLeavesSafeTablesAndNoTrustedCache) {
    magic_candidate_limit = 0;
    std::string out = run_loader();
    std::string want = "const U64 r_magics[64] = {\n";
    for (int s = 0; s < 64; s++) want += "Failed!!!\n";
    want += "};\n\nconst U64 b_magics[64] = {\n";
    for (int s = 0; s < 64; s++) want += "Failed!!!\n";
    want += "};\n\n";
    EXPECT_EQ(out, want);
    XorShift rng;
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(r_magic_entries[s].mask, rook_mask(s));
        EXPECT_EQ(b_magic_entries[s].mask, bishop_mask(s));
        EXPECT_EQ(r_attacks[s][0], rook_attacks_slow(s, 0));
        EXPECT_EQ(b_attacks[s][0], bishop_attacks_slow(s, 0));
        // A random occupancy should still give the empty-board set: blockers have no effect while
        // each lookup leads to slot 0.
        U64 occ = rng.next();
        EXPECT_EQ(rook_attacks(s, occ), rook_attacks_slow(s, 0));
        EXPECT_EQ(bishop_attacks(s, occ), bishop_attacks_slow(s, 0));
    }
    EXPECT_EQ((long)read_file().size(), FILE_BYTES);

    // The limit must be back before the second start, which has to find real magics. That it
    // prints and rewrites everything shows the full-length file was refused for its content.
    magic_candidate_limit = 100000000;
    std::string next = run_loader();
    expect_rebuilt(next);
}

// The search in its plainest form: the used table cleared for every candidate
// and the subsets tried in index order. Answers the magic, fills the table.
U64 plain_magic_search(int square, int rook, U64* table) {
    static U64 occ[4096], ref[4096], used[4096];
    U64 mask = rook ? rook_mask(square) : bishop_mask(square);
    // A mask has at most 12 squares for a rook and 9 for a bishop, so 2^n fits the table size of
    // 4096 or 512.
    int n = popcount(mask), size = rook ? 4096 : 512, shift = rook ? R_SHIFT : B_SHIFT;
    for (int i = 0; i < (1 << n); i++) {
        occ[i] = index_to_occupancy(i, n, mask);
        ref[i] = rook ? rook_attacks_slow(square, occ[i]) : bishop_attacks_slow(square, occ[i]);
    }
    // The same bound that TearDown gives magic_candidate_limit.
    for (int tries = 0; tries < 100000000; tries++) {
        U64 candidate = random_sparse_u64();
        memset(used, 0, sizeof used);
        int i = 0;
        for (; i < (1 << n); i++) {
            U64& slot = used[(occ[i] * candidate) >> shift];
            // Zero can mark a free slot because a rook or bishop attacks at least one square from
            // anywhere, so no real set is zero. Two occupancies may share a slot if their sets are
            // equal; a different set rejects the candidate.
            if (slot == 0) slot = ref[i];
            else if (slot != ref[i]) break;
        }
        if (i == (1 << n)) {
            // Slots that no occupancy uses are copied as zeros. The caller compares whole tables,
            // so the loader's build must leave zeros there as well.
            memcpy(table, used, sizeof(U64) * size);
            return candidate;
        }
    }
    return 0;
}

// From the start-up seed the search must take exactly the candidates the
// plain search takes: the same magics and tables, and as many numbers drawn,
// since the Zobrist keys come next from the same generator.
TEST_F(TablesMagicsCache, SearchAcceptsWhatThePlainSearchAccepts) {
    static U64 want_r[64][4096], want_b[64][512];
    U64 want_r_magic[64], want_b_magic[64];
    // The order of the draws matters: the rook squares 0 to 63, then the bishop squares, feed on
    // one sequence, and a single extra candidate would shift the magics after it.
    srand(1502314);
    for (int s = 0; s < 64; s++) want_r_magic[s] = plain_magic_search(s, 1, want_r[s]);
    for (int s = 0; s < 64; s++) want_b_magic[s] = plain_magic_search(s, 0, want_b[s]);
    // The next number serves as a marker of how far the sequence has moved; the loader's run is
    // compared at the same point.
    int want_next = rand();

    srand(1502314);
    // The test folder holds no cache file, so this run has to search.
    std::string out = run_loader();
    int next = rand();
    expect_rebuilt(out);
    EXPECT_EQ(next, want_next) << "another count of numbers drawn";
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(r_magic_entries[s].magic, want_r_magic[s]) << "rook " << s;
        EXPECT_EQ(b_magic_entries[s].magic, want_b_magic[s]) << "bishop " << s;
        EXPECT_EQ(memcmp(r_attacks[s], want_r[s], sizeof want_r[s]), 0) << "rook table " << s;
        EXPECT_EQ(memcmp(b_attacks[s], want_b[s], sizeof want_b[s]), 0) << "bishop table " << s;
    }
}

}  // namespace
