// Magic bitboards for rooks and bishops, and the "magics.txt" cache of their tables.
// The cache spares later starts the random search.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "board/board.h"
#include "platform/output.h"
#include "platform/platform.h"
#ifdef VOK_PEXT
#include <cpuid.h>
#endif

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
// A slot of `used` holds a set only when its stamp is the current candidate's:
// a new stamp empties the table without clearing 4096 words per candidate.
static unsigned int used_stamp[4096];
static unsigned int candidate_stamp;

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
    for (int i = r + 1; i <= 6; i++) mask |= square_bit(i * 8 + f);
    for (int i = r - 1; i >= 1; i--) mask |= square_bit(i * 8 + f);
    for (int i = f + 1; i <= 6; i++) mask |= square_bit(r * 8 + i);
    for (int i = f - 1; i >= 1; i--) mask |= square_bit(r * 8 + i);
    return mask;
}

U64 bishop_mask(int square) {
    int r = square >> 3, f = square & 7;
    U64 mask = 0;
    for (int k = 1; r + k <= 6 && f + k <= 6; k++) mask |= square_bit((r + k) * 8 + f + k);
    for (int k = 1; r + k <= 6 && f - k >= 1; k++) mask |= square_bit((r + k) * 8 + f - k);
    for (int k = 1; r - k >= 1 && f + k <= 6; k++) mask |= square_bit((r - k) * 8 + f + k);
    for (int k = 1; r - k >= 1 && f - k >= 1; k++) mask |= square_bit((r - k) * 8 + f - k);
    return mask;
}

// Walks one ray, adding squares up to and including the first occupied one.
static U64 ray(int r, int f, int dr, int df, U64 occ) {
    U64 set = 0;
    for (r += dr, f += df; r >= 0 && r <= 7 && f >= 0 && f <= 7; r += dr, f += df) {
        U64 bit = square_bit(r * 8 + f);
        set |= bit;
        if (occ & bit) break;
    }
    return set;
}

U64 rook_attacks_slow(int square, U64 occ) {
    int r = square >> 3, f = square & 7;
    return ray(r, f, 1, 0, occ) | ray(r, f, -1, 0, occ) | ray(r, f, 0, 1, occ) |
           ray(r, f, 0, -1, occ);
}

U64 bishop_attacks_slow(int square, U64 occ) {
    int r = square >> 3, f = square & 7;
    return ray(r, f, 1, 1, occ) | ray(r, f, 1, -1, occ) | ray(r, f, -1, 1, occ) |
           ray(r, f, -1, -1, occ);
}

U64 index_to_occupancy(int index, int bits, U64 mask) {
    U64 occ = 0;
    for (int j = 0; j < bits && mask; j++) {
        const int square = pop_lowest(mask);
        if (index & (1 << j)) occ |= square_bit(square);
    }
    return occ;
}

// Values go out in blocks: one fprintf("%08X%08X") per value cost a third of
// the whole search. Each value is its 16 upper-case digits, high digit first.
static char write_block[8192];
static int write_fill;

static void flush_block() {
    if (magics_file && write_fill > 0) fwrite(write_block, 1, (size_t)write_fill, magics_file);
    write_fill = 0;
}

