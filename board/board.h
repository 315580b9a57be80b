// Board state, records, attack tables and the move machinery shared by the whole engine.
#pragma once
#include <cassert>
#include <cstdio>

typedef unsigned long long U64;
// A move word: bits 0-1 the promotion piece (0 knight .. 3 queen), bits 2-7 the
// MOVE_* flags, bits 8-15 the to square, bits 16-23 the from square, bits 24-31
// the moving piece's code; 0 is no move.
typedef unsigned int Move;

enum { BLACK = 0, WHITE = 1 };
enum { PAWN = 0, KNIGHT = 1, BISHOP = 2, ROOK = 3, QUEEN = 4, KING = 5 };

// Piece codes, in the order of piece_letters: twice the type plus the colour.
constexpr int piece_code(int type, int colour) { return 2 * type + colour; }
constexpr int piece_type(int code) { return code >> 1; }
constexpr int piece_colour(int code) { return code & 1; }
// clang-format off
enum {
    BLACK_PAWN = 0, WHITE_PAWN, BLACK_KNIGHT, WHITE_KNIGHT, BLACK_BISHOP, WHITE_BISHOP,
    BLACK_ROOK, WHITE_ROOK, BLACK_QUEEN, WHITE_QUEEN, BLACK_KING, WHITE_KING,
    PIECE_CODES  // the number of codes; piece_at answers it for an empty square
};
// clang-format on
const int NO_PIECE = 255;  // an empty square of the mailbox, or nothing captured
const int NO_SQUARE = 0;
const int CASTLE_WK = 1, CASTLE_WQ = 2, CASTLE_BK = 4, CASTLE_BQ = 8, CASTLE_ALL = 15;

