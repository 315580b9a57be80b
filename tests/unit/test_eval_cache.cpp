// The cache of evaluations the quiescence search reads: it must give what the
// evaluation gives, keep a position by its full key and go with hash_clear.
#include <gtest/gtest.h>
#include <vector>
#include "unit/engine_fixture.h"
#include "unit/test_positions.h"

namespace {

TEST(EvalCache, GivesTheEvaluationAndKeepsItByKey) {
    hash_clear();
    for (const TestPosition& p : test_positions()) {
        PlyState* s = set_position(p.fen.c_str());
        const int want = evaluate(s);
        EXPECT_EQ(cached_evaluate(s), want) << p.name;
        EXPECT_EQ(eval_cache_slot(s->key)->key, s->key) << p.name;
        EXPECT_EQ(cached_evaluate(s), want) << p.name;  // now from the cache
    }
    hash_clear();
}

TEST(EvalCache, OnlyTheSameKeyIsAHitAndHashClearEmptiesIt) {
    hash_clear();
    PlyState* s = set_position(position_fen("kiwipete"));
    EvalCacheEntry* slot = eval_cache_slot(s->key);
    // Another key in the slot: evaluated and replaced.
    *slot = EvalCacheEntry{s->key ^ 1, 12345, eval_cache_stamp};
    EXPECT_EQ(cached_evaluate(s), evaluate(s));
    EXPECT_EQ(slot->key, s->key);
    // The position's own key: what the slot holds is the answer.
    slot->score = 12345;
    EXPECT_EQ(cached_evaluate(s), 12345);
    // Emptied: the entry of the earlier stamp no longer counts.
    hash_clear();
    EXPECT_EQ(cached_evaluate(s), evaluate(s));
    // A zeroed entry never counts, whatever the stamp has come round to.
    *slot = EvalCacheEntry{s->key, 12345, 0};
    EXPECT_EQ(cached_evaluate(s), evaluate(s));
    hash_clear();
    read_fen(START_FEN, ply_ring);
}

TEST(EvalCache, StampThatComesRoundEmptiesTheCache) {
    PlyState* s = set_position(position_fen("kiwipete"));
    const unsigned int saved = eval_cache_stamp;
    eval_cache_stamp = 0xFFFFFFFFu;
    *eval_cache_slot(s->key) = EvalCacheEntry{s->key, 12345, 1};
    hash_clear();  // wraps: every entry is zeroed and the stamp starts again at 1
    EXPECT_EQ(eval_cache_stamp, 1u);
    EXPECT_EQ(eval_cache_slot(s->key)->key, 0u);
    EXPECT_EQ(cached_evaluate(s), evaluate(s));
    eval_cache_stamp = saved;
    hash_clear();
    read_fen(START_FEN, ply_ring);
}

// The Windows runtime's rand gives 15 bits, so there random_u64 leaves every
// 16th bit of a key 0, the top bit too. Such keys must still reach every
// eighth of the cache, about evenly.
TEST(EvalCache, KeysOfFifteenBitDrawsReachTheWholeCache) {
    unsigned int seed = 1502314;
    auto ms_rand = [&seed] {  // the Windows runtime's generator
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFFu;
    };
    const int keys = 8000, parts = 8;
    std::vector<int> hits(parts, 0);
    for (int i = 0; i < keys; i++) {
        U64 key = 0;
        for (int chunk = 0; chunk < 4; chunk++) key |= (U64)ms_rand() << (16 * chunk);
        hits[(eval_cache_slot(key) - eval_cache) * parts / EVAL_CACHE_ENTRIES]++;
    }
    for (int part = 0; part < parts; part++) {
        EXPECT_GT(hits[part], keys / parts / 2) << "part " << part;
        EXPECT_LT(hits[part], keys / parts * 2) << "part " << part;
    }
}

}  // namespace
