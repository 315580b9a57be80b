// The heap records, made before main runs and kept for the whole run.
#include <cstdlib>
#include "board/board.h"
#include "search/search.h"

PlyState* ply_ring;
SearchInfo* search_info;
HistoryEntry* game_history;
HashTable* hash_table;

static void create_globals() {
    // The hash table starts at 1 MB; "setoption name Hash" replaces it.
    hash_table = (HashTable*)calloc(1, sizeof(HashTable));
    hash_init(hash_table, 1048576);
    ply_ring = (PlyState*)calloc(MAX_PLY, sizeof(PlyState));
    search_info = (SearchInfo*)calloc(1, sizeof(SearchInfo));
    game_history = (HistoryEntry*)calloc(GAME_HISTORY_SIZE, sizeof(HistoryEntry));
}

namespace {
struct GlobalsMaker {
    GlobalsMaker() { create_globals(); }
} globals_maker;
}  // namespace
