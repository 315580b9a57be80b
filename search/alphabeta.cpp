// The alpha-beta search below the root and the quiescence search.
#include <cstring>
#include "eval/eval.h"
#include "search/search.h"

const int HISTORY_LIMIT = 59999;
// Below POLL_NODES, and in the quiescence search, the hard limit is looked at
// every CLOCK_SAMPLE_NODES-th count of the node counter: reading the clock costs
// about a tenth of a node.
const int CLOCK_SAMPLE_NODES = 256;  // a power of two

// Nonzero when the node counter is at a sampling mark.
static inline int clock_sample_due(long long nodes) {
    return (nodes & (CLOCK_SAMPLE_NODES - 1)) == 0;
}

static void raise_history(Move m, int depth) {
    int* h = &history_scores[move_from(m)][move_to(m)];
    *h += depth * depth;
    if (*h > HISTORY_LIMIT) {
        int* all = &history_scores[0][0];
        for (int i = 0; i < 64 * 64; i++) all[i] >>= 1;
    }
}

// Only a rook or a queen, or two minor pieces, make a null move worth trying.
static inline int null_move_material(int side) {
    return (bitboards[piece_code(ROOK, side)] | bitboards[piece_code(QUEEN, side)]) != 0 ||
           popcount(bitboards[piece_code(KNIGHT, side)] | bitboards[piece_code(BISHOP, side)]) >= 2;
}

int search(int alpha, int beta, int depth, PlyState* state) {
    SearchInfo* si = search_info;
    si->nodes++;
    if (depth == 0) return qsearch(alpha, beta, state);

    const int entry_alpha = alpha;
    Move hash_move;
    hash_probe_bounds(&alpha, &beta, &hash_move, depth, state);
    if (alpha == beta) return alpha;

    // The ring has MAX_PLY records: going deeper would overwrite the root's.
    if (si->ply >= MAX_PLY - 1) return alpha;

    if (si->nodes > POLL_NODES) {
        check_time();
        // A time-out has printed the best move: read no more input under this search.
        if (si->state != SEARCH_RUNNING) return 0;
        poll_commands(state);
        if (si->state != SEARCH_RUNNING) return 0;
    } else if (clock_sample_due(si->nodes)) {
        // The first POLL_NODES nodes after the start and after each report line
        // would take a slow program past a short hard limit.
        check_hard_limit();
        if (si->state != SEARCH_RUNNING) return 0;
    }

    find_checkers(state);
    const int in_check = state->checkers;
    PlyState* child = state->next;

    if (!in_check && depth >= 2 && beta <= MATE - 1 && null_move_material(side_to_move)) {
        make_null_move(state, child);
        int s = depth <= 3 ? -qsearch(-beta, 1 - beta, child)
                           : -search(-beta, 1 - beta, depth - 3, child);
        unmake_null_move();
        if (si->state != SEARCH_RUNNING) return 0;
        if (s >= beta) {
            hash_store(0, s, BOUND_LOWER, depth, state);
            return s;
        }
    }

    // The checkers counted above still hold: the null move has been taken back.
    const int n = generate_moves_counted(state);
    const int rest_waits = order_first(state);
    if (n == 0) return in_check ? si->ply - MATE : 0;

    int best = -MATE;
    Move best_move = 0;
    int legal = 0;
    // The first move gets the whole window; each later one first a null window
    // (alpha, alpha + 1), searched again in full only when it lands inside.
    int scout_beta = beta;
    for (int i = 0; i < n; i++) {
        if (i == 1 && rest_waits) order_rest(state);
        const Move m = make_move(i, state, child);
        if (!m) continue;
        legal++;
        const U64 child_key = child->key;
        int s = 0;
        if (!is_repetition(child)) {
            s = -search(-scout_beta, -alpha, depth - 1, child);
            if (legal > 1 && s > alpha && s < beta && si->state == SEARCH_RUNNING)
                s = -search(-beta, -alpha, depth - 1, child);
        }
        unmake_move(i, state);
        if (si->state != SEARCH_RUNNING) return 0;
        if (s > best) {
            if (s > alpha) {
                alpha = s;
                if (s >= beta) {
                    hash_store(m, s, BOUND_LOWER, depth, state);
                    if (!(m & MOVE_CAPTURE) && !in_check) raise_history(m, depth);
                    return s;
                }
            }
            pv_store(state->key, child_key, m);
            best = s;
            best_move = m;
        }
        scout_beta = alpha + 1;
    }

    if (legal == 0) return in_check ? si->ply - MATE : 0;
    hash_store(best_move, best, best <= entry_alpha ? BOUND_UPPER : BOUND_EXACT, depth, state);
    return best;
}

int qsearch(int alpha, int beta, PlyState* state) {
    SearchInfo* si = search_info;
    si->nodes++;
    // The move ordering looks this position up after the evaluation.
    hash_prefetch(state->key);
    prefetch_line(eval_cache_slot(state->key));
    if (si->ply >= MAX_PLY - 1) return cached_evaluate(state);

    // A quiescence search can run for millions of nodes: it too keeps the hard
    // limit and, past POLL_NODES, serves input. The report lines stay with the
    // alpha-beta nodes.
    if (clock_sample_due(si->nodes)) {
        check_hard_limit();
        if (si->state != SEARCH_RUNNING) return 0;
        if (si->nodes > POLL_NODES) {
            poll_commands(state);
            if (si->state != SEARCH_RUNNING) return 0;
        }
    }

    find_checkers(state);
    int best, n;
    if (state->checkers) {
        n = generate_moves_counted(state);
        best = -MATE;
    } else {
        const int e = cached_evaluate(state);
        best = e;
        if (e > alpha) {
            if (e >= beta) return e;
            alpha = e;
        }
        n = generate_captures_counted(state);
    }
    const int rest_waits = order_first(state);

    PlyState* child = state->next;
    for (int i = 0; i < n; i++) {
        if (i == 1 && rest_waits) order_rest(state);
        const Move m = make_move(i, state, child);
        if (!m) continue;
        const U64 child_key = child->key;
        const int s = is_repetition(child) ? 0 : -qsearch(-beta, -alpha, child);
        unmake_move(i, state);
        if (si->state != SEARCH_RUNNING) return 0;
        if (s > best) {
            if (s > alpha) {
                if (s >= beta) return s;
                alpha = s;
            }
            pv_store(state->key, child_key, m);
            best = s;
        }
    }
    return best == -MATE ? si->ply - MATE : best;
}
