// Start-up, the command loop and the protocol's move text.
#pragma once
#include <cstdio>
#include "board/board.h"
#include "platform/output.h"

extern const char ENGINE_NAME[];
extern const char VERSION_TAG[];
extern const char AUTHOR[];

extern FILE* report_file;
extern int go_enabled;

void uci_handshake();
int poll_commands(PlyState* state);
const char* find_after(const char* text, const char* key);
int parse_int(const char* text);

char* move_to_text(Move move);
void parse_moves(const char* text, PlyState* game);

// Start-up in main's order, up to the banner.
void start_engine();
// The start-up steps after the seed and the files: the tables, the choice of
// evaluation, the keys, the linked ply ring and an empty board, the game
// counters and the search record. The random generator must be seeded and
// `magics_file` opened (or null) first.
void init_engine();
