// Magic bitboards for rooks and bishops, and the "magics.txt" cache that spares
// later starts the random search.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "board/board.h"
#include "uci/uci.h"

MagicEntry r_magic_entries[64];
MagicEntry b_magic_entries[64];
U64 r_attacks[64][4096];
U64 b_attacks[64][512];
FILE* magics_file;
int magics_read_error;
int magic_candidate_limit = 100000000;

static const char MAGICS_NAME[] = "magics.txt";

// The per-square lists of the search. Static: 96 KB would crowd a 1 MB stack.
static U64 occupancy_list[4096];
static U64 reference_list[4096];
static U64 used[4096];

// The reader's half. A conversion that stores nothing leaves it as it was.
static unsigned int read_half;

U64 random_u64() {
    U64 r1 = (U64)(rand() & 0xFFFF);
    U64 r2 = (U64)(rand() & 0xFFFF);
    U64 r3 = (U64)(rand() & 0xFFFF);
    U64 r4 = (U64)(rand() & 0xFFFF);
    return r1 | (r2 << 16) | (r3 << 32) | (r4 << 48);
}

U64 random_sparse_u64() {
    U64 a = random_u64();
    U64 b = random_u64();
    U64 c = random_u64();
    return a & b & c;
}

U64 rook_mask(int square) {
    int r = square >> 3, f = square & 7;
    U64 mask = 0;
    for (int i = r + 1; i <= 6; i++) mask |= 1ULL << (i * 8 + f);
    for (int i = r - 1; i >= 1; i--) mask |= 1ULL << (i * 8 + f);
    for (int i = f + 1; i <= 6; i++) mask |= 1ULL << (r * 8 + i);
    for (int i = f - 1; i >= 1; i--) mask |= 1ULL << (r * 8 + i);
    return mask;
}

U64 bishop_mask(int square) {
    int r = square >> 3, f = square & 7;
    U64 mask = 0;
    for (int k = 1; r + k <= 6 && f + k <= 6; k++) mask |= 1ULL << ((r + k) * 8 + f + k);
    for (int k = 1; r + k <= 6 && f - k >= 1; k++) mask |= 1ULL << ((r + k) * 8 + f - k);
    for (int k = 1; r - k >= 1 && f + k <= 6; k++) mask |= 1ULL << ((r - k) * 8 + f + k);
    for (int k = 1; r - k >= 1 && f - k >= 1; k++) mask |= 1ULL << ((r - k) * 8 + f - k);
    return mask;
}

// Walks one ray, adding squares up to and including the first occupied one.
static U64 ray(int r, int f, int dr, int df, U64 occ) {
    U64 set = 0;
    for (r += dr, f += df; r >= 0 && r <= 7 && f >= 0 && f <= 7; r += dr, f += df) {
        U64 bit = 1ULL << (r * 8 + f);
        set |= bit;
        if (occ & bit) break;
    }
    return set;
}

U64 rook_attacks_slow(int square, U64 occ) {
    int r = square >> 3, f = square & 7;
    return ray(r, f, 1, 0, occ) | ray(r, f, -1, 0, occ) | ray(r, f, 0, 1, occ) | ray(r, f, 0, -1, occ);
}

U64 bishop_attacks_slow(int square, U64 occ) {
    int r = square >> 3, f = square & 7;
    return ray(r, f, 1, 1, occ) | ray(r, f, 1, -1, occ) | ray(r, f, -1, 1, occ) | ray(r, f, -1, -1, occ);
}

U64 index_to_occupancy(int index, int bits, U64 mask) {
    U64 occ = 0;
    for (int j = 0; j < bits && mask; j++) {
        U64 low = mask & (0 - mask);
        if (index & (1 << j)) occ |= low;
        mask ^= low;
    }
    return occ;
}

static void write_hex64(U64 value) {
    if (magics_file)
        fprintf(magics_file, "%08X%08X", (unsigned int)(value >> 32), (unsigned int)(value & 0xFFFFFFFFULL));
}

