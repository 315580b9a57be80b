// FEN: reading a position into the board globals, checking a text first, and writing one.
#include <cstdlib>
#include <cstring>
#include "board/board.h"

extern const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A full-move number is the game's history index, so it must leave room for a
// long move list and a full-depth search below the end of the history.
static const int MAX_FULLMOVE = 5300;
// Counters are saturated well below the int range; no game gets near it.
static const int MAX_COUNTER = 1000000000;

// The fields of a FEN text, read without touching the engine's state.
struct FenFields {
    U64 pieces[PIECE_CODES];
    int side;
    int castling;
    int ep;
    int halfmove;
    int fullmove;
    int long_rank;    // a rank described more than 8 squares
    int extra_ranks;  // squares described below rank 1
    int others[2];    // pieces other than kings placed, by colour
    int dropped[2];   // pieces other than kings beyond the 15th, by colour
};

static int is_blank(char c) { return c == ' '; }

static int read_counter(const char* p) {
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        if (value > MAX_COUNTER) value = MAX_COUNTER;
    }
    return (int)value;
}

// Reads the six fields; a text that ends early leaves the rest at their
// defaults. Placement squares outside the board are never set.
static void parse_fen(const char* fen, FenFields* f) {
    memset(f, 0, sizeof(*f));
    f->side = WHITE;
    const char* p = fen;

    int rank = 7, file = 0;
    for (; *p && !is_blank(*p); p++) {
        char c = *p;
        const char* letter = strchr(piece_letters, c);
        if (c != 0 && letter) {
            int code = (int)(letter - piece_letters);
            if (rank < 0) f->extra_ranks = 1;
            if (rank >= 0 && file < 8) {
                // Past 15 other pieces a side, more are counted, not placed: the
                // move lists are sized for that many.
                if (piece_type(code) == KING) {
                    f->pieces[code] |= square_bit(rank * 8 + file);
                } else if (f->others[piece_colour(code)] < 15) {
                    f->others[piece_colour(code)]++;
                    f->pieces[code] |= square_bit(rank * 8 + file);
                } else {
                    f->dropped[piece_colour(code)]++;
                }
            }
            file++;
        } else if (c >= '1' && c <= '8') {
            if (rank < 0) f->extra_ranks = 1;
            file += c - '0';
        } else if (c == '/') {
            rank--;
            file = 0;
            continue;
        } else {
            continue;
        }
        if (file > 8) f->long_rank = 1;
    }
    if (!*p) return;
    p++;  // the blank after the placement

    if (!*p) return;
    if (*p == 'b') f->side = BLACK;
    if (!p[1] || !p[2]) return;
    p += 2;  // the side letter and the blank after it

    if (*p != '-') {
        for (const char* q = p; *q && !is_blank(*q) && *q != '-'; q++) {
            if (*q == 'K') f->castling |= CASTLE_WK;
            else if (*q == 'Q') f->castling |= CASTLE_WQ;
            else if (*q == 'k') f->castling |= CASTLE_BK;
            else if (*q == 'q') f->castling |= CASTLE_BQ;
        }
    }
    while (*p && !is_blank(*p)) p++;
    if (!*p) return;
    p++;

    if (p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8') {
        f->ep = square_named(p);
    }
    while (*p && !is_blank(*p)) p++;
    if (!*p) return;
    p++;

    f->halfmove = read_counter(p);
    while (*p && !is_blank(*p)) p++;
    if (!*p) return;
    p++;
    f->fullmove = read_counter(p);
}

static U64 colour_pieces(const FenFields* f, int colour) {
    U64 b = 0;
    for (int type = PAWN; type <= KING; type++) b |= f->pieces[piece_code(type, colour)];
    return b;
}

// Whether `attacker` attacks `square` on the parsed board.
static int fen_attacks(const FenFields* f, int attacker, int square) {
    U64 occ = colour_pieces(f, WHITE) | colour_pieces(f, BLACK);
    const U64* pc = f->pieces;
    if (pawn_attacks[attacker ^ 1][square] & pc[piece_code(PAWN, attacker)]) return 1;
    if (knight_attacks[square] & pc[piece_code(KNIGHT, attacker)]) return 1;
    if (king_attacks[square] & pc[piece_code(KING, attacker)]) return 1;
    if (bishop_attacks(square, occ) &
        (pc[piece_code(BISHOP, attacker)] | pc[piece_code(QUEEN, attacker)]))
        return 1;
    if (rook_attacks(square, occ) &
        (pc[piece_code(ROOK, attacker)] | pc[piece_code(QUEEN, attacker)]))
        return 1;
    return 0;
}

