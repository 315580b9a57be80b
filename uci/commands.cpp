// Start-up, the UCI handshake and the command loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "board/board.h"
#include "eval/eval.h"
#include "platform/platform.h"
#include "search/search.h"
#include "uci/uci.h"

extern const char ENGINE_NAME[] = "Vok";
extern const char VERSION_TAG[] = VOK_VERSION_TAG;
extern const char AUTHOR[] = "the Vok developers";

FILE* report_file;
int go_enabled = 1;

// The search polls at nearly every node, and asking the system whether input
// waits is a system call (PeekNamedPipe on Windows) that would cost more than
// the node. So a search asks it once per SEARCH_ASK_MS clock milliseconds, and
// at least every SEARCH_ASK_POLLS polls; a line already in the engine's buffer
// is seen at once. Under wine the question is a round trip to the wine server:
// asked every millisecond it took about 3% of a search's time there.
static const int SEARCH_ASK_MS = 4;
static const int SEARCH_ASK_POLLS = 8192;
static int search_asked, search_ask_clock, search_polls;

// The log is optional: when "report.txt" could not be created the engine
// runs without one.
static void log_line(const char* format, const char* line) {
    if (!report_file || !line[0]) return;
    fprintf(report_file, format, line);
    fflush(report_file);
}

static void close_log() {
    if (report_file) fclose(report_file);
    report_file = nullptr;
}

const char* find_after(const char* text, const char* key) {
    if (!text || !text[0] || !key[0]) return nullptr;
    const char* at = strchr(text, key[0]);
    if (!at) return nullptr;
    at++;
    for (const char* k = key + 1; *k; k++, at++) {
        if (*at != *k) return nullptr;  // also when the text ends first
    }
    return at;
}

int parse_int(const char* text) {
    if (!text || text[0] < '0' || text[0] > '9') return 0;
    unsigned int value = 0;  // wraps like the 32-bit int it becomes
    for (; *text >= '0' && *text <= '9'; text++) value = value * 10 + (unsigned int)(*text - '0');
    return (int)value;
}

static void refuse_long_line() {
    send_text("info string Line of more than %i characters ignored\n", INPUT_LINE_LIMIT);
}

void uci_handshake() {
    static char line[INPUT_LINE_LIMIT + 1];
    for (;;) {
        const int length = input_line(line);
        if (length == INPUT_END) {
            // End of input: nothing will ever ask for "uci".
            close_log();
            exit(0);
        }
        if (length == INPUT_TOO_LONG) {
            refuse_long_line();
            continue;
        }
        log_line("[[%s", line);
        if (find_after(line, "quit")) {
            close_log();
            exit(0);
        }
        if (find_after(line, "uci")) {
            send_text("id name %s v%s\n", ENGINE_NAME, VERSION_TAG);
            send_text("id author %s\n", AUTHOR);
            send_text("option name Hash type spin default 1 min 1 max 128\n");
            send_text("uciok\n");
            return;
        }
    }
}

static void serve_go(const char* args, PlyState* state) {
    if (!go_enabled) return;  // a search is already running
    hash_clear();
    reset_search();
    go_enabled = 0;
    search_asked = 0;  // the first poll of a search asks
    search_info->state = SEARCH_RUNNING;
    if (find_after(args, "infinite")) search_info->infinite = 1;
    int white_clock = 100000, black_clock = 100000;
    const char* wtime = find_after(args, "wtime ");
    if (wtime) {
        white_clock = parse_int(wtime);
        const char* btime = find_after(args, "btime ");
        black_clock = btime ? parse_int(btime) : 100000;
    }
    int t = side_to_move == WHITE ? white_clock : black_clock;
    search_info->soft_limit = t / 50;
    search_info->hard_limit = t / 10;
    hold_answer = search_info->infinite;
    held_answer = ANSWER_NONE;
    search_root(MAX_DEPTH, state);
    // "go infinite" answers at "stop" only: a search that has ended by itself
    // waits for it here, serving commands as a running search does.
    while (held_answer != ANSWER_NONE && search_info->state != SEARCH_QUIT) {
        input_wait();
        poll_commands(state);
    }
    hold_answer = 0;
    go_enabled = 1;
    hash_clear();
}

// Answers 1 when the line was a position command (served or dropped).
static int serve_position(const char* args, PlyState* state) {
    const char* fen = find_after(args, "fen ");
    const char* startpos = fen ? nullptr : find_after(args, "startpos");
    if (!fen && !startpos) return 0;
    // The board under a running search belongs to the search.
    if (!go_enabled) return 1;
    if (fen) {
        const char* reason = fen_error(fen);
        if (reason) {
            send_text("info string %s\n", reason);
            return 1;
        }
        read_fen(fen, state);
        const char* moves = find_after(fen, "moves ");
        if (moves) parse_moves(moves, state);
    } else {
        read_fen(START_FEN, state);
        const char* moves = find_after(startpos, " moves ");
        if (moves) parse_moves(moves, state);
    }
    return 1;
}

static void serve_setoption(const char* args) {
    const char* hash = find_after(args, "Hash ");
    if (!hash) return;
    const char* value = find_after(hash, "value ");
    if (!value) return;
    int megabytes = parse_int(value);
    if (megabytes < 1 || megabytes > 512) {
        send_text("info string I can't allocate more than 512Mb memory for hash\n");
    } else if (!hash_resize(megabytes)) {
        send_text(
            "info string Not enough memory for a hash table of %i MB, the old table is kept\n",
            megabytes);
    }
}