// clang-format off
enum {
    A1, B1, C1, D1, E1, F1, G1, H1,  A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,  A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,  A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,  A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on
#if defined(__i386__)
// i386 takes a square's bit from a table: the 64-bit shift by a variable is
// shld, shl and a test there, and choosing the half by hand costs a branch.
struct SquareBits {
    U64 bit[64];
};
constexpr SquareBits make_square_bits() {
    SquareBits t{};
    for (int s = 0; s < 64; s++) t.bit[s] = 1ULL << s;
    return t;
}
inline constexpr SquareBits square_bits = make_square_bits();
#endif
constexpr U64 square_bit(int square) {
#if defined(__i386__)
    return square_bits.bit[square];
#else
    return 1ULL << square;
#endif
}
// Flips the squares of `bits` in `set`. i386 flips each 32-bit half where it
// stands in memory: the 64-bit form loads, flips and stores each half
// through registers it must first free.
#if defined(__GNUC__) && defined(__i386__)
typedef unsigned int __attribute__((may_alias)) SetHalf;
#endif
inline void flip_squares(U64& set, U64 bits) {
#if defined(__GNUC__) && defined(__i386__)
    SetHalf* half = (SetHalf*)&set;
    half[0] ^= (unsigned int)bits;
    half[1] ^= (unsigned int)(bits >> 32);
#else
    set ^= bits;
#endif
}
// A square's name, "a1" to "h8": its file letter and rank digit, and back.
inline char file_letter(int square) { return (char)('a' + (square & 7)); }
inline char rank_digit(int square) { return (char)('1' + (square >> 3)); }
inline int square_named(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Files and ranks as square sets.
const U64 FILE_A = 0x0101010101010101ULL, FILE_B = FILE_A << 1, FILE_C = FILE_A << 2,
          FILE_D = FILE_A << 3, FILE_E = FILE_A << 4, FILE_F = FILE_A << 5, FILE_G = FILE_A << 6,
          FILE_H = FILE_A << 7;
const U64 RANK_1 = 0xFFULL, RANK_2 = RANK_1 << 8, RANK_3 = RANK_1 << 16, RANK_4 = RANK_1 << 24,
          RANK_5 = RANK_1 << 32, RANK_6 = RANK_1 << 40, RANK_7 = RANK_1 << 48,
          RANK_8 = RANK_1 << 56;
// Squares a step toward the a-file (h-file) does not take off the board.
const U64 NOT_FILE_A = ~FILE_A, NOT_FILE_H = ~FILE_H;

const int MAX_PLY = 100;
const int MAX_DEPTH = 98;
const int MATE = 32767;
const int MATE_BOUND = 32000;
const int POLL_NODES = 16384;
const int REPORT_NODES = 524288;
const int SEARCH_STOPPED = 0, SEARCH_RUNNING = 1, SEARCH_QUIT = 2;
const int GAME_HISTORY_SIZE = 5900;

// Room per move list. A position the FEN reader accepts has at most 16 pieces
// a side, one of them the king: 15 queens x 27 + 8 king moves + 2 castlings
// + 2 en-passant captures = 417 pseudo-legal moves is an upper bound.
const int MAX_MOVES = 448;

// Move word flags (bits 2-7) and field helpers.
const Move MOVE_CAPTURE = 4, MOVE_CASTLING = 8, MOVE_PROMOTION = 16, MOVE_EN_PASSANT = 32,
           MOVE_DOUBLE_PUSH = 64, MOVE_FLAGS = 252;
const Move MOVE_PROMOTION_PIECE = 3, MOVE_SQUARES = 0xFFFF00;  // bits 0-1; bits 8-23
inline int move_to(Move m) { return (m >> 8) & 0xFF; }
inline int move_from(Move m) { return (m >> 16) & 0xFF; }
inline int move_piece(Move m) { return (m >> 24) & 0xFF; }
// The piece of colour `colour` that a promotion word puts on its target.
inline int promotion_piece(Move m, int colour) {
    return piece_code(KNIGHT + (int)(m & MOVE_PROMOTION_PIECE), colour);
}

struct PlyState {
    PlyState* next;
    int checkers;
    int checker_square;
    int castling_rights;
    int ep_square;
    U64 key;
    U64 board_key;
    int captured;
    U64 evasion_mask;
    // Pieces of the side to move pinned to its king, and the king itself
    // (every square when in check): the moves that make_move must test. The
    // generators set it.
    U64 pinned;
    int move_count;
    Move moves[MAX_MOVES];
};

struct SearchInfo {
    int state;
    int infinite;
    Move iteration_move;
    Move divide_move;
    int iteration_score;
    int printed_score;
    Move best_move;
    int report_clock;
    int start_clock;
    int soft_limit;
    int hard_limit;
    int best_pending;
    U64 root_key;
    long long nodes;
    int depth;
    // The counters a move changes, side by side and in this order, so that
    // perft's last ply writes them as one block (board/makemove.cpp).
    int ply;
    int irreversible;
    int halfmove_clock;
    int history_index;
};

struct HistoryEntry {
    U64 key;
    int irreversible;
};

// A slider's look-up in the dense attack sets (see `init_dense_attacks`).
struct DenseSlider {
    U64 mask;
    const U64* sets;  // the square's first set in `dense_attacks`
    int low_bits;     // mask squares in the low 32 bits, for the i386 form
};

// The arrays that move generation, make/unmake and the keys index at every
// turn sit in one object, each under its own name. A Windows x64 program
// reaches a global only relative to the instruction pointer, so each array
// apart costs an address load, and a register, before it can be indexed; in
// one object a single base serves all of them: code built so takes about 4%
// fewer instructions in perft, 2% in a search. Elsewhere absolute addresses
// reach them as before.
struct BoardTables {
    U64 bitboards[PIECE_CODES];
    U64 occupancy[2];
    int mailbox[64];
    int material[2];
    // Rights a move keeps when it leaves or lands on a square.
    int castling_masks[64];
    U64 zobrist_castling[CASTLE_ALL + 1];
    U64 zobrist_ep[64];
    U64 knight_attacks[64];
    U64 king_attacks[64];
    U64 pawn_attacks[2][64];
    // Every square a rook or a bishop on the square sees on an empty board.
    U64 rook_lines[64];
    U64 bishop_lines[64];
    DenseSlider rook_dense[64];
    DenseSlider bishop_dense[64];
    U64 zobrist_piece[PIECE_CODES][64];
    U64 between[64][64];
};
extern BoardTables board_tables;
inline constexpr U64 (&bitboards)[PIECE_CODES] = board_tables.bitboards;
inline constexpr U64 (&occupancy)[2] = board_tables.occupancy;
inline constexpr int (&mailbox)[64] = board_tables.mailbox;
inline constexpr int (&material)[2] = board_tables.material;
inline constexpr int (&castling_masks)[64] = board_tables.castling_masks;
inline constexpr U64 (&zobrist_castling)[CASTLE_ALL + 1] = board_tables.zobrist_castling;
inline constexpr U64 (&zobrist_ep)[64] = board_tables.zobrist_ep;
inline constexpr U64 (&knight_attacks)[64] = board_tables.knight_attacks;
inline constexpr U64 (&king_attacks)[64] = board_tables.king_attacks;
inline constexpr U64 (&pawn_attacks)[2][64] = board_tables.pawn_attacks;
inline constexpr U64 (&rook_lines)[64] = board_tables.rook_lines;
inline constexpr U64 (&bishop_lines)[64] = board_tables.bishop_lines;
inline constexpr DenseSlider (&rook_dense)[64] = board_tables.rook_dense;
inline constexpr DenseSlider (&bishop_dense)[64] = board_tables.bishop_dense;
inline constexpr U64 (&zobrist_piece)[PIECE_CODES][64] = board_tables.zobrist_piece;
inline constexpr U64 (&between)[64][64] = board_tables.between;

// Board globals.
extern int side_to_move;
extern const char piece_letters[PIECE_CODES + 1];
extern const int piece_values[PIECE_CODES];
// Every square a piece of either side stands on.
inline U64 occupied_squares() { return occupancy[BLACK] | occupancy[WHITE]; }

// Heap records, made before main (uci/globals.cpp).
extern PlyState* ply_ring;
extern SearchInfo* search_info;
extern HistoryEntry* game_history;

// The piece on a square as the bitboards tell it (the mailbox may be stale):
// the first code in piece-code order that holds it, PIECE_CODES for an empty square.
inline int piece_at(int square) {
    const U64 bit = square_bit(square);
    int code = 0;
    while (code < PIECE_CODES && !(bitboards[code] & bit)) code++;
    return code;
}

// Links the ring of per-ply records and resets them, and empties the board.
void init_ply_ring();
// Whether the board globals agree with each other: for assertions, as it walks
// the whole board (see board/records.cpp).
int board_is_consistent();

// Starts loading the memory at `address`, which a look-up reads soon. The
// i386 build also runs on processors without SSE, for which the compiler
// emits no prefetch: there start-up chooses it where the processor has SSE.
#if defined(__GNUC__) && defined(__i386__) && !defined(__SSE__)
#define VOK_PREFETCH_CHOICE 1
#endif
extern int use_prefetch;
// Sets `use_prefetch`: whether prefetch_line issues a prefetch (always so where
// the compiler emits it unasked).
void choose_prefetch();
inline void prefetch_line(const void* address) {
#ifdef VOK_PREFETCH_CHOICE
    if (use_prefetch) __asm__ __volatile__("prefetcht0 (%0)" : : "r"(address));
#else
    __builtin_prefetch(address);
#endif
}

// Attack tables and bit operations.
extern const int debruijn_table[64];
const U64 DEBRUIJN_64 = 0x07EDD5E59A4E28C2ULL;

void init_attack_tables();

inline int lowest_bit_index(U64 b) {
#if defined(__GNUC__) && defined(__i386__)
    // i386 scans 32 bits at a time; the 64-bit builtin would be a library call.
    const unsigned int low = (unsigned int)b;
    return low ? __builtin_ctz(low) : 32 + __builtin_ctz((unsigned int)(b >> 32) | 0x80000000u);
#elif defined(__GNUC__)
    // The processor's bit scan gives what the table gives, 63 for an empty set included.
    return __builtin_ctzll(b | 0x8000000000000000ULL);
#else
    return debruijn_table[((b & (0 - b)) * DEBRUIJN_64) >> 58];
#endif
}
// Takes the lowest square out of a non-empty set and answers it: the step of
// every walk over a set, lowest square first.
inline int pop_lowest(U64& b) {
    assert(b != 0);
#if defined(__GNUC__) && !defined(__i386__)
    // The set is not empty: the scan needs no guard bit.
    const int square = __builtin_ctzll(b);
#else
    const int square = lowest_bit_index(b);
#endif
    b &= b - 1;
    return square;
}
inline int popcount(U64 b) {
#if defined(__i386__)
    // i386 counts the halves with 32-bit words as far as the byte sums, which
    // then fit one word: the 64-bit form takes three multiplications.
    unsigned int low = (unsigned int)b, high = (unsigned int)(b >> 32);
    low -= (low >> 1) & 0x55555555u;
    high -= (high >> 1) & 0x55555555u;
    low = (low & 0x33333333u) + ((low >> 2) & 0x33333333u);
    high = (high & 0x33333333u) + ((high >> 2) & 0x33333333u);
    const unsigned int bytes =
        ((low + (low >> 4)) & 0x0F0F0F0Fu) + ((high + (high >> 4)) & 0x0F0F0F0Fu);
    return (int)((bytes * 0x01010101u) >> 24);
#else
    U64 x = b - ((b >> 1) & 0x5555555555555555ULL);
    x = ((x >> 2) & 0x3333333333333333ULL) + (x & 0x3333333333333333ULL);
    x = ((x >> 4) + x) & 0x0F0F0F0F0F0F0F0FULL;
    return (int)((x * 0x0101010101010101ULL) >> 56);
#endif
}

// Magic bitboards and the "magics.txt" cache.
struct MagicEntry {
    U64 mask;
    U64 magic;
};
const int R_SHIFT = 52, B_SHIFT = 55;
extern MagicEntry r_magic_entries[64];
extern MagicEntry b_magic_entries[64];
extern U64 r_attacks[64][4096];
extern U64 b_attacks[64][512];
extern FILE* magics_file;
extern int magics_read_error;
// Candidates tried per square before the search gives up (tests lower it).
extern int magic_candidate_limit;

void init_magics();
void find_rook_magic(int square);
void find_bishop_magic(int square);
U64 rook_mask(int square);
U64 bishop_mask(int square);
U64 rook_attacks_slow(int square, U64 occ);
U64 bishop_attacks_slow(int square, U64 occ);
U64 index_to_occupancy(int index, int bits, U64 mask);
U64 random_u64();
U64 random_sparse_u64();
U64 read_hex64(FILE* stream);
// Reads every value of the cache from the stream into the four tables, with the
// results of read_hex64 on each in turn.
void load_magic_tables(FILE* stream);

// On processors with a fast PEXT the look-ups go instead to a dense copy of the
// same attack sets: each square's sets in the order of its mask's subsets, at
// the index that PEXT makes of the occupancy under the mask. The rook sets take
// 800 KB there instead of 2 MB, and on i386 two 32-bit PEXTs replace a 64-bit
// product. `init_magics` fills the copy from the loaded tables and chooses.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VOK_PEXT 1
#endif
const int ROOK_DENSE_SETS = 102400, BISHOP_DENSE_SETS = 5248;
extern int use_pext;
extern U64 dense_attacks[ROOK_DENSE_SETS + BISHOP_DENSE_SETS];
// Fills the dense copy from r_attacks and b_attacks and chooses the look-up.
void init_dense_attacks();

#ifdef VOK_PEXT
inline U64 dense_lookup(const DenseSlider& d, U64 occ) {
#if defined(__x86_64__)
    U64 index;
    __asm__("pextq %2, %1, %0" : "=r"(index) : "r"(occ), "r"(d.mask));
    return d.sets[index];
#else
    unsigned int low, high;
    __asm__("pextl %2, %1, %0" : "=r"(low) : "r"((unsigned int)occ), "r"((unsigned int)d.mask));
    __asm__("pextl %2, %1, %0"
            : "=r"(high)
            : "r"((unsigned int)(occ >> 32)), "r"((unsigned int)(d.mask >> 32)));
    return d.sets[low | high << d.low_bits];
#endif
}
#endif

// Always inline, the magic product too: a caller that keeps a call to the
// path PEXT never takes must keep its values in callee-saved registers across
// it, and save them on every entry (eight of them under Windows x64).
#ifdef __GNUC__
#define VOK_SLIDER_INLINE __attribute__((always_inline)) inline
#else
#define VOK_SLIDER_INLINE inline
#endif
VOK_SLIDER_INLINE U64 rook_attacks(int s, U64 occ) {
#ifdef VOK_PEXT
    if (use_pext) return dense_lookup(rook_dense[s], occ);
#endif
    return r_attacks[s][((occ & r_magic_entries[s].mask) * r_magic_entries[s].magic) >> R_SHIFT];
}
VOK_SLIDER_INLINE U64 bishop_attacks(int s, U64 occ) {
#ifdef VOK_PEXT
    if (use_pext) return dense_lookup(bishop_dense[s], occ);
#endif
    return b_attacks[s][((occ & b_magic_entries[s].mask) * b_magic_entries[s].magic) >> B_SHIFT];
}
VOK_SLIDER_INLINE U64 queen_attacks(int s, U64 occ) {
    return rook_attacks(s, occ) | bishop_attacks(s, occ);
}

// Zobrist keys and game history.
extern U64 zobrist_side;

// Draws the keys and empties the game history. The caller empties the
// transposition table, whose entries hold keys of the old draw.
void init_zobrist();
U64 compute_key(PlyState* state);
void clear_game_history();
int is_repetition(PlyState* state);

// FEN. fen_error answers null for a text the engine can play from, else the
// reason it is refused (the command loop prints it and keeps its position).
extern const char START_FEN[];
const char* fen_error(const char* fen);
void read_fen(const char* fen, PlyState* state);
char* write_fen(PlyState* state);

// Printing.
void print_board(PlyState* state);
void print_perft_move(Move move);
// A move as "e2e4" or "e7e8q", in one static buffer that the next call overwrites.
char* move_to_text(Move move);

// Move generation.
void find_checkers(PlyState* state);
int generate_moves(PlyState* state);
int generate_captures(PlyState* state);
// The same lists for a caller that has just counted the checkers of this very
// position with find_checkers: the count is not made again.
int generate_moves_counted(PlyState* state);
int generate_captures_counted(PlyState* state);
int generate_legal_moves(PlyState* state);
// Sorts moves by their keys, highest first, with keys and moves moving together.
void sort_moves(int* keys, Move* moves, int count);
// The same sort of words that each carry a key (biased to unsigned) over its move.
void sort_words(U64* words, int count);

// Making and unmaking moves.
Move make_move(int index, PlyState* parent, PlyState* child);
void unmake_move(int index, PlyState* parent);
// Makes and takes back each move of the parent's list in turn into the child,
// as make_move and unmake_move would, and answers how many were legal: the
// last ply of perft.
int make_each_move(PlyState* parent, PlyState* child);
void make_null_move(PlyState* parent, PlyState* child);
void unmake_null_move();
int play_move(Move move, int promotion, PlyState* game);

// Perft.
long long perft(int depth, PlyState* state);
void perft_divide(int depth, PlyState* state);
// Deepest perft the records after `state` and the game history can hold.
int perft_depth_limit(PlyState* state);
