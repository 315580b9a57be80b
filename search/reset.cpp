// The reset of the search record before a search.
#include <cstring>
#include "search/search.h"

// The game counters and the hard limit survive: they belong to the game and to "go".
void reset_search() {
    SearchInfo* si = search_info;
    si->state = SEARCH_RUNNING;
    si->infinite = 0;
    si->iteration_move = 0;
    si->divide_move = 0;
    si->iteration_score = 0;
    si->printed_score = 0;
    si->best_move = 0;
    si->report_clock = 0;
    si->start_clock = 0;
    si->soft_limit = 0;
    si->best_pending = 0;
    si->root_key = 0;
    si->nodes = 0;
    si->ply = 0;
    si->depth = 0;
    memset(pv_table, 0, sizeof(pv_table));
}
