// Helpers for the board tests: move lists as text and a full snapshot of the
// state that making and taking back moves must restore.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "board/board.h"
#include "uci/uci.h"
#include "unit/test_helpers.h"

inline std::string move_text(Move m) { return move_to_text(m); }

// The moves of a list as coordinate text, in list order.
inline std::vector<std::string> list_text(const PlyState* s, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; i++) out.push_back(move_text(s->moves[i]));
    return out;
}

inline std::vector<std::string> split_words(const char* text) {
    std::vector<std::string> out;
    std::string word;
    for (const char* p = text;; p++) {
        if (*p == ' ' || !*p) {
            if (!word.empty()) out.push_back(word);
            word.clear();
            if (!*p) break;
        } else {
            word += *p;
        }
    }
    return out;
}

// Index of the generated move with this text in the record's list, or -1.
inline int find_generated(PlyState* s, const char* text) {
    int n = generate_moves(s);
    for (int i = 0; i < n; i++)
        if (move_text(s->moves[i]) == text) return i;
    return -1;
}

struct BoardSnapshot {
    U64 bitboards[12];
    U64 occupancy[2];
    int mailbox[64];
    int material[2];
    int side;
    int ply, history_index, irreversible, halfmove_clock;
    int rights, ep;
    U64 key, board_key;
    HistoryEntry history[GAME_HISTORY_SIZE];
};

inline void take_snapshot(BoardSnapshot* b, const PlyState* s) {
    memcpy(b->bitboards, bitboards, sizeof b->bitboards);
    memcpy(b->occupancy, occupancy, sizeof b->occupancy);
    for (int sq = 0; sq < 64; sq++) {
        // Only squares that hold a piece carry a meaningful mailbox code.
        b->mailbox[sq] = ((occupancy[0] | occupancy[1]) >> sq) & 1 ? mailbox[sq] : -1;
    }
    memcpy(b->material, material, sizeof b->material);
    b->side = side_to_move;
    b->ply = search_info->ply;
    b->history_index = search_info->history_index;
    b->irreversible = search_info->irreversible;
    b->halfmove_clock = search_info->halfmove_clock;
    b->rights = s->castling_rights;
    b->ep = s->ep_square;
    b->key = s->key;
    b->board_key = s->board_key;
    memcpy(b->history, game_history, sizeof b->history);
}

// Empty text when equal, else the first difference.
inline std::string snapshot_diff(const BoardSnapshot& a, const BoardSnapshot& b) {
    for (int i = 0; i < 12; i++)
        if (a.bitboards[i] != b.bitboards[i]) return "bitboards[" + std::to_string(i) + "]";
    for (int i = 0; i < 2; i++)
        if (a.occupancy[i] != b.occupancy[i]) return "occupancy";
    for (int i = 0; i < 64; i++)
        if (a.mailbox[i] != b.mailbox[i]) return "mailbox[" + std::to_string(i) + "]";
    if (a.material[0] != b.material[0] || a.material[1] != b.material[1]) return "material";
    if (a.side != b.side) return "side_to_move";
    if (a.ply != b.ply) return "ply";
    if (a.history_index != b.history_index) return "history_index";
    if (a.irreversible != b.irreversible) return "irreversible";
    if (a.halfmove_clock != b.halfmove_clock) return "halfmove_clock";
    if (a.rights != b.rights) return "castling_rights";
    if (a.ep != b.ep) return "ep_square";
    if (a.key != b.key || a.board_key != b.board_key) return "keys";
    for (int i = 0; i < GAME_HISTORY_SIZE; i++)
        if (a.history[i].key != b.history[i].key ||
            a.history[i].irreversible != b.history[i].irreversible)
            return "game_history[" + std::to_string(i) + "]";
    return "";
}

// The board diagram that "print" shows.
inline std::string board_text(PlyState* s) {
    return captured_output([&] { print_board(s); });
}
