// The transposition table: one slot per index, no buckets.
#include <cstdlib>
#include <cstring>
#include "search/search.h"
#ifdef __linux__
#include <sys/mman.h>
#endif

int hash_generation;

// Zeroed room for n entries. On Linux a table of a few MB goes on large pages:
// the probes hit random slots, and with small pages most of them would also
// miss the address translation.
static HashEntry* allocate_entries(int n) {
#ifdef __linux__
    const size_t large_page = 2 * 1048576;
    const size_t bytes = (size_t)n * sizeof(HashEntry);
    if (bytes >= large_page) {
        const size_t rounded = (bytes + large_page - 1) / large_page * large_page;
        void* room = nullptr;
        if (posix_memalign(&room, large_page, rounded) != 0) return nullptr;
        madvise(room, rounded, MADV_HUGEPAGE);
        memset(room, 0, bytes);
        return (HashEntry*)room;
    }
#endif
    return (HashEntry*)calloc((size_t)n, sizeof(HashEntry));
}

void hash_init(HashTable* table, int bytes) {
    int n = bytes > 0 ? bytes / (int)sizeof(HashEntry) : 0;
    while (popcount((U64)n) > 1) n &= n - 1;
    table->entries = nullptr;
    table->count = 0;
    if (n == 0) return;
    HashEntry* entries = allocate_entries(n);
    // A table that cannot be had stays empty: every probe misses, every store is dropped.
    if (!entries) return;
    table->entries = entries;
    table->count = n;
}

int hash_resize(int megabytes) {
    if (megabytes < 1 || megabytes > 512) return 0;
    HashTable* fresh = (HashTable*)malloc(sizeof(HashTable));
    if (!fresh) return 0;
    hash_init(fresh, megabytes * 1048576);
    // The old table goes only once the new one stands, so a failure leaves the engine as it was.
    if (!fresh->entries) {
        free(fresh);
        return 0;
    }
    if (hash_table) {
        free(hash_table->entries);
        free(hash_table);
    }
    hash_table = fresh;
    return 1;
}

void hash_clear() {
    if (hash_table && hash_table->entries)
        memset(hash_table->entries, 0, sizeof(HashEntry) * (size_t)hash_table->count);
}

HashEntry* hash_probe(PlyState* state) {
    if (hash_table->count == 0) return nullptr;
    HashEntry* e = hash_slot(state->key);
    return e->key == state->key ? e : nullptr;
}

void hash_store(Move move, int score, int bound, int depth, PlyState* state) {
    if (hash_table->count == 0) return;
    HashEntry* e = hash_slot(state->key);
    if (e->generation == (unsigned int)hash_generation && e->depth > depth) return;
    // Mate scores are kept relative to the node so they hold at any ply.
    if (score > MATE_BOUND) score += search_info->ply;
    else if (score < -MATE_BOUND) score -= search_info->ply;
    e->key = state->key;
    e->generation = (unsigned int)hash_generation;
    e->move = move;
    e->bound = (unsigned char)bound;
    e->depth = (signed char)depth;
    e->score = (short)score;
}

void hash_probe_bounds(int* alpha, int* beta, Move* hash_move, int depth, PlyState* state) {
    *hash_move = 0;
    if (hash_table->count == 0) return;
    const HashEntry* e = hash_slot(state->key);
    if (e->key != state->key) return;
    *hash_move = e->move;
    if (e->generation != (unsigned int)hash_generation || e->depth <= depth) return;
    int s = e->score;
    if (s > MATE_BOUND) s -= search_info->ply;
    else if (s < -MATE_BOUND) s += search_info->ply;
    switch (e->bound) {
        case BOUND_EXACT: *alpha = *beta = s; break;
        case BOUND_UPPER:
            if (s <= *alpha) *alpha = s;
            break;
        case BOUND_LOWER:
            if (s >= *beta) *beta = s;
            break;
        default: break;
    }
}
