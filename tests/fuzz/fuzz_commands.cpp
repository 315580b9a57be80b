// Fuzzes the command loop: the input is whatever a GUI, a match runner or a
// person at a terminal might type, read line by line by poll_commands from an
// in-memory standard input, exactly as main serves it after the handshake.
#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "board/board.h"
#include "platform/platform.h"
#include "search/search.h"
#include "uci/uci.h"

// Input always waits, as from a file or a GUI that writes faster than the
// engine reads, but it comes in pieces of 1 to 13 bytes, so lines are often
// whole only after several reads. A search polls once it has passed POLL_NODES
// nodes, so the lines after a "go" are served during that search. At the end
// of input an infinite search is stopped and a timed one runs on to its clock,
// which then leaps ahead so that it ends soon. Every case thus ends.
static const char* input_text;
static size_t input_size, input_at, input_pieces;
static int fake_ms, fake_step;

void prepare_standard_streams() {}

int stdin_read(char* buffer, int room, int) {
    if (input_at == input_size) {
        fake_step = 1000000;
        return -1;
    }
    size_t n = 1 + input_pieces++ % 13;
    if (n > input_size - input_at) n = input_size - input_at;
    if (n > (size_t)room) n = (size_t)room;
    memcpy(buffer, input_text + input_at, n);
    input_at += n;
    return (int)n;
}

// Time advances by a fixed step per reading, so the time checks fire after a
// fixed amount of work and a case behaves the same on every run and on a
// loaded machine. The step is 1 ms for inputs of even length: a search then
// runs to its first poll and serves the lines after "go" while it searches.
// It is 1 s for odd lengths: most searches end after depth 3 and the fuzzer
// stays quick.
static int fake_clock() { return fake_ms += fake_step; }

static const int HASH_CAP_MB = 4;
static const int PERFT_CAP = 2;

// The cheap stand-in for a line whose cost grows with its numbers (perft and
// bench depth, hash size), or null when the line is served as it is. The
// tests follow the command loop's order of command words.
static const char* cheap_form(const char* line, char* buffer, size_t size) {
    const char* args;
    if (find_after(line, "quit") || find_after(line, "isready")) return nullptr;
    if ((args = find_after(line, "position ")) &&
        (find_after(args, "fen ") || find_after(args, "startpos")))
        return nullptr;
    if (find_after(line, "go")) return nullptr;
    if ((args = find_after(line, "setoption name "))) {
        const char* hash = find_after(args, "Hash ");
        const char* value = hash ? find_after(hash, "value ") : nullptr;
        int megabytes = value ? parse_int(value) : 0;
        if (megabytes > HASH_CAP_MB && megabytes <= 512) {
            snprintf(buffer, size, "setoption name Hash value %d", 1 + megabytes % HASH_CAP_MB);
            return buffer;
        }
        return nullptr;
    }
    if (find_after(line, "bench")) return "perft 2";
    if ((args = find_after(line, "perft"))) {
        const char* blank = strchr(args, ' ');
        int depth = blank ? parse_int(blank + 1) : 0;
        // Deeper than the ring allows is refused, cheaply: keep those.
        if (depth > PERFT_CAP && depth < MAX_PLY) return "perft 2";
    }
    return nullptr;
}

// Cuts the input into lines as the command loop does and replaces the costly
// ones; every other byte goes through unchanged. The inputs are shorter than
// the longest line the engine takes.
static std::string cheap_input(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve(size + 64);
    std::string line;
    char buffer[64];
    size_t pos = 0;
    while (pos < size) {
        size_t start = pos, n = 0;
        while (pos < size) {
            n++;
            if (data[pos++] == '\n') break;
        }
        // The engine sees the text up to the first NUL or the line end.
        size_t len = 0;
        while (len < n && data[start + len] != 0 && data[start + len] != '\n') len++;
        if (len > 0 && len == n - (data[start + n - 1] == '\n') && data[start + len - 1] == '\r')
            len--;
        line.assign((const char*)data + start, len);
        const char* replacement = cheap_form(line.c_str(), buffer, sizeof buffer);
        if (replacement) {
            out += replacement;
            out += '\n';  // keeps the cut where it was
        } else {
            out.append((const char*)data + start, n);
        }
    }
    return out;
}

