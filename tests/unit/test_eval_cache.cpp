// The cache of evaluations the quiescence search reads: it must give what the
// evaluation gives, keep a position by its full key and go with hash_clear.
#include <gtest/gtest.h>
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
    slot->key = s->key ^ 1;
    slot->score = 12345;
    EXPECT_EQ(cached_evaluate(s), evaluate(s));
    EXPECT_EQ(slot->key, s->key);
    // The position's own key: what the slot holds is the answer.
    slot->score = 12345;
    EXPECT_EQ(cached_evaluate(s), 12345);
    hash_clear();
    EXPECT_EQ(slot->key, 0u);
    EXPECT_EQ(cached_evaluate(s), evaluate(s));
    hash_clear();
    read_fen(START_FEN, ply_ring);
}

}  // namespace
