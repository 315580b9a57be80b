// Start-up, the command loop and the protocol's move text.
#pragma once
#include <cstdio>
#include "board/board.h"
#include "platform/output.h"
#include "search/search.h"

extern const char ENGINE_NAME[];
extern const char VERSION_TAG[];
extern const char AUTHOR[];

extern FILE* report_file;
extern int go_enabled;

void uci_handshake();
const char* find_after(const char* text, const char* key);
int parse_int(const char* text);

// Standard input, line by line (uci/input.cpp). A line holds the longest game
// the history can take, every move of it, as "position fen FEN moves ...".
const int INPUT_LINE_LIMIT = 128 + 6 * GAME_HISTORY_SIZE;
const int INPUT_END = -1, INPUT_TOO_LONG = -2;
// Reads what waits without waiting; nonzero when a line or the end can be served.
int input_available();
// The same without reading: nonzero when a line or the end already waits.
int input_buffered();
// Waits until a line or the end can be served.
void input_wait();
// The next line, without its line end (LF, or CR LF), into `line` (room for
// INPUT_LINE_LIMIT characters and the terminator): its length, INPUT_END, or
// INPUT_TOO_LONG for a line beyond the limit, which is dropped up to its
// newline. Waits when nothing can be served yet.
int input_line(char* line);
// Forgets what was read and the end of input (tests feed several inputs).
void input_restart();

void parse_moves(const char* text, PlyState* game);

// Start-up in main's order, up to the banner.
void start_engine();
// The start-up steps after the seed and the files: the tables, the choice of
// evaluation, the keys, the linked ply ring and an empty board, the game
// counters and the search record. The random generator must be seeded and
// `magics_file` opened (or null) first.
void init_engine();