static char work_dir[64], report_path[96], magics_path[96];

static void fail(const char* what) {
    fprintf(stderr, "fuzz_commands: %s\n", what);
    abort();
}

// Between commands the board globals, the game record and the history must
// agree with each other: a command, or one served inside a search, that
// leaves them torn is a fault even when nothing crashes.
static void check_game() {
    U64 seen = 0, by_colour[2] = {0, 0};
    int sums[2] = {0, 0};
    for (int code = 0; code < 12; code++) {
        U64 b = bitboards[code];
        if (b & seen) fail("two pieces on one square");
        seen |= b;
        by_colour[code & 1] |= b;
        for (; b; b &= b - 1) {
            if (mailbox[lowest_bit_index(b)] != code)
                fail("the mailbox disagrees with the bitboards");
            if (code < 10) sums[code & 1] += piece_values[code];
        }
    }
    if (by_colour[0] != occupancy[0] || by_colour[1] != occupancy[1])
        fail("occupancy disagrees with the pieces");
    if (sums[0] != material[0] || sums[1] != material[1])
        fail("material disagrees with the pieces");
    if (popcount(bitboards[10]) != 1 || popcount(bitboards[11]) != 1)
        fail("a side without exactly one king");
    if (side_to_move != WHITE && side_to_move != BLACK) fail("no side to move");
    PlyState* game = ply_ring;
    if (game->castling_rights & ~15) fail("castling rights out of range");
    if (game->ep_square != NO_SQUARE && (game->ep_square >> 3) != (side_to_move == WHITE ? 5 : 2))
        fail("an en-passant square off its rank");
    U64 board_key = game->board_key;
    if (compute_key(game) != game->key || game->board_key != board_key)
        fail("the position's key is stale");
    int h = search_info->history_index;
    if (h < 0 || h >= GAME_HISTORY_SIZE) fail("history index out of range");
    if (game_history[h].key != game->key) fail("the history does not end with the position");
}

// Start-up's state, before every case, so that a case does not depend on the
// ones before it.
static void reset_engine() {
    if (report_file) fclose(report_file);
    report_file = fopen(report_path, "wb");
    fake_ms = 0;
    go_enabled = 1;
    hash_generation = 0;
    if (!hash_table || hash_table->count != 32768) hash_resize(1);
    memset(ply_ring, 0, MAX_PLY * sizeof(PlyState));
    init_ply_ring();
    memset(search_info, 0, sizeof(SearchInfo));
    reset_search();
    memset(history_scores, 0, sizeof(history_scores));
    read_fen(START_FEN, ply_ring);
}

static void remove_work_dir() {
    unlink(report_path);
    unlink(magics_path);
    rmdir(work_dir);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Start-up makes "report.txt" and "magics.txt" in a folder of this
    // process's own; the fuzzer's own paths stay relative to where it started.
    strcpy(work_dir, "/tmp/vok-fuzz-commands-XXXXXX");
    int home = open(".", O_RDONLY | O_DIRECTORY);
    if (home < 0 || !mkdtemp(work_dir) || chdir(work_dir) != 0) {
        perror("fuzz_commands: work folder");
        abort();
    }
    snprintf(report_path, sizeof report_path, "%s/report.txt", work_dir);
    snprintf(magics_path, sizeof magics_path, "%s/magics.txt", work_dir);
    atexit(remove_work_dir);
    // The engine's answers are not checked, only its behaviour; set
    // VOK_FUZZ_STDOUT to see them when replaying a case.
    if (!getenv("VOK_FUZZ_STDOUT") && !freopen("/dev/null", "w", stdout)) abort();
    clock_override = fake_clock;
    start_engine();
    if (fchdir(home) != 0) abort();
    close(home);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = cheap_input(data, size);
    reset_engine();
    fake_step = size % 2 ? 1000 : 1;
    input_text = text.data();
    input_size = text.size();
    input_at = input_pieces = 0;
    input_restart();
    while (!poll_commands(ply_ring)) check_game();
    check_game();
    return 0;
}