static void write_hex64(U64 value) {
    static const char digits[] = "0123456789ABCDEF";
    if (!magics_file) return;
    char* out = write_block + write_fill;
    for (int k = 15; k >= 0; k--, value >>= 4) out[k] = digits[value & 15];
    write_fill += 16;
    if (write_fill == (int)sizeof write_block) flush_block();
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

    // The subsets go in by their number of squares, the sparse ones first: a
    // bad candidate then fails after some 15 subsets rather than 140. Whether
    // a candidate passes does not depend on the order, nor does the table.
    int level_start[14] = {0};
    for (int i = 0; i < subsets; i++) level_start[popcount((U64)i) + 1]++;
    for (int k = 1; k <= n; k++) level_start[k] += level_start[k - 1];
    for (int i = 0; i < subsets; i++) {
        int at = level_start[popcount((U64)i)]++;
        occupancy_list[at] = index_to_occupancy(i, n, mask);
        reference_list[at] = rook ? rook_attacks_slow(square, occupancy_list[at])
                                  : bishop_attacks_slow(square, occupancy_list[at]);
    }

    U64 magic = 0;
    int found = 0;
    for (int tries = 0; tries < magic_candidate_limit; tries++) {
        U64 candidate = random_sparse_u64();
        if (++candidate_stamp == 0) {
            memset(used_stamp, 0, sizeof used_stamp);
            candidate_stamp = 1;
        }
        int i = 0;
        for (; i < subsets; i++) {
            int index = (int)((occupancy_list[i] * candidate) >> shift);
            if (used_stamp[index] != candidate_stamp) {
                used_stamp[index] = candidate_stamp;
                used[index] = reference_list[i];
            } else if (used[index] != reference_list[i]) {
                break;
            }
        }
        if (i == subsets) {
            magic = candidate;
            found = 1;
            break;
        }
    }

    if (found) {
        send_text(" 0x%08X%08X, \n", (unsigned int)(magic >> 32),
                  (unsigned int)(magic & 0xFFFFFFFFULL));
        for (int i = 0; i < size; i++) table[i] = used_stamp[i] == candidate_stamp ? used[i] : 0;
    } else {
        send_text("Failed!!!\n");
        memset(table, 0, sizeof(U64) * size);
        table[0] = rook ? rook_attacks_slow(square, 0) : bishop_attacks_slow(square, 0);
    }
    for (int i = 0; i < size; i++) write_hex64(table[i]);
    entry->mask = mask;
    entry->magic = magic;
    write_hex64(mask);
    write_hex64(magic);
    flush_block();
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

// The common cache, hex digits only as the engine writes it, is read in blocks
// and converted 8 digits at a time. At the first other byte, or when the file
// is short, the fast pass gives up and the whole file is read again by fscanf,
// whose way with blanks, signs, "0x" and cut values defines the format.
static const long FILE_BYTES = (64L * 4098 + 64L * 514) * 16;
static unsigned char read_block[16384];  // a multiple of one value's 16 digits
static long block_left;                  // bytes of the file not yet in a block
static int block_at, block_end;
static unsigned int fast_half;  // the low half of the last value converted

// Converts the 8 hex digits at p, the first the highest; answers 0 when one of
// them is no hex digit. All 8 bytes are tested and converted at once.
static inline int hex8(const unsigned char* p, unsigned int* half) {
    const U64 ones = 0x0101010101010101ULL, high = 0x8080808080808080ULL;
    U64 x = (U64)p[0] | (U64)p[1] << 8 | (U64)p[2] << 16 | (U64)p[3] << 24 | (U64)p[4] << 32 |
            (U64)p[5] << 40 | (U64)p[6] << 48 | (U64)p[7] << 56;
    if (x & high) return 0;
    // With every byte below 0x80, adding 0x80 - c sets a byte's top bit when
    // the byte is at least c, and no carry crosses into the next byte.
    U64 digit = (x + (0x80 - '0') * ones) & ~(x + (0x7F - '9') * ones);
    U64 folded = x | 0x20 * ones;
    U64 letter = (folded + (0x80 - 'a') * ones) & ~(folded + (0x7F - 'f') * ones);
    if (((digit | letter) & high) != high) return 0;
    U64 nibbles = (x & 0x0F * ones) + ((letter & high) >> 7) * 9;
    U64 bytes = ((nibbles << 4) + (nibbles >> 8)) & 0x00FF00FF00FF00FFULL;
    U64 words = ((bytes << 8) + (bytes >> 16)) & 0x0000FFFF0000FFFFULL;
    *half = (unsigned int)((words & 0xFFFF) << 16 | words >> 32);
    return 1;
}

// Converts the next count values of the file into to[]. Answers 0, for fscanf
// to take over, at a byte that is no hex digit or at the end of the file.
static int read_run_fast(FILE* stream, U64* to, int count) {
    while (count > 0) {
        if (block_at == block_end) {
            int want =
                block_left < (long)sizeof read_block ? (int)block_left : (int)sizeof read_block;
            if (want == 0 || fread(read_block, 1, (size_t)want, stream) != (size_t)want) return 0;
            block_left -= want;
            block_at = 0;
            block_end = want;
        }
        int n = (block_end - block_at) / 16;
        if (n > count) n = count;
        const unsigned char* p = read_block + block_at;
        unsigned int high, low = 0;
        for (int i = 0; i < n; i++, p += 16) {
            if (!hex8(p, &high) || !hex8(p + 8, &low)) return 0;
            to[i] = (U64)high << 32 | low;
        }
        fast_half = low;
        block_at += 16 * n;
        to += n;
        count -= n;
    }
    return 1;
}

// Fills the tables as read_tables does, or answers 0 for fscanf to take over.
static int read_tables_fast(FILE* stream) {
    block_left = FILE_BYTES;
    block_at = block_end = 0;
    for (int sq = 0; sq < 64; sq++)
        if (!read_run_fast(stream, r_attacks[sq], 4096) ||
            !read_run_fast(stream, &r_magic_entries[sq].mask, 1) ||
            !read_run_fast(stream, &r_magic_entries[sq].magic, 1))
            return 0;
    for (int sq = 0; sq < 64; sq++)
        if (!read_run_fast(stream, b_attacks[sq], 512) ||
            !read_run_fast(stream, &b_magic_entries[sq].mask, 1) ||
            !read_run_fast(stream, &b_magic_entries[sq].magic, 1))
            return 0;
    read_half = fast_half;  // as fscanf leaves it: the low half of the last value
    return 1;
}

void load_magic_tables(FILE* stream) {
    long start = ftell(stream);
    if (start >= 0) {
        if (read_tables_fast(stream)) return;
        // Bytes already taken could not be read again: trust nothing of it.
        if (fseek(stream, start, SEEK_SET) != 0) {
            magics_read_error = 1;
            return;
        }
    }
    read_tables(stream);
}

// A cache is trusted only when every occupancy of every mask looks up the
// attack set the rays give: a flipped digit, a cut last value or another
// program's file must not reach move generation.
//
// What a slider sees along one of its two lines depends only on the blockers
// on that line, so with a on the first line and b on the second the rays give
// attacks(a | b) = attacks(a) & attacks(b). Each line's subsets are walked
// once; every occupancy of the mask is still looked up.
static int square_is_sound(int square, int rook) {
    const MagicEntry* entry = rook ? &r_magic_entries[square] : &b_magic_entries[square];
    U64 mask = rook ? rook_mask(square) : bishop_mask(square);
    if (entry->mask != mask) return 0;
    const U64* table = rook ? r_attacks[square] : b_attacks[square];
    int shift = rook ? R_SHIFT : B_SHIFT;
    int r = square >> 3, f = square & 7;
    // The file for a rook, the a1-h8 diagonal for a bishop; the rest of the
    // mask is on the rank or the other diagonal. At most 6 squares each.
    U64 first_line =
        rook ? ray(r, f, 1, 0, 0) | ray(r, f, -1, 0, 0) : ray(r, f, 1, 1, 0) | ray(r, f, -1, -1, 0);
    U64 part_mask[2] = {mask & first_line, mask & ~first_line};
    U64 product[2][64], seen[2][64];
    int count[2];
    for (int line = 0; line < 2; line++) {
        U64 occ = 0;
        int k = 0;
        do {
            product[line][k] = occ * entry->magic;
            seen[line][k] =
                rook ? rook_attacks_slow(square, occ) : bishop_attacks_slow(square, occ);
            k++;
            occ = (occ - part_mask[line]) & part_mask[line];
        } while (occ);
        count[line] = k;
    }
    // (a | b) * magic = a * magic + b * magic, the two parts being disjoint.
    for (int i = 0; i < count[0]; i++)
        for (int j = 0; j < count[1]; j++)
            if (table[(product[0][i] + product[1][j]) >> shift] != (seen[0][i] & seen[1][j]))
                return 0;
    return 1;
}

static int tables_are_sound() {
    for (int sq = 0; sq < 64; sq++)
        if (!square_is_sound(sq, 1) || !square_is_sound(sq, 0)) return 0;
    return 1;
}

int use_pext;
U64 dense_attacks[ROOK_DENSE_SETS + BISHOP_DENSE_SETS];

// AMD processors before family 0x19 (Zen 3) have BMI2 but compute PEXT in
// microcode, slower than the product.
static int pext_is_fast() {
#ifdef VOK_PEXT
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("bmi2")) return 0;
    unsigned int eax, ebx, ecx, edx;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return 0;
    const int amd = ebx == 0x68747541;  // "Auth" of "AuthenticAMD"
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    int family = (eax >> 8) & 15;
    if (family == 15) family += (eax >> 20) & 255;
    return !amd || family >= 0x19;
#else
    return 0;
#endif
}

