// Fuzzes the reader of "magics.txt": whatever the file holds, init_magics must
// leave tables that give the true attack sets. A sound file is read as it is;
// anything else is rebuilt, never trusted.
//
// Input: an empty input is the empty file. A first byte with the low bit clear
// makes the rest of the input the whole file. With the low bit set, the file
// is a sound one (as the engine writes it) changed by the edits that follow,
// six bytes each: a 32-bit little-endian offset, an operation and a value, so
// that short inputs reach the near-sound files a real cache goes bad into.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "board/board.h"
#include "platform/platform.h"
#include "uci/uci.h"

// No input: only start-up runs here.
void prepare_standard_streams() {}
int stdin_read(char*, int, int) { return -1; }

static const size_t MAGICS_SIZE = 4722688;  // 295168 values of 16 digits
static const int MAX_EDITS = 64;

static std::string sound_file;
// Per square, each occupancy of the mask and the attack set the rays give.
static U64 rook_occ[64][4096], rook_ref[64][4096];
static U64 bishop_occ[64][512], bishop_ref[64][512];
static char work_dir[64];

static void fail(const char* what, int square) {
    fprintf(stderr, "fuzz_magics: %s (square %d)\n", what, square);
    abort();
}

static void check_tables() {
    for (int sq = 0; sq < 64; sq++) {
        if (r_magic_entries[sq].mask != rook_mask(sq)) fail("rook mask differs", sq);
        if (b_magic_entries[sq].mask != bishop_mask(sq)) fail("bishop mask differs", sq);
        int rn = 1 << popcount(rook_mask(sq)), bn = 1 << popcount(bishop_mask(sq));
        for (int i = 0; i < rn; i++)
            if (rook_attacks(sq, rook_occ[sq][i]) != rook_ref[sq][i])
                fail("rook attacks differ", sq);
        for (int i = 0; i < bn; i++)
            if (bishop_attacks(sq, bishop_occ[sq][i]) != bishop_ref[sq][i])
                fail("bishop attacks differ", sq);
    }
}

static std::string read_whole(const char* name) {
    std::string data;
    FILE* f = fopen(name, "rb");
    if (!f) return data;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
    fclose(f);
    return data;
}

static void hex16(char* out, U64 value) {
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 15; i >= 0; i--, value >>= 4) out[i] = digits[value & 15];
}

// Applies the edits to a copy of the sound file.
static std::string edited_file(const uint8_t* data, size_t size) {
    static const char hex[] = "0123456789ABCDEFabcdef";
    static const char odd[] = " \n\r\t-+xXg\0";
    std::string file = sound_file;
    for (size_t at = 0, edits = 0; at + 6 <= size && edits < (size_t)MAX_EDITS; at += 6, edits++) {
        uint32_t raw = (uint32_t)data[at] | (uint32_t)data[at + 1] << 8 |
                       (uint32_t)data[at + 2] << 16 | (uint32_t)data[at + 3] << 24;
        uint8_t op = data[at + 4], value = data[at + 5];
        size_t offset = file.empty() ? 0 : raw % file.size();
        switch (op % 9) {
            case 0:  // any byte
                if (!file.empty()) file[offset] = (char)value;
                break;
            case 1:  // another digit
                if (!file.empty()) file[offset] = hex[value % 22];
                break;
            case 2:  // a blank, a sign, a prefix letter, a NUL ...
                if (!file.empty()) file[offset] = odd[value % 10];
                break;
            case 3: file.insert(file.begin() + (long)offset, (char)value); break;
            case 4:
                if (!file.empty()) file.erase(offset, 1);
                break;
            case 5:  // cut anywhere
                file.resize(offset);
                break;
            case 6:  // cut near the end, where a short write ends a file
                file.resize(file.size() - (value % 40 < file.size() ? value % 40 : file.size()));
                break;
            case 7: {  // a whole value replaced, in the tables
                size_t group = offset / 16 * 16;
                if (group + 16 <= file.size()) {
                    char text[16];
                    hex16(text, (U64)raw * 0x9E3779B97F4A7C15ULL ^ value);
                    memcpy(&file[group], text, 16);
                }
                break;
            }
            case 8: {  // a mask or a magic replaced
                int square = value & 63;
                size_t index = value & 64 ? 64 * 4098 + (size_t)square * 514 + 512
                                          : (size_t)square * 4098 + 4096;
                if (value & 128) index++;
                if (index * 16 + 16 <= file.size()) {
                    char text[16];
                    U64 v = raw & 1 ? (U64)raw << 32 | raw : (U64)raw * 0x2545F4914F6CDD1DULL;
                    hex16(text, v);
                    memcpy(&file[index * 16], text, 16);
                }
                break;
            }
        }
    }
    return file;
}

