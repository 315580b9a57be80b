// The transposition table: sizes, the store and probe rules, resizing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "unit/engine_fixture.h"

namespace {

// The count must be a power of two because a slot is picked by masking the key. An entry takes 20
// bytes, so 4 MB has room for 209715 entries and is cut to 131072, while 5 MB divides into exactly
// 262144 and keeps them all. The pairs 4/5, 9/10 and 19/20 sit on either side of such a step.
TEST(HashSize, EntryCountIsLargestPowerOfTwoThatFits) {
    struct Case {
        int megabytes;
        int entries;
    } cases[] = {{1, 32768},    {2, 65536},     {3, 131072},     {4, 131072},
                 {5, 262144},   {9, 262144},    {10, 524288},    {19, 524288},
                 {20, 1048576}, {128, 4194304}, {320, 16777216}, {512, 16777216}};
    for (const Case& c : cases) {
        HashTable t;
        hash_init(&t, c.megabytes * 1048576);
        EXPECT_EQ(t.count, c.entries) << c.megabytes << " MB";
        EXPECT_NE(t.entries, nullptr) << c.megabytes << " MB";
        EXPECT_LE((long long)t.count * 20, (long long)c.megabytes * 1048576);
        // Freed in every round, or the tables of all twelve cases, up to the 512 MB one, would be
        // held at the same time.
        hash_free(&t);
    }
}

// Sizes around one entry of 20 bytes: 19 gives none, 20 and 39 give one, 40 gives two, and 100 has
// room for five but is rounded down to four. Zero and negative sizes give an empty table instead
// of an error.
TEST(HashSize, SmallSizesAndZeroedEntries) {
    struct Case {
        int bytes;
        int entries;
    } cases[] = {{0, 0}, {-40, 0}, {19, 0}, {20, 1}, {39, 1}, {40, 2}, {100, 4}, {1048576, 32768}};
    for (const Case& c : cases) {
        HashTable t;
        hash_init(&t, c.bytes);
        EXPECT_EQ(t.count, c.entries) << c.bytes << " bytes";
        // Compares two truth values: the pointer must be null exactly when the count is 0, so
        // either one tells that the table is empty.
        EXPECT_EQ(t.entries == nullptr, c.entries == 0) << c.bytes << " bytes";
        for (int i = 0; i < t.count; i++) {
            const unsigned char* p = (const unsigned char*)&t.entries[i];
            // Looks at raw bytes, so every field and any padding must be zero. ASSERT leaves the
            // test at the first bad byte, which avoids a failure message for each byte of a 1 MB
            // table.
            for (size_t k = 0; k < sizeof(HashEntry); k++) ASSERT_EQ(p[k], 0) << i;
        }
        hash_free(&t);
    }
}

// Runs each test on a private 16-slot table.
class HashTableRules : public ::testing::Test {
protected:
    // The table, generation and ply are globals shared with every other test, so their values are
    // kept here from SetUp to TearDown.
    HashTable* saved_table = nullptr;
    int saved_generation = 0, saved_ply = 0;
    HashTable small;
    // The one node behind every at() call; apart from the key it stays zeroed.
    PlyState node;

    void SetUp() override {
        saved_table = hash_table;
        saved_generation = hash_generation;
        saved_ply = search_info->ply;
        hash_init(&small, 16 * 20);
        // slot() masks with 15 and relies on this count. If the check fails, the test body is
        // skipped but TearDown still runs, which works because the globals were saved above.
        ASSERT_EQ(small.count, 16);
        hash_table = &small;
        // The running search is number 3, which leaves 2 and 4 free to stand for an older and a
        // newer one in the tests below.
        hash_generation = 3;
        search_info->ply = 0;
        memset(&node, 0, sizeof node);
    }
    void TearDown() override {
        hash_free(&small);
        hash_table = saved_table;
        hash_generation = saved_generation;
        search_info->ply = saved_ply;
    }

