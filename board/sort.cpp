// The Shell sort of moves by their keys.
#include "board/board.h"

// Descending Shell sort over the gaps 9, 5, 3, 2, 1 of words that each hold a
// key, biased to unsigned, in the high half and its move in the low half.
// Not stable: the order of equal keys is what the passes leave.
//
// A word w ranks above the word x exactly when w's key is greater than x's,
// that is when w > (x with its low half all ones), whatever the moves, so the
// passes make the same steps as on separate keys and moves: one load and one
// store per step instead of two.
void sort_words(U64* words, int count) {
    static const int gaps[5] = {9, 5, 3, 2, 1};
    for (int g : gaps) {
        if (g >= count) continue;
        for (int i = g; i < count; i++) {
            const U64 w = words[i];
            int k = i - g;
#if defined(__i386__)
            // The high halves alone: one 32-bit comparison, no borrow through both.
            while (k >= 0 && (unsigned int)(w >> 32) > (unsigned int)(words[k] >> 32)) {
#else
            while (k >= 0 && w > (words[k] | 0xFFFFFFFFULL)) {
#endif
                words[k + g] = words[k];
                k -= g;
            }
            words[k + g] = w;
        }
    }
}

void sort_moves(int* keys, Move* moves, int count) {
    if (count < 2) return;
    U64 words[MAX_MOVES];
    for (int i = 0; i < count; i++)
        words[i] = (U64)((unsigned int)keys[i] ^ 0x80000000u) << 32 | moves[i];
    sort_words(words, count);
    for (int i = 0; i < count; i++) {
        keys[i] = (int)((unsigned int)(words[i] >> 32) ^ 0x80000000u);
        moves[i] = (Move)words[i];
    }
}
