// The principal-variation table and the "pv" text read from it.
#include <cstring>
#include "search/search.h"

PvEntry pv_table[PV_TABLE_SIZE];

static inline PvEntry* pv_slot(U64 key) { return &pv_table[key & (PV_TABLE_SIZE - 1)]; }

// One slot per key, no probing: a newer store simply takes the slot over.
void pv_store(U64 key, U64 child_key, Move move) {
    PvEntry* e = pv_slot(key);
    e->key = key;
    e->child_key = child_key;
    e->move = move;
}

// Follows the links from the root; at most 41 moves, so 247 bytes always suffice.
void pv_to_text(char* buffer) {
    char* out = buffer;
    U64 root = search_info->root_key;
    U64 k = root;
    int written = 0;
    while (k != 0) {
        const PvEntry* e = pv_slot(k);
        if (e->move == 0 || e->key != k) break;
        const char* text = move_to_text(e->move);
        size_t len = strlen(text);
        memcpy(out, text, len);
        out += len;
        k = e->child_key;
        if (k == root) break;  // back at the root: no trailing blank
        *out++ = ' ';
        if (++written == 41) break;
    }
    *out = 0;
}