// Searches one square's magic and fills its table. With no magic found the
// square falls back to magic 0, which sends every occupancy to index 0, the
// empty-board set: the look-up stays in bounds and [s][0] stays what the
// evaluation tables expect, and the next start's check of the cache rejects it.
static void find_magic(int square, int rook) {
    U64 mask = rook ? rook_mask(square) : bishop_mask(square);
    int n = popcount(mask);
    int subsets = 1 << n;
    int size = rook ? 4096 : 512;
    int shift = rook ? R_SHIFT : B_SHIFT;
    U64* table = rook ? r_attacks[square] : b_attacks[square];
    MagicEntry* entry = rook ? &r_magic_entries[square] : &b_magic_entries[square];

    for (int i = 0; i < subsets; i++) {
        occupancy_list[i] = index_to_occupancy(i, n, mask);
        reference_list[i] = rook ? rook_attacks_slow(square, occupancy_list[i])
                                 : bishop_attacks_slow(square, occupancy_list[i]);
    }

    U64 magic = 0;
    int found = 0;
    for (int tries = 0; tries < magic_candidate_limit; tries++) {
        U64 candidate = random_sparse_u64();
        memset(used, 0, sizeof(U64) * size);
        int i = 0;
        for (; i < subsets; i++) {
            int index = (int)((occupancy_list[i] * candidate) >> shift);
            if (used[index] == 0) used[index] = reference_list[i];
            else if (used[index] != reference_list[i]) break;
        }
        if (i == subsets) {
            magic = candidate;
            found = 1;
            break;
        }
    }

    if (found) {
        send_text(" 0x%08X%08X, \n", (unsigned int)(magic >> 32), (unsigned int)(magic & 0xFFFFFFFFULL));
    } else {
        send_text("Failed!!!\n");
        memset(used, 0, sizeof(U64) * size);
        used[0] = reference_list[0];
    }
    for (int i = 0; i < size; i++) {
        table[i] = used[i];
        write_hex64(used[i]);
    }
    entry->mask = mask;
    entry->magic = magic;
    write_hex64(mask);
    write_hex64(magic);
}

void find_rook_magic(int square) { find_magic(square, 1); }
void find_bishop_magic(int square) { find_magic(square, 0); }

U64 read_hex64(FILE* stream) {
    if (fscanf(stream, "%8x", &read_half) == EOF) {
        magics_read_error = 1;
        return 0xFFFFFFFFFFFFFFFFULL;
    }
    U64 high = read_half;
    if (fscanf(stream, "%8x", &read_half) == EOF) {
        magics_read_error = 1;
        return 0xFFFFFFFFFFFFFFFFULL;
    }
    return (high << 32) + read_half;
}

static void read_tables(FILE* stream) {
    for (int sq = 0; sq < 64; sq++) {
        for (int i = 0; i < 4096; i++) r_attacks[sq][i] = read_hex64(stream);
        r_magic_entries[sq].mask = read_hex64(stream);
        r_magic_entries[sq].magic = read_hex64(stream);
    }
    for (int sq = 0; sq < 64; sq++) {
        for (int i = 0; i < 512; i++) b_attacks[sq][i] = read_hex64(stream);
        b_magic_entries[sq].mask = read_hex64(stream);
        b_magic_entries[sq].magic = read_hex64(stream);
    }
}

// A cache is trusted only when every occupancy of every mask looks up the
// attack set the rays give: a flipped digit, a cut last value or another
// program's file must not reach move generation.
static int square_is_sound(int square, int rook) {
    const MagicEntry* entry = rook ? &r_magic_entries[square] : &b_magic_entries[square];
    U64 mask = rook ? rook_mask(square) : bishop_mask(square);
    if (entry->mask != mask) return 0;
    int n = popcount(mask);
    for (int i = 0; i < (1 << n); i++) {
        U64 occ = index_to_occupancy(i, n, mask);
        if (rook) {
            if (r_attacks[square][(occ * entry->magic) >> R_SHIFT] != rook_attacks_slow(square, occ)) return 0;
        } else {
            if (b_attacks[square][(occ * entry->magic) >> B_SHIFT] != bishop_attacks_slow(square, occ)) return 0;
        }
    }
    return 1;
}

static int tables_are_sound() {
    for (int sq = 0; sq < 64; sq++)
        if (!square_is_sound(sq, 1) || !square_is_sound(sq, 0)) return 0;
    return 1;
}

void init_magics() {
    magics_read_error = 0;
    read_half = 0;
    if (magics_file) {
        read_tables(magics_file);
        if (!magics_read_error && tables_are_sound()) return;
        fclose(magics_file);
        magics_file = nullptr;
    }
    // Without a writable cache the tables are still built; the next start searches again.
    magics_file = fopen(MAGICS_NAME, "wb");
    send_text("const U64 r_magics[64] = {\n");
    for (int sq = 0; sq < 64; sq++) find_rook_magic(sq);
    send_text("};\n\n");
    send_text("const U64 b_magics[64] = {\n");
    for (int sq = 0; sq < 64; sq++) find_bishop_magic(sq);
    send_text("};\n\n");
    if (magics_file) {
        fclose(magics_file);
        magics_file = nullptr;
    }
}