const char* fen_error(const char* fen) {
    FenFields f;
    parse_fen(fen, &f);
    if (f.extra_ranks) return "FEN refused: the placement describes more than 64 squares";
    if (f.long_rank) return "FEN refused: a rank describes more than 8 squares";
    for (int colour = BLACK; colour <= WHITE; colour++) {
        if (popcount(f.pieces[piece_code(KING, colour)]) != 1)
            return "FEN refused: each side needs exactly one king";
        if (popcount(colour_pieces(&f, colour)) + f.dropped[colour] > 16)
            return "FEN refused: a side has more than 16 pieces";
        if (popcount(f.pieces[piece_code(PAWN, colour)]) > 8)
            return "FEN refused: a side has more than 8 pawns";
    }
    if ((f.pieces[BLACK_PAWN] | f.pieces[WHITE_PAWN]) & (RANK_1 | RANK_8))
        return "FEN refused: a pawn stands on the first or last rank";
    int waiting = f.side ^ 1;
    if (fen_attacks(&f, f.side, lowest_bit_index(f.pieces[piece_code(KING, waiting)]))) {
        return "FEN refused: the side not to move is in check";
    }
    return nullptr;
}

// Rights whose king and rook are not on their home squares cannot be used.
static int usable_castling(const FenFields* f) {
    int rights = f->castling;
    const U64* pc = f->pieces;
    if (!(pc[WHITE_KING] & square_bit(E1)) || !(pc[WHITE_ROOK] & square_bit(H1)))
        rights &= ~CASTLE_WK;
    if (!(pc[WHITE_KING] & square_bit(E1)) || !(pc[WHITE_ROOK] & square_bit(A1)))
        rights &= ~CASTLE_WQ;
    if (!(pc[BLACK_KING] & square_bit(E8)) || !(pc[BLACK_ROOK] & square_bit(H8)))
        rights &= ~CASTLE_BK;
    if (!(pc[BLACK_KING] & square_bit(E8)) || !(pc[BLACK_ROOK] & square_bit(A8)))
        rights &= ~CASTLE_BQ;
    return rights;
}

// An en-passant square stands only where the last move can have been a double step.
static int usable_ep(const FenFields* f) {
    int ep = f->ep;
    if (ep == NO_SQUARE) return NO_SQUARE;
    U64 occ = colour_pieces(f, WHITE) | colour_pieces(f, BLACK);
    int pawn_square, behind;
    int enemy_pawn;
    if (f->side == WHITE) {
        if ((ep >> 3) != 5) return NO_SQUARE;
        pawn_square = ep - 8;
        behind = ep + 8;
        enemy_pawn = BLACK_PAWN;
    } else {
        if ((ep >> 3) != 2) return NO_SQUARE;
        pawn_square = ep + 8;
        behind = ep - 8;
        enemy_pawn = WHITE_PAWN;
    }
    if (!(f->pieces[enemy_pawn] & square_bit(pawn_square))) return NO_SQUARE;
    if (occ & (square_bit(ep) | square_bit(behind))) return NO_SQUARE;
    return ep;
}

void read_fen(const char* fen, PlyState* state) {
    FenFields f;
    parse_fen(fen, &f);

    clear_game_history();
    material[BLACK] = material[WHITE] = 0;
    for (int code = 0; code < PIECE_CODES; code++) {
        bitboards[code] = f.pieces[code];
        for (U64 b = f.pieces[code]; b;) {
            mailbox[pop_lowest(b)] = code;
            if (piece_type(code) != KING) material[piece_colour(code)] += piece_values[code];
        }
    }
    occupancy[BLACK] = colour_pieces(&f, BLACK);
    occupancy[WHITE] = colour_pieces(&f, WHITE);
    side_to_move = f.side;

    state->checkers = 0;
    state->checker_square = 0;
    state->castling_rights = usable_castling(&f);
    state->ep_square = usable_ep(&f);
    state->captured = NO_PIECE;
    state->move_count = 0;

    int fullmove = f.fullmove > MAX_FULLMOVE ? MAX_FULLMOVE : f.fullmove;
    search_info->halfmove_clock = f.halfmove;
    search_info->history_index = fullmove;
    search_info->irreversible = fullmove;

    state->key = compute_key(state);
    game_history[fullmove].key = state->key;
    game_history[fullmove].irreversible = fullmove;
}

char* write_fen(PlyState* state) {
    char* text = (char*)calloc(512, 1);
    if (!text) return nullptr;
    char* p = text;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            int code = piece_at(rank * 8 + file);
            if (code == PIECE_CODES) {
                empty++;
                continue;
            }
            if (empty) *p++ = (char)('0' + empty);
            empty = 0;
            *p++ = piece_letters[code];
        }
        if (empty) *p++ = (char)('0' + empty);
        if (rank) *p++ = '/';
    }
    *p++ = ' ';
    *p++ = side_to_move == BLACK ? 'b' : 'w';
    *p++ = ' ';
    int rights = state->castling_rights;
    if (rights & CASTLE_WK) *p++ = 'K';
    if (rights & CASTLE_WQ) *p++ = 'Q';
    if (rights & CASTLE_BK) *p++ = 'k';
    if (rights & CASTLE_BQ) *p++ = 'q';
    if (!(rights & CASTLE_ALL)) *p++ = '-';
    *p++ = ' ';
    if (state->ep_square) {
        *p++ = file_letter(state->ep_square);
        *p++ = rank_digit(state->ep_square);
    } else {
        *p++ = '-';
    }
    int index = search_info->history_index;
    snprintf(p, 512 - (p - text), " %i %i ", search_info->halfmove_clock,
             index >= 0 && index <= 500 ? index : 0);
    return text;
}
