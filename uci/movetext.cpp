// The "moves" list of a "position" line, played on the game position.
#include "board/board.h"
#include "uci/uci.h"

static int is_file(char c) { return c >= 'a' && c <= 'h'; }
static int is_rank(char c) { return c >= '1' && c <= '8'; }

// The move word of a token, or 0 when the token is no move.
static Move parse_token(const char* t) {
    if (!is_file(t[0]) || !is_rank(t[1]) || !is_file(t[2]) || !is_rank(t[3])) return 0;
    int from = square_named(t);
    int to = square_named(t + 2);
    Move word = ((Move)from << 16) | ((Move)to << 8);
    switch (t[4]) {
        case 'n': word |= MOVE_PROMOTION | 0; break;
        case 'b': word |= MOVE_PROMOTION | 1; break;
        case 'r': word |= MOVE_PROMOTION | 2; break;
        case 'q': word |= MOVE_PROMOTION | 3; break;
        default: break;
    }
    return word;
}

void parse_moves(const char* text, PlyState* game) {
    int promotion = 0;
    const char* p = text;
    for (;;) {
        while (*p == ' ') p++;
        if (!*p) return;
        Move word = parse_token(p);
        if (!word) return;
        if (word & MOVE_PROMOTION) promotion = 1;
        if (!play_move(word, promotion, game)) {
            send_text("info string Can't understand move line\n");
            print_board(game);
            send_text("%s\n", p);
            return;
        }
        while (*p && *p != ' ') p++;
    }
}
