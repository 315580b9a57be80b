// Development-only weak definitions so that the pieces of the engine link while
// they are written side by side; every real definition overrides its stub.
// Linux builds only; removed once every piece has landed.
#include <cstdio>
#include "board/board.h"
#include "eval/eval.h"
#include "search/search.h"
#include "uci/uci.h"
#include "platform/platform.h"
// Gives the engine's globals and functions weak placeholder definitions, so that a program links
// before the real ones exist. The linker prefers a strong definition and reports no duplicate.
// Functions are matched by mangled name, which includes the parameter types, so a stub whose
// parameters differ from the real function's is not replaced by it. The bodies do nothing or
// return a fixed value, mostly zero or null.
#define W __attribute__((weak))
W U64 bitboards[12]; W U64 occupancy[2]; W int mailbox[64]; W int side_to_move; W int material[2];
// A const at namespace scope has internal linkage by default; `extern` makes it visible to the
// linker, which a weak symbol requires.
W extern const char piece_letters[13] = "pPnNbBrRqQkK";
W extern const int piece_values[12] = {100, 100, 325, 325, 325, 325, 500, 500, 975, 975, 10000, 10000};
// These are pointers without storage and start out null, and the init_ply_ring stub does not set
// them.
W PlyState* ply_ring; W SearchInfo* search_info; W HistoryEntry* game_history;
W void init_ply_ring() {} W void reset_search() {}
W U64 knight_attacks[64]; W U64 king_attacks[64]; W U64 pawn_attacks[2][64]; W U64 between[64][64];
W extern const int debruijn_table[64] = {0};
W void init_attack_tables() {}
W MagicEntry r_magic_entries[64]; W MagicEntry b_magic_entries[64];
W U64 r_attacks[64][4096]; W U64 b_attacks[64][512]; W FILE* magics_file; W int magics_read_error;
W void init_magics() {} W void find_rook_magic(int) {} W void find_bishop_magic(int) {}
W U64 rook_mask(int) { return 0; } W U64 bishop_mask(int) { return 0; }
W U64 rook_attacks_slow(int, U64) { return 0; } W U64 bishop_attacks_slow(int, U64) { return 0; }
W U64 index_to_occupancy(int, int, U64) { return 0; } W U64 random_u64() { return 0; }
W U64 random_sparse_u64() { return 0; } W U64 read_hex64(FILE*) { return 0; }
W U64 zobrist_piece[12][64]; W U64 zobrist_ep[64]; W U64 zobrist_castling[16]; W U64 zobrist_side;
W void init_zobrist() {} W U64 compute_key(PlyState*) { return 0; } W void clear_game_history() {}
W int is_repetition(PlyState*) { return 0; }
W extern const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
W const char* fen_error(const char*) { return nullptr; } W void read_fen(const char*, PlyState*) {}
W char* write_fen(PlyState*) { return nullptr; }
W void print_board(PlyState*) {} W void print_perft_move(Move) {}
// An empty move list makes loops over the moves end at once.
W void find_checkers(PlyState*) {} W int generate_moves(PlyState*) { return 0; }
W int generate_captures(PlyState*) { return 0; } W int generate_legal_moves(PlyState*) { return 0; }
W int castling_masks[64];
// Zero is what callers take for a refused move, so they skip the matching unmake_move.
W Move make_move(int, PlyState*, PlyState*) { return 0; } W void unmake_move(int, PlyState*) {}
W void make_null_move(PlyState*, PlyState*) {} W void unmake_null_move() {}
W int play_move(Move, int, PlyState*) { return 0; }
W long long perft(int, PlyState*) { return 0; } W void perft_divide(int, PlyState*) {}
W int perft_depth_limit(PlyState*) { return 0; }
W int pst[12][64]; W int knight_tropism[64][64]; W int bishop_tropism[64][64];
W int rook_tropism[64][64]; W int queen_tropism[64][64];
W void init_piece_square_tables() {} W void init_square_tables() {} W void build_tropism(int, int) {}
W int evaluate(PlyState*) { return 0; }
W HashTable* hash_table; W int hash_generation;
W void hash_init(HashTable*, int) {} W int hash_resize(int) { return 1; } W void hash_clear() {}
W HashEntry* hash_probe(PlyState*) { return nullptr; }
W void hash_store(Move, int, int, int, PlyState*) {}
// The move is cleared so that the caller never reads an unset value; the two bounds are left as
// they came.
W void hash_probe_bounds(int*, int*, Move* m, int, PlyState*) { *m = 0; }
// Writing the terminator leaves the caller's buffer a valid empty string.
W PvEntry pv_table[PV_TABLE_SIZE]; W void pv_store(U64, U64, Move) {} W void pv_to_text(char* b) { b[0] = 0; }
W U64 attackers_to(U64, int) { return 0; } W int see(Move) { return 0; }
W int history_scores[64][64]; W void order_moves(PlyState*) {}
W void check_time() {} W void print_info_score(int) {}
W int search(int, int, int, PlyState*) { return 0; } W int qsearch(int, int, PlyState*) { return 0; }
W void search_root(int, PlyState*) {}
// The tag must expand to a string literal, since it initialises a char array.
W extern const char ENGINE_NAME[] = "Vok"; W extern const char VERSION_TAG[] = VOK_VERSION_TAG;
W extern const char AUTHOR[] = "the Vok developers";
W FILE* report_file; W int go_enabled = 1;
W void send_text(const char*, ...) {} W void uci_handshake() {} W int poll_commands(PlyState*) { return 1; }
W const char* find_after(const char*, const char*) { return nullptr; } W int parse_int(const char*) { return 0; }
// The buffer is static because its address outlives the call; its six bytes match the real
// function's buffer, which has room for a promotion letter and the terminator.
W char* move_to_text(Move) { static char b[6] = "a1a1"; return b; } W void parse_moves(const char*, PlyState*) {}
W void start_engine() {}
W int input_available() { return 0; } W int stdin_buffered_bytes() { return 0; }