static void serve_perft(const char* args, PlyState* state) {
    const char* blank = strchr(args, ' ');
    int depth = blank ? parse_int(blank + 1) : 0;
    if (depth == 0) depth = 1;
    // The count needs free records after this one and room in the game history.
    int limit = perft_depth_limit(state);
    if (depth < 1 || depth > limit) {
        send_text("info string perft depth %i is out of range (1 to %i)\n", depth, limit);
        return;
    }
    perft_divide(depth, state);
}

static void serve_bench(PlyState* state) {
    int limit = perft_depth_limit(state);
    if (limit < 6) {
        send_text("info string bench depth 6 is out of range (1 to %i)\n", limit);
        return;
    }
    for (int depth = 1; depth <= 6; depth++) perft_divide(depth, state);
}

static void serve_stop() {
    if (go_enabled) return;  // no search, so no answer is owed
    search_info->state = SEARCH_STOPPED;
    send_answer(held_answer != ANSWER_NONE ? held_answer : ANSWER_BEST_MOVE);
    held_answer = ANSWER_NONE;
}

static void serve_help() {
    send_text("\n");
    send_text(" setoption name [NAME] value [VALUE]             - set option state (UCI)\n");
    send_text(" position (fen [FEN] (moves [MOVES])) (startpos) - set new position (UCI)\n");
    send_text(" go (wtime [TIME]) (btime [TIME])                - start to analyse (UCI)\n");
    send_text(" isready                                         - don't sleep!     (UCI)\n");
    send_text(" quit                                            - exit             (UCI)\n\n");
    send_text(" perft ([DEPTH])                                 - performance test \n");
    send_text(" bench                                           - benchmark based on perft\n");
    send_text(" print                                           - print out position\n");
    send_text(" score                                           - position score\n");
    send_text(" .                                               - print out fen\n\n");
}

static void serve_fen(PlyState* state) {
    send_text("%s to move\n", side_to_move == WHITE ? "White" : "Black");
    char* fen = write_fen(state);
    send_text("fen: %s\n", fen ? fen : "");
    free(fen);
}

static int input_waiting() {
    if (go_enabled) return input_available();
    if (input_buffered()) return 1;
    // Unsigned, so that a clock that wrapped or went back asks at once.
    const unsigned int since = (unsigned int)latest_clock - (unsigned int)search_ask_clock;
    if (search_asked && since < (unsigned int)SEARCH_ASK_MS && ++search_polls < SEARCH_ASK_POLLS)
        return 0;
    search_asked = 1;
    search_ask_clock = latest_clock;
    search_polls = 0;
    return input_available();
}

// End of input: a timed search goes on to its clock and answers, an infinite
// one is stopped as "stop" stops it; the program ends once no search runs.
static int serve_end_of_input() {
    if (!go_enabled) {
        if (search_info->infinite) serve_stop();
        return 0;
    }
    close_log();
    search_info->state = SEARCH_QUIT;
    return 1;
}

// The line buffer is large, so it lives in this call only, which runs when a
// line waits, not in every poll of a search.
static int serve_lines(PlyState* state) {
    char line[INPUT_LINE_LIMIT + 1];
    for (;;) {
        const int length = input_line(line);
        if (length == INPUT_END) return serve_end_of_input();
        if (length == INPUT_TOO_LONG) {
            refuse_long_line();
            return 0;
        }
        log_line("[[%s\n", line);

        const char* args;
        if (find_after(line, "quit")) {
            close_log();
            search_info->state = SEARCH_QUIT;
            return 1;
        }
        if (find_after(line, "isready")) {
            send_text("readyok\n");
            return 0;
        }
        if ((args = find_after(line, "position ")) && serve_position(args, state)) return 0;
        if ((args = find_after(line, "go"))) {
            serve_go(args, state);
            // "quit" may have come during the search.
            return search_info->state == SEARCH_QUIT;
        }
        if ((args = find_after(line, "setoption name "))) {
            serve_setoption(args);
            return 0;
        }
        if (find_after(line, "bench")) {
            serve_bench(state);
            return 0;
        }
        if ((args = find_after(line, "perft"))) {
            serve_perft(args, state);
            return 0;
        }
        if (find_after(line, "print")) {
            print_board(state);
            return 0;
        }
        if (find_after(line, "score")) {
            print_board(state);
            send_text(" Score: %i\n\n", evaluate(state));
            return 0;
        }
        if (find_after(line, "stop")) {
            serve_stop();
            return 0;
        }
        if (find_after(line, "help")) {
            serve_help();
            return 0;
        }
        if (find_after(line, ".")) {
            serve_fen(state);
            return 0;
        }
        // No command word: take the next waiting line.
        if (!input_waiting()) return 0;
    }
}

int poll_commands(PlyState* state) {
    if (search_info->state == SEARCH_QUIT) return 1;
    if (!input_waiting()) return 0;
    return serve_lines(state);
}

void init_engine() {
    init_attack_tables();
    init_magics();
    choose_evaluation();
    choose_prefetch();
    init_piece_square_tables();
    init_square_tables();
    init_zobrist();
    hash_clear();  // keys of the old draw would no longer match
    init_ply_ring();
    search_info->irreversible = 0;
    search_info->halfmove_clock = 0;
    search_info->history_index = 0;
    reset_search();
}

void start_engine() {
    prepare_standard_streams();
    srand(1502314);
    hash_generation = 0;
    report_file = open_regular_file("report.txt", 1);
    magics_file = open_regular_file("magics.txt", 0);
    init_engine();
    send_text("%s v%s by %s\n", ENGINE_NAME, VERSION_TAG, AUTHOR);
}