    // Returns the same node each time with a new key, so a pointer from an earlier call sees the
    // later key. Use the result at once and don't hold two of them.
    PlyState* at(U64 key) {
        node.key = key;
        return &node;
    }
    // The slot is the low four bits of the key: 0xABC5 and 0xABD5 both land in slot 5. The
    // reference lets a test inspect an entry or plant one without going through hash_store.
    HashEntry& slot(U64 key) { return small.entries[key & 15]; }
};

TEST_F(HashTableRules, FreshTableMissesThenStoredEntryIsFound) {
    for (U64 key : {1ULL, 0x35ULL, 0xFFFFFFFFFFFFFFFFULL})
        EXPECT_EQ(hash_probe(at(key)), nullptr) << key;
    int alpha = -10, beta = 10;
    // Starts nonzero so that the 0 expected after a miss shows that the probe wrote it.
    Move move = 77;
    hash_probe_bounds(&alpha, &beta, &move, 0, at(0x35));
    EXPECT_EQ(move, 0u);
    EXPECT_EQ(alpha, -10);
    EXPECT_EQ(beta, 10);

    hash_store(0x1234, -55, BOUND_UPPER, 7, at(0xABC5));
    HashEntry* e = hash_probe(at(0xABC5));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e, &slot(0xABC5));
    EXPECT_EQ((U64)e->key, 0xABC5ULL);
    EXPECT_EQ(e->generation, 3u);
    EXPECT_EQ(e->move, 0x1234u);
    EXPECT_EQ(e->bound, BOUND_UPPER);
    EXPECT_EQ(e->depth, 7);
    EXPECT_EQ(e->score, -55);
    // Another key in the same slot is a miss for both probes.
    EXPECT_EQ(hash_probe(at(0xABD5)), nullptr);
    move = 9;
    hash_probe_bounds(&alpha, &beta, &move, 0, at(0xABD5));
    EXPECT_EQ(move, 0u);
    EXPECT_EQ(alpha, -10);
    EXPECT_EQ(beta, 10);

    hash_clear();
    EXPECT_EQ(hash_probe(at(0xABC5)), nullptr);
}

// An entry of another position survives only if it belongs to the current generation and is deeper
// than the new one. Equal depth replaces it, and so does any depth when the generations differ,
// whether the old one is lower or higher. Depths compare as signed numbers: -1 is shallower than 0
// and is dropped.
TEST_F(HashTableRules, StoreKeepsDeeperEntryOfCurrentSearchOnly) {
    struct Case {
        const char* what;
        unsigned int old_generation;
        int old_depth, new_depth;
        bool replaced;
    } cases[] = {
        {"shallower over current", 3, 5, 3, false},
        {"equal depth over current", 3, 5, 5, true},
        {"deeper over current", 3, 5, 6, true},
        {"shallow over older generation", 2, 20, 1, true},
        {"shallow over a newer generation", 4, 20, 1, true},
        {"negative depth over current depth 0", 3, 0, -1, false},
    };
    for (const Case& c : cases) {
        hash_clear();
        // Keys 0x10 and 0x20 both end in four zero bits, so the planted entry and the stored one
        // compete for slot 0.
        HashEntry& s = slot(0x10);
        s.key = 0x10;  // another position of the same slot
        s.generation = c.old_generation;
        s.depth = (signed char)c.old_depth;
        s.move = 1;
        hash_store(2, 40, BOUND_EXACT, c.new_depth, at(0x20));
        EXPECT_EQ(s.key == 0x20, c.replaced) << c.what;
        EXPECT_EQ(s.move == 2, c.replaced) << c.what;
        if (c.replaced) {
            EXPECT_EQ(s.generation, 3u) << c.what;
            EXPECT_EQ(s.depth, c.new_depth) << c.what;
        }
    }
}

// The generation is stored as a tag of 6 bits: it must still tell the running
// search from the one before, and an emptied slot from either, at any count.
TEST_F(HashTableRules, GenerationTagTellsSearchesApartAtEveryCount) {
    // The counts cluster around multiples of 64, where six bits wrap. Taking just the low six bits
    // would turn 64 into 0, the same as a zeroed slot. The last count is one below the largest
    // int, so that g + 1 further down does not overflow.
    for (int g : {1, 2, 62, 63, 64, 65, 126, 127, 1000, 2147483646}) {
        hash_clear();
        hash_generation = g;
        // An emptied slot is no entry of this search: even a negative depth replaces it.
        hash_store(4, 10, BOUND_EXACT, -1, at(0x41));
        EXPECT_EQ(slot(0x41).key, 0x41u) << g;
        hash_store(5, 20, BOUND_EXACT, 6, at(0x42));
        int alpha = -100, beta = 100;
        Move move = 0;
        // Probing at depth 2 is below the stored depth 6, so the exact score closes the window to
        // 20 on both sides.
        hash_probe_bounds(&alpha, &beta, &move, 2, at(0x42));
        EXPECT_EQ(alpha, 20) << g;
        EXPECT_EQ(beta, 20) << g;
        hash_generation = g + 1;
        alpha = -100, beta = 100;
        hash_probe_bounds(&alpha, &beta, &move, 2, at(0x42));
        // A miss would have set the move to 0, so 5 shows that the entry is still found one search
        // later. Only its score is no longer used, which leaves the window alone.
        EXPECT_EQ(move, 5u) << g;
        EXPECT_EQ(alpha, -100) << g;
        EXPECT_EQ(beta, 100) << g;
        // The next search overwrites the deeper entry of the one before.
        hash_store(6, 30, BOUND_EXACT, 1, at(0x52));
        EXPECT_EQ(slot(0x52).key, 0x52u) << g;
    }
}