static char magics_path[96];
static int home_fd = -1, work_fd = -1;

static void remove_work_dir() {
    unlink(magics_path);
    rmdir(work_dir);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The engine writes "magics.txt" where it runs: in a folder of this
    // process's own, entered only around init_magics, so that the fuzzer's
    // own paths stay relative to where it started.
    strcpy(work_dir, "/tmp/vok-fuzz-magics-XXXXXX");
    home_fd = open(".", O_RDONLY | O_DIRECTORY);
    if (home_fd < 0 || !mkdtemp(work_dir) ||
        (work_fd = open(work_dir, O_RDONLY | O_DIRECTORY)) < 0) {
        perror("fuzz_magics: work folder");
        abort();
    }
    snprintf(magics_path, sizeof magics_path, "%s/magics.txt", work_dir);
    atexit(remove_work_dir);
    // The magic arrays printed while building are not checked.
    if (!getenv("VOK_FUZZ_STDOUT") && !freopen("/dev/null", "w", stdout)) abort();
    init_attack_tables();
    srand(1502314);
    magics_file = nullptr;
    if (fchdir(work_fd) != 0) abort();
    init_magics();
    if (fchdir(home_fd) != 0) abort();
    sound_file = read_whole(magics_path);
    if (sound_file.size() != MAGICS_SIZE) fail("the engine wrote a file of the wrong size", -1);
    for (int sq = 0; sq < 64; sq++) {
        U64 rm = rook_mask(sq), bm = bishop_mask(sq);
        for (int i = 0; i < (1 << popcount(rm)); i++) {
            rook_occ[sq][i] = index_to_occupancy(i, popcount(rm), rm);
            rook_ref[sq][i] = rook_attacks_slow(sq, rook_occ[sq][i]);
        }
        for (int i = 0; i < (1 << popcount(bm)); i++) {
            bishop_occ[sq][i] = index_to_occupancy(i, popcount(bm), bm);
            bishop_ref[sq][i] = bishop_attacks_slow(sq, bishop_occ[sq][i]);
        }
    }
    check_tables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file;
    if (size > 0 && (data[0] & 1)) file = edited_file(data + 1, size - 1);
    else if (size > 0) file.assign((const char*)data + 1, size - 1);

    // Garbage in the tables must not survive into the next case unnoticed.
    memset(r_attacks, 0xA5, sizeof r_attacks);
    memset(b_attacks, 0x5A, sizeof b_attacks);
    memset(r_magic_entries, 0x3C, sizeof r_magic_entries);
    memset(b_magic_entries, 0xC3, sizeof b_magic_entries);

    unlink(magics_path);
    magics_file = file.empty() ? fopen("/dev/null", "rb") : fmemopen(&file[0], file.size(), "rb");
    if (!magics_file) fail("cannot open the input as a file", -1);
    srand(1502314);
    if (fchdir(work_fd) != 0) abort();
    init_magics();
    if (fchdir(home_fd) != 0) abort();
    check_tables();

    // A file left open was taken as sound; a closed one was rebuilt and written anew.
    int rebuilt = magics_file == nullptr;
    if (!rebuilt) {
        fclose(magics_file);
        magics_file = nullptr;
        struct stat st;
        if (stat(magics_path, &st) == 0) fail("a file taken as sound was rewritten", -1);
    } else {
        if (file == sound_file) fail("a sound file was rebuilt", -1);
        // Seeded as at start-up, the search finds the same magics again.
        if (read_whole(magics_path) != sound_file)
            fail("the rebuilt file differs from a fresh start's", -1);
    }
    return 0;
}
