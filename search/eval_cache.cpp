// The evaluations the searches have made, by position key: each iteration of
// the deepening meets the positions of the one before again, transpositions
// meet them within one, and an evaluation costs far more than a look-up.
#include <cstring>
#include "eval/eval.h"
#include "search/search.h"

EvalCacheEntry eval_cache[EVAL_CACHE_ENTRIES];

int cached_evaluate(PlyState* state) {
    EvalCacheEntry* e = eval_cache_slot(state->key);
    if (e->key == state->key) return e->score;
    const int score = evaluate(state);
    e->key = state->key;
    e->score = score;
    return score;
}

void eval_cache_clear() { memset(eval_cache, 0, sizeof eval_cache); }
