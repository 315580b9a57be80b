// The time check during a search, and the search's "info", "pv" and "bestmove" lines.
#include "platform/output.h"
#include "platform/platform.h"
#include "search/search.h"

static void send_score_text(int score) {
    if (score > MATE_BOUND) send_text("score mate %i ", (MATE - score + 1) / 2);
    else if (score < -MATE_BOUND) send_text("score mate %i ", -((MATE + score + 1) / 2));
    else send_text("score cp %i ", score);
}

void print_info_score(int score) {
    send_text("info depth %i ", search_info->depth);
    send_score_text(score);
}

void print_best_move_lines() {
    // Cut off inside the first iteration, the search answers with that
    // iteration's leader, or the first root move (the root search keeps it there).
    const Move answer =
        search_info->best_move ? search_info->best_move : search_info->iteration_move;
    print_info_score(search_info->iteration_score);
    send_text("pv %s\n", move_to_text(answer));
    send_text("bestmove %s \n", move_to_text(answer));
}

int hold_answer, held_answer;

void send_answer(int answer) {
    if (answer == ANSWER_BEST_MOVE) {
        print_best_move_lines();
        return;
    }
    // Nothing to play; still answer, so that the interface is not left waiting.
    send_text(answer == ANSWER_MATED ? "info depth 0 score mate 0\n" : "info depth 0 score cp 0\n");
    send_text("bestmove (none)\n");
}

void finish_search(int answer) {
    if (hold_answer) held_answer = answer;
    else send_answer(answer);
}

// Clock differences wrap like 32-bit readings do.
static inline int elapsed(int now, int since) {
    return (int)((unsigned int)now - (unsigned int)since);
}

int latest_clock;

static void time_out() {
    print_best_move_lines();
    search_info->state = SEARCH_STOPPED;
}

void check_hard_limit() {
    SearchInfo* si = search_info;
    if (si->state != SEARCH_RUNNING) return;
    const int now = clock_ms();
    latest_clock = now;
    if (!si->infinite && elapsed(now, si->start_clock) > si->hard_limit) time_out();
}

void check_time() {
    SearchInfo* si = search_info;
    if (si->state != SEARCH_RUNNING) return;
    const int now = clock_ms();
    latest_clock = now;

    // The soft limit waits for iteration 3; the hard limit holds at every depth.
    if (!si->infinite) {
        const int spent = elapsed(now, si->start_clock);
        if ((si->best_move != 0 && si->depth > 2 && spent > si->soft_limit) ||
            spent > si->hard_limit) {
            time_out();
            return;
        }
    }

    if (si->nodes > REPORT_NODES) {
        const int interval = elapsed(now, si->report_clock);
        long long rate = 0;
        // In whole numbers: the x87 unit of the i386 build divides by the
        // inexact 0.001 in extended precision, and 300000 came out 299999.
        if (interval != 0) rate = si->nodes * 1000 / interval;
        send_text("info time %i ", elapsed(now, si->start_clock));
        send_text("nodes %lld ", si->nodes);
        send_text("nps %lld ", rate);
        send_text("cpuload 1000\n");
        si->nodes = 0;
        si->report_clock = now;
    }

    if (si->best_pending && si->iteration_score != si->printed_score && si->depth > 2) {
        si->printed_score = si->iteration_score;
        char pv[1000] = {0};
        pv_to_text(pv);
        print_info_score(si->iteration_score);
        send_text("pv %s\n", pv);
        si->best_pending = 0;
    }
}