// The carry-rippler walks the subsets of a mask in the order of the number PEXT
// makes of them, so the i-th subset's set goes to index i.
static U64* fill_dense(DenseSlider* dense, const MagicEntry& entry, const U64* table, int shift,
                       U64* out) {
    dense->mask = entry.mask;
    dense->sets = out;
    dense->low_bits = popcount(entry.mask & 0xFFFFFFFFULL);
    U64 occ = 0;
    do {
        *out++ = table[(occ * entry.magic) >> shift];
        occ = (occ - entry.mask) & entry.mask;
    } while (occ);
    return out;
}

void init_dense_attacks() {
    use_pext = 0;
    // The masks are the fixed ones (a loaded cache is checked for that), so
    // their subsets fill the copy exactly; anything else keeps the product.
    long sets = 0;
    for (int sq = 0; sq < 64; sq++)
        sets +=
            (1L << popcount(r_magic_entries[sq].mask)) + (1L << popcount(b_magic_entries[sq].mask));
    if (sets != ROOK_DENSE_SETS + BISHOP_DENSE_SETS) return;
    U64* out = dense_attacks;
    for (int sq = 0; sq < 64; sq++)
        out = fill_dense(&rook_dense[sq], r_magic_entries[sq], r_attacks[sq], R_SHIFT, out);
    for (int sq = 0; sq < 64; sq++)
        out = fill_dense(&bishop_dense[sq], b_magic_entries[sq], b_attacks[sq], B_SHIFT, out);
    use_pext = pext_is_fast();
}

void init_magics() {
    magics_read_error = 0;
    read_half = 0;
    if (magics_file) {
        load_magic_tables(magics_file);
        if (!magics_read_error && tables_are_sound()) {
            init_dense_attacks();
            return;
        }
        fclose(magics_file);
        magics_file = nullptr;
    }
    // Without a writable cache the tables are still built; the next start searches again.
    magics_file = open_regular_file(MAGICS_NAME, 1);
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
    init_dense_attacks();
}
