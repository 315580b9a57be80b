// The Shell sort of moves by their keys.
#include "board/board.h"

// Descending Shell sort over the gaps 9, 5, 3, 2, 1; keys and moves move together.
// Not stable: the order of equal keys is what the passes leave.
void sort_moves(int* keys, Move* moves, int count) {
    static const int gaps[5] = {9, 5, 3, 2, 1};
    for (int g : gaps) {
        if (g >= count) continue;
        for (int i = g; i < count; i++) {
            int v = keys[i];
            Move m = moves[i];
            int k = i - g;
            while (k >= 0 && v > keys[k]) {
                keys[k + g] = keys[k];
                moves[k + g] = moves[k];
                k -= g;
            }
            keys[k + g] = v;
            moves[k + g] = m;
        }
    }
}
