// Moves and the board as text: the protocol's move text, the perft listing and the diagram.
#include "board/board.h"
#include "platform/output.h"

// Rights of each 4-bit value, highest bit first.
static const char castling_text[CASTLE_ALL + 1][5] = {
    "-", "K", "Q", "QK", "k", "kK", "kQ", "kQK", "q", "qK", "qQ", "qQK", "qk", "qkK", "qkQ", "qkQK",
};

static void print_square_name(int square) {
    send_text("%c%c", file_letter(square), rank_digit(square));
}

void print_board(PlyState* state) {
    // A position set by "position" still holds the check count of the one
    // before its last move; show the check of the position printed.
    find_checkers(state);
    for (int rank = 7; rank >= 0; rank--) {
        send_text("\n");
        for (int file = 0; file < 8; file++) {
            int code = piece_at(rank * 8 + file);
            send_text("%c", code < PIECE_CODES ? piece_letters[code] : '.');
        }
    }
    send_text("\n");
    if (state->checkers) send_text("\ncheck!\n");
    send_text("\ncastling: %s\n", castling_text[state->castling_rights & CASTLE_ALL]);
}

void print_perft_move(Move move) {
    send_text(" %c", piece_letters[move_piece(move) % PIECE_CODES]);
    print_square_name(move_from(move));
    if (move & (MOVE_CAPTURE | MOVE_EN_PASSANT)) {
        send_text("x");
        print_square_name(move_to(move));
        if (move & MOVE_EN_PASSANT) send_text(" ep");
    } else {
        print_square_name(move_to(move));
        send_text(" ");
    }
}

static char move_text_buf[6];

char* move_to_text(Move move) {
    int from = move_from(move), to = move_to(move);
    char* p = move_text_buf;
    *p++ = file_letter(from);
    *p++ = rank_digit(from);
    *p++ = file_letter(to);
    *p++ = rank_digit(to);
    if (move & MOVE_PROMOTION) *p++ = "nbrq"[move & 3];
    *p = 0;
    return move_text_buf;
}
