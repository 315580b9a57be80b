// The transposition table: one slot per index, no buckets.
#include <cstdlib>
#include <cstring>
#include "search/search.h"
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

int hash_generation;

// The table's memory comes straight from the system and goes straight back
// to it: from malloc a freed table of a few MB stayed in the process (glibc
// keeps large blocks once it has seen them freed), so every change of the
// "Hash" size left the old table resident. Fresh pages are zero.
#ifdef _WIN32
static HashEntry* allocate_entries(int n) {
    return (HashEntry*)VirtualAlloc(nullptr, (size_t)n * sizeof(HashEntry),
                                    MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

static void release_entries(HashEntry* entries, int) {
    if (entries) VirtualFree(entries, 0, MEM_RELEASE);
}
#else
static const size_t LARGE_PAGE = 2 * 1048576;

// A table of a few MB goes on large pages: the probes hit random slots, and
// with small pages most of them would also miss the address translation.
static size_t mapped_bytes(int n) {
    const size_t bytes = (size_t)n * sizeof(HashEntry);
    const size_t unit = bytes >= LARGE_PAGE ? LARGE_PAGE : (size_t)sysconf(_SC_PAGESIZE);
    return (bytes + unit - 1) / unit * unit;
}

static HashEntry* allocate_entries(int n) {
    const size_t bytes = mapped_bytes(n);
    if (bytes < LARGE_PAGE) {
        void* room =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return room == MAP_FAILED ? nullptr : (HashEntry*)room;
    }
    // Large pages need an aligned start: map a large page more, trim both ends.
    void* room = mmap(nullptr, bytes + LARGE_PAGE, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return nullptr;
    char* start = (char*)room;
    char* aligned = (char*)(((size_t)start + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE);
    if (aligned > start) munmap(start, (size_t)(aligned - start));
    munmap(aligned + bytes, (size_t)(start + LARGE_PAGE - aligned));
#ifdef MADV_HUGEPAGE
    madvise(aligned, bytes, MADV_HUGEPAGE);
#endif
    return (HashEntry*)aligned;
}

static void release_entries(HashEntry* entries, int n) {
    if (entries) munmap(entries, mapped_bytes(n));
}
#endif

void hash_init(HashTable* table, int bytes) {
    int n = bytes > 0 ? bytes / HASH_ENTRY_BUDGET : 0;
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
        hash_free(hash_table);
        free(hash_table);
    }
    hash_table = fresh;
    return 1;
}

void hash_free(HashTable* table) {
    release_entries(table->entries, table->count);
    table->entries = nullptr;
    table->count = 0;
}

void hash_clear() {
    if (hash_table && hash_table->entries)
        memset(hash_table->entries, 0, sizeof(HashEntry) * (size_t)hash_table->count);
    eval_cache_clear();
}

HashEntry* hash_probe(PlyState* state) {
    if (hash_table->count == 0) return nullptr;
    HashEntry* e = hash_slot(state->key);
    return e->key == state->key ? e : nullptr;
}

void hash_store(Move move, int score, int bound, int depth, PlyState* state) {
    if (hash_table->count == 0) return;
    HashEntry* e = hash_slot(state->key);
    const unsigned int tag = generation_tag(hash_generation);
    if (e->generation == tag && e->depth > depth) return;
    // Mate scores are kept relative to the node so they hold at any ply.
    if (score > MATE_BOUND) score += search_info->ply;
    else if (score < -MATE_BOUND) score -= search_info->ply;
    e->key = state->key;
    e->generation = tag & 63;
    e->move = move;
    e->bound = (unsigned char)bound & 3;
    e->depth = (signed char)depth;
    e->score = (short)score;
}

void hash_probe_bounds(int* alpha, int* beta, Move* hash_move, int depth, PlyState* state) {
    *hash_move = 0;
    if (hash_table->count == 0) return;
    const HashEntry* e = hash_slot(state->key);
    if (e->key != state->key) return;
    *hash_move = e->move;
    if (e->generation != generation_tag(hash_generation) || e->depth <= depth) return;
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
