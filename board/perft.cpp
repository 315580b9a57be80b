// Perft: counting the leaves of the move tree, per root move with timing.
#include "board/board.h"
#include "platform/output.h"
#include "platform/platform.h"

// Counts the leaves of the move tree by generating, making and unmaking moves, each level using
// the record after its own. The last ply goes to make_each_move instead of recursing, so depth
// must be at least 1. perft_divide prints the count below each root move, and perft_depth_limit
// tells how deep the records and history reach.
long long perft(int depth, PlyState* state) {
    PlyState* child = state->next;
    int n = generate_moves(state);
    if (depth == 1) return make_each_move(state, child);
    long long count = 0;
    for (int i = 0; i < n; i++) {
        if (!make_move(i, state, child)) continue;
        count += perft(depth - 1, child);
        unmake_move(i, state);
    }
    return count;
}

void perft_divide(int depth, PlyState* state) {
    PlyState* child = state->next;
    print_board(state);
    send_text("\n");
    int n = generate_moves(state);
    if (n == 0) return;
    int t1 = clock_ms();
    long long total = 0;
    for (int i = 0; i < n; i++) {
        search_info->divide_move = make_move(i, state, child);
        if (!search_info->divide_move) continue;
        print_perft_move(state->moves[i]);
        // After the root move no depth is left at depth 1, and perft has no base case for 0.
        long long count = depth == 1 ? 1 : perft(depth - 1, child);
        unmake_move(i, state);
        send_text(" - %lld\n", count);
        total += count;
    }
    send_text("\n Totally %lld nodes\n", total);
    int elapsed = clock_ms() - t1;
    if (elapsed == 0) {
        send_text(" Generate time: less than 1/%i of second\n", 1000);
    } else {
        double seconds = elapsed * 0.001;
        send_text(" Generate time: %.3lf second(s)\n", seconds);
        send_text(" %4.3lf knps\n\n", total / seconds * 0.001);
    }
}

int perft_depth_limit(PlyState* state) {
    // The records after `state` up to the ring's last one, and the history
    // entries above the current position.
    int index = (int)(state - ply_ring);
    // The ring's last record links back to the first, so a deeper walk would overwrite records
    // still in use.
    int by_ring = MAX_PLY - 1 - index;
    int by_history = GAME_HISTORY_SIZE - 1 - search_info->history_index;
    return by_ring < by_history ? by_ring : by_history;
}
