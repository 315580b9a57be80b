// The root search: iterative deepening over the legal moves, with the easy-move stop.
#include <cstring>
#include "platform/output.h"
#include "platform/platform.h"
#include "search/search.h"

// Deepens one ply at a time, giving each root move an alpha-beta search and writing every new lead
// to the shared search record and the principal-variation table at once, so that a search cut off
// midway still has an answer. A finished iteration reorders the root list for the next one and may
// end the search or raise its soft limit. When the state stops running inside an iteration, the
// loop returns without answering.
const int EASY_MARGIN = 220;
const int EASY_ITERATIONS = 4;
const int SWING_MARGIN = 50;
const int RANKED_LEADS = 12;
const int CURRMOVE_DEPTH = 5;

void search_root(int max_depth, PlyState* root) {
    SearchInfo* si = search_info;
    si->state = SEARCH_RUNNING;
    si->best_move = 0;
    memset(history_scores, 0, sizeof(history_scores));
    const int now = clock_ms();
    si->start_clock = now;
    si->report_clock = now;
    compute_key(root);
    // Results stored by earlier searches now carry another tag, so they no longer narrow a window
    // or supply a hash move.
    hash_generation++;
    si->ply = 0;

    PlyState* child = root->next;
    const int n = generate_legal_moves(root);
    if (n == 1) {
        si->best_move = root->moves[0];
        si->iteration_score = 0;
        si->state = SEARCH_STOPPED;
        finish_search(ANSWER_BEST_MOVE);
        return;
    }
    if (n == 0) {
        si->state = SEARCH_STOPPED;
        finish_search(root->checkers ? ANSWER_MATED : ANSWER_STALEMATE);
        return;
    }
    order_moves(root);
    // What a search cut off before its first lead answers (the hard limit, "stop").
    si->iteration_move = root->moves[0];

    int keys[MAX_MOVES];
    int leads[MAX_MOVES];  // places that took the lead this iteration, in order
    int easy_count = 0, change_count = 0;
    Move previous_best = 0;
    int previous_score = -MATE;

    int d = 1;
    while (d <= max_depth) {
        si->nodes++;
        si->depth = d;
        si->best_pending = 0;
        for (int i = 0; i < n; i++) keys[i] = 0;
        int alpha = -MATE, best = -MATE, runner_up = -MATE;
        int lead_count = 0;

        for (int i = 0; i < n; i++) {
            // No test for a refused move as in the deeper searches: this list holds legal moves
            // only.
            const Move m = make_move(i, root, child);
            if (d > CURRMOVE_DEPTH) {
                send_text("info currmove %s ", move_to_text(m));
                send_text("currmovenumber %i\n", i + 1);
            }
            const U64 child_key = child->key;
            const int s = -search(-MATE, -alpha, d - 1, child);
            unmake_move(i, root);
            // An aborted search returns 0, which is no score, so it must not reach the comparison
            // below; the move is already taken back.
            if (si->state != SEARCH_RUNNING) return;
            if (s > alpha) {
                // The runner-up is the lead just displaced: leads of 30, then 260 differ by 230
                // and count as easy, while a single lead leaves it at -MATE and resets the count.
                runner_up = best;
                best = s;
                leads[lead_count++] = i;
                si->iteration_move = m;
                si->iteration_score = s;
                si->root_key = root->key;
                pv_store(root->key, child_key, m);
                si->best_pending = 1;
                check_time();
                if (si->state != SEARCH_RUNNING) return;
                alpha = s;
            }
        }

        // The latest leaders are tried first next time, the most recent first.
        for (int j = 0; j < RANKED_LEADS && j < lead_count; j++)
            keys[leads[lead_count - 1 - j]] = RANKED_LEADS - j;
        si->best_move = si->iteration_move;

        if (alpha > MATE_BOUND || alpha < -MATE_BOUND) {
            finish_search(ANSWER_BEST_MOVE);
            return;
        }

        if (!si->infinite && runner_up != -MATE && best - runner_up > EASY_MARGIN) easy_count++;
        else easy_count = 0;
        if (easy_count > EASY_ITERATIONS) {
            si->state = SEARCH_STOPPED;
            finish_search(ANSWER_BEST_MOVE);
            return;
        }

        // An unsettled best move or score earns more time, up to the hard limit.
        if (d >= 3) {
            if (si->best_move != previous_best) {
                // Depth 3 always counts as a change, since no earlier best is kept. From the third
                // change on, limits of 1000 and 5000 give 3000; a score swing alone gives 1500.
                change_count++;
                if (change_count > 2) si->soft_limit = (si->soft_limit + si->hard_limit) >> 1;
            }
            if (best - previous_score > SWING_MARGIN || previous_score - best > SWING_MARGIN)
                si->soft_limit = (7 * si->soft_limit + si->hard_limit) >> 3;
        }

        // Leads at places 0, 3 and 7 have keys 10, 11 and 12; the other moves have 0.
        sort_moves(keys, root->moves, n);

        const int finished = d;
        d++;
        if (d > max_depth) break;
        if (d != 2) send_text("info depth %i\n", d);
        if (finished >= 3) previous_best = si->best_move;
        if (finished >= 2) previous_score = best;
    }
    finish_search(ANSWER_BEST_MOVE);
}