// Scores beyond 32000 on either side are stored relative to the node and turned back at the
// probing ply. Storing 32757 at ply 4 keeps 32757 + 4 = 32761, and probing at ply 6 gives 32761 -
// 6 = 32755. Negative scores mirror this. Exactly 32000 is still an ordinary score and passes
// unchanged.
TEST_F(HashTableRules, MateScoresCountFromTheNode) {
    struct Case {
        int score, stored, probed;
    } cases[] = {
        {32767 - 10, 32767 - 6, 32767 - 12},
        {-(32767 - 10), -(32767 - 6), -(32767 - 12)},
        {32000, 32000, 32000},
        {-32000, -32000, -32000},
        {32001, 32005, 31999},
        {123, 123, 123},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        hash_clear();
        search_info->ply = 4;
        hash_store(5, c.score, BOUND_EXACT, 6, at(0x77));
        EXPECT_EQ(slot(0x77).score, c.stored) << c.score;
        // A different ply from the store, since with equal plies the two adjustments would cancel
        // and a missing pair of them would go unnoticed.
        search_info->ply = 6;
        int alpha = -32767, beta = 32767;
        Move move = 0;
        hash_probe_bounds(&alpha, &beta, &move, 2, at(0x77));
        EXPECT_EQ(alpha, c.probed) << c.score;
        EXPECT_EQ(beta, c.probed) << c.score;
        EXPECT_EQ(move, 5u);
    }
}

TEST_F(HashTableRules, ProbeWidensWindowOnlyForUsableEntries) {
    struct Case {
        const char* what;
        int bound, score, entry_depth, probe_depth;
        unsigned int generation;
        int alpha, beta, want_alpha, want_beta;
    } cases[] = {
        {"exact, equal depth: move only", BOUND_EXACT, 37, 5, 5, 3, -100, 100, -100, 100},
        {"exact, deeper entry: ends the node", BOUND_EXACT, 37, 5, 4, 3, -100, 100, 37, 37},
        {"upper at or below alpha lowers alpha", BOUND_UPPER, 50, 5, 4, 3, 100, 200, 50, 200},
        {"upper above alpha", BOUND_UPPER, 50, 5, 4, 3, 40, 200, 40, 200},
        {"lower at or above beta raises beta", BOUND_LOWER, 300, 5, 4, 3, 100, 200, 100, 300},
        {"lower below beta", BOUND_LOWER, 300, 5, 4, 3, 100, 400, 100, 400},
        {"unknown bound", 3, 300, 5, 4, 3, 100, 200, 100, 200},
        {"older generation", BOUND_EXACT, 37, 9, 1, 2, -100, 100, -100, 100},
    };
    for (const Case& c : cases) {
        hash_clear();
        HashEntry& s = slot(0x99);
        s.key = 0x99;
        s.generation = c.generation;
        s.move = 0x4321;
        s.bound = (unsigned char)c.bound;
        s.depth = (signed char)c.entry_depth;
        s.score = (short)c.score;
        int alpha = c.alpha, beta = c.beta;
        Move move = 0;
        hash_probe_bounds(&alpha, &beta, &move, c.probe_depth, at(0x99));
        // The move is handed back in every case, even when depth, generation or bound rule out the
        // score.
        EXPECT_EQ(move, 0x4321u) << c.what;
        EXPECT_EQ(alpha, c.want_alpha) << c.what;
        EXPECT_EQ(beta, c.want_beta) << c.what;
    }
}

// A table that could not be had (count 0) must be safe to use.
TEST(HashEmpty, TableWithoutEntriesMissesAndDropsStores) {
    HashTable* saved = hash_table;
    HashTable empty;
    hash_init(&empty, 0);
    // There is no fixture here to restore the pointer, so the checks below are EXPECT, which
    // carries on after a failure. An ASSERT could leave the global pointing at a local that is
    // gone.
    hash_table = &empty;
    PlyState node;
    memset(&node, 0, sizeof node);
    node.key = 0x1234;
    hash_store(1, 2, BOUND_EXACT, 3, &node);
    EXPECT_EQ(hash_probe(&node), nullptr);
    int alpha = -5, beta = 5;
    Move move = 8;
    hash_probe_bounds(&alpha, &beta, &move, 0, &node);
    EXPECT_EQ(move, 0u);
    EXPECT_EQ(alpha, -5);
    EXPECT_EQ(beta, 5);
    hash_clear();
    hash_table = saved;
}

