// The evaluations the searches have made, by position key: each iteration of
// the deepening meets the positions of the one before again, transpositions
// meet them within one, and an evaluation costs far more than a look-up.
#include <cstring>
#include "eval/eval.h"
#include "search/search.h"

EvalCacheEntry eval_cache[EVAL_CACHE_ENTRIES];
unsigned int eval_cache_stamp = 1;  // never 0, the stamp of a zeroed entry

int cached_evaluate(PlyState* state) {
    EvalCacheEntry* e = eval_cache_slot(state->key);
    if (e->key == state->key && e->stamp == eval_cache_stamp) return e->score;
    const int score = evaluate(state);
    e->key = state->key;
    e->score = score;
    e->stamp = eval_cache_stamp;
    return score;
}

void eval_cache_clear() {
    if (++eval_cache_stamp != 0) return;
    // After 2^32 - 1 stamps the old ones would come round again.
    memset(eval_cache, 0, sizeof eval_cache);
    eval_cache_stamp = 1;
}
