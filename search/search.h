// The search: its tables, exchange evaluation, move ordering, time control and the searches.
#pragma once
#include <cstdint>
#include "board/board.h"

const int BOUND_EXACT = 0, BOUND_UPPER = 1, BOUND_LOWER = 2;

// 16 bytes, so that no entry straddles two cache lines. The generation is kept
// as a 6-bit tag: "go" empties the table before and after its search, so a slot
// holds nothing (tag 0) or an entry of the running search, and 63 tags in turn
// still tell the running search from any of the 62 before it.
struct HashEntry {
    U64 key;
    Move move;
    short score;
    signed char depth;
    unsigned char bound : 2;
    unsigned char generation : 6;
};
static_assert(sizeof(HashEntry) == 16, "hash entries take 16 bytes");
// The entry count of a table size is what it was when an entry took 20 bytes.
const int HASH_ENTRY_BUDGET = 20;

// The tag a generation is stored as: 0 only for generation 0, the emptied slot's.
inline unsigned int generation_tag(int generation) {
    return generation == 0 ? 0 : (unsigned int)(generation - 1) % 63 + 1;
}

struct HashTable {
    HashEntry* entries;
    int count;
};

extern HashTable* hash_table;  // made before main (uci/globals.cpp)
extern int hash_generation;

void hash_init(HashTable* table, int bytes);
// Gives the entries of a table made by hash_init back to the system.
void hash_free(HashTable* table);
// Replaces the table by one of `megabytes` MB; answers 0, keeping the old
// table, when the new one cannot be allocated.
int hash_resize(int megabytes);
void hash_clear();
HashEntry* hash_probe(PlyState* state);
void hash_store(Move move, int score, int bound, int depth, PlyState* state);
void hash_probe_bounds(int* alpha, int* beta, Move* hash_move, int depth, PlyState* state);
// The slot of a key in a table that has entries.
inline HashEntry* hash_slot(U64 key) {
    const U64 index = key & (U64)(hash_table->count - 1);
    assert(hash_table->entries && index < (U64)hash_table->count);
    return &hash_table->entries[index];
}
// Starts loading the slot of a key that will be looked up soon.
inline void hash_prefetch(U64 key) {
    // No test of the count: GCC drops a prefetch that stands under a branch. The
    // address is integer arithmetic, and a prefetch never faults, even with no
    // table.
    const uintptr_t base = (uintptr_t)hash_table->entries;
    prefetch_line(
        (const void*)(base + (uintptr_t)(key & (U64)(hash_table->count - 1)) * sizeof(HashEntry)));
}

// A position's evaluation, kept by its full key as the table above keeps its
// results: a key stands for one position. Emptied with the table
// (`hash_clear`), so keys of an earlier draw never meet. 1 MB, by high bits
// of the key (see `eval_cache_slot`): measured, 4 MB found more
// evaluations but lost more time to memory than they saved. An entry counts
// only while its stamp is the cache's: emptying it takes a new stamp, not a
// write over all of it twice per "go".
struct EvalCacheEntry {
    U64 key;
    int score;
    unsigned int stamp;
};
extern unsigned int eval_cache_stamp;
const int EVAL_CACHE_BITS = 16;
const int EVAL_CACHE_ENTRIES = 1 << EVAL_CACHE_BITS;
extern EvalCacheEntry eval_cache[EVAL_CACHE_ENTRIES];
// The high bits of the key times an odd constant, which mixes the low bits in:
// the Windows runtime's rand gives 15 bits, so there every 16th bit of a key
// is 0, its top bit too, and the key's own top bits would reach only half of
// the entries (the evaluations the Windows programs make in a search fall by
// about 4%).
inline EvalCacheEntry* eval_cache_slot(U64 key) {
    return &eval_cache[(key * 0x9E3779B97F4A7C15ULL) >> (64 - EVAL_CACHE_BITS)];
}
// `evaluate` of the position, from the cache when it holds the position's key.
int cached_evaluate(PlyState* state);
void eval_cache_clear();

struct PvEntry {
    U64 key;
    U64 child_key;
    Move move;
};
const int PV_TABLE_SIZE = 65536;
extern PvEntry pv_table[PV_TABLE_SIZE];
void pv_store(U64 key, U64 child_key, Move move);
void pv_to_text(char* buffer);

U64 attackers_to(U64 occ, int square);
int see(Move move);

extern int history_scores[64][64];
void order_moves(PlyState* state);
// The order of order_moves in two steps: order_first puts the first move in
// front and answers 1 when the rest still waits for order_rest, which must
// come before any other move of the list is made.
int order_first(PlyState* state);
void order_rest(PlyState* state);

// Readies the search record for a search and empties the principal-variation table.
void reset_search();

// The front end's command loop (uci/commands.cpp), which a running search polls
// with the record of the node being searched.
int poll_commands(PlyState* state);

void check_time();
// The quiescence search's time check: the hard limit only, no report lines.
void check_hard_limit();
// The clock as the search's latest time check read it; the command loop's
// input throttle also reads it, to ask the system at most once per millisecond.
extern int latest_clock;
void print_info_score(int score);
// The best-move PV line and the bestmove line, as a search ends with them.
void print_best_move_lines();
// What a search answers: its best move, or that its root has none.
const int ANSWER_NONE = 0, ANSWER_BEST_MOVE = 1, ANSWER_MATED = 2, ANSWER_STALEMATE = 3;
// Set by "go infinite": a search that ends by itself keeps its answer in
// `held_answer` until "stop" asks for it.
extern int hold_answer, held_answer;
// A search that ends by itself answers here, at once or held.
void finish_search(int answer);
void send_answer(int answer);

int search(int alpha, int beta, int depth, PlyState* state);
int qsearch(int alpha, int beta, PlyState* state);
void search_root(int max_depth, PlyState* root);