// Resizing works on the engine's own table; each test ends on the 1 MB table.
class HashResize : public ::testing::Test {
protected:
    int saved_generation = 0;
    void SetUp() override { saved_generation = hash_generation; }
    void TearDown() override {
        EXPECT_EQ(hash_resize(1), 1);
        hash_generation = saved_generation;
    }
};

TEST_F(HashResize, NewEmptyTableOfTheAskedSize) {
    hash_generation = 7;
    PlyState node;
    memset(&node, 0, sizeof node);
    node.key = 0x5151;
    hash_store(3, 4, BOUND_EXACT, 5, &node);
    // Proves the entry can be found beforehand, so that the misses in the loop must come from the
    // resize.
    ASSERT_NE(hash_probe(&node), nullptr);
    struct Case {
        int megabytes, entries;
    } cases[] = {{4, 131072}, {5, 262144}, {1, 32768}};
    for (const Case& c : cases) {
        EXPECT_EQ(hash_resize(c.megabytes), 1);
        EXPECT_EQ(hash_table->count, c.entries);
        EXPECT_EQ(hash_probe(&node), nullptr);
        EXPECT_EQ(hash_generation, 7);
        // Stored again so that the next resize also has an entry to lose.
        hash_store(3, 4, BOUND_EXACT, 5, &node);
    }
}

// Resident memory of this process, in kB.
long resident_kb() {
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    // The first two numbers of statm are the total and the resident size, both in pages. A failed
    // read ends in a negative result, which the caller's check for a positive value catches.
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
    fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Each table is filled as a search's clearing fills it; the old ones must not
// stay resident once the table is back at 1 MB.
TEST_F(HashResize, OldTablesGoBackToTheSystem) {
    EXPECT_EQ(hash_resize(1), 1);
    hash_clear();
    // Measured after a clear, so the pages of the 1 MB table already count and the final figure is
    // taken under the same conditions.
    const long before = resident_kb();
    ASSERT_GT(before, 0);
    long most = before;
    for (int round = 0; round < 50; round++) {
        for (int mb : {3, 5, 8, 16, 17, 31, 32, 33}) {
            ASSERT_EQ(hash_resize(mb), 1) << mb;
            hash_clear();
            if (resident_kb() > most) most = resident_kb();
        }
    }
    EXPECT_EQ(hash_resize(1), 1);
    hash_clear();
    const long after = resident_kb();
    printf(
        "resident memory: %ld kB at 1 MB, at most %ld kB during fifty rounds, %ld kB back at 1 "
        "MB\n",
        before, most, after);
    // The largest table takes 20 MB; what stays may be no more than a fraction of that.
    EXPECT_LT(after - before, 8 * 1024);
}

TEST_F(HashResize, RefusedSizeKeepsTable) {
    HashTable* before = hash_table;
    int count = hash_table->count;
    // Zero, a negative size, and one more than the 512 MB used elsewhere in these tests. A refusal
    // returns 0 and leaves both the table pointer and the count as they were.
    for (int mb : {0, -1, 513}) {
        EXPECT_EQ(hash_resize(mb), 0) << mb;
        EXPECT_EQ(hash_table, before);
        EXPECT_EQ(hash_table->count, count);
    }
}

// With the address space capped, 512 MB cannot be had: the old table and its
// entries must survive.
TEST_F(HashResize, FailedAllocationKeepsOldTable) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the cap allows";
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The test for the feature is nested because a compiler without __has_feature could not parse
    // its use in the same condition as the defined() check.
    GTEST_SKIP() << "the address sanitizer needs more address space than the cap allows";
#endif
#endif
    PlyState node;
    memset(&node, 0, sizeof node);
    node.key = 0x6262;
    hash_store(9, 10, BOUND_LOWER, 11, &node);
    HashTable* before = hash_table;
    HashEntry* entries = hash_table->entries;
    int count = hash_table->count;

    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    ASSERT_EQ(fscanf(statm, "%ld", &pages), 1);
    fclose(statm);
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old_limit), 0);
    struct rlimit capped = old_limit;
    // Allows 64 MB beyond the pages already mapped, far less than the 320 MB that 16777216 entries
    // of 20 bytes need. Only the soft limit is lowered; the hard one stays, so the process may
    // raise it again.
    capped.rlim_cur = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + 64 * 1048576;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    int result = hash_resize(512);
    // Lifted before any check, since a failing expectation needs memory for its message.
    setrlimit(RLIMIT_AS, &old_limit);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(hash_table, before);
    EXPECT_EQ(hash_table->entries, entries);
    EXPECT_EQ(hash_table->count, count);
    HashEntry* e = hash_probe(&node);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->move, 9u);
#endif
}

}  // namespace
