// utility: neighbour count, generation step and board geometry of the torus.
#include "utility.h"

#include "map.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <new>
#include <vector>

const int bornRule[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
const int surviveRule[9] = {0, 0, 1, 1, 0, 0, 0, 0, 0};

int survivingNeighbors(int row, int col)
{
    const int n = MAPSIZE.load();
    int count = 0;
    for (int dr = -1; dr <= 1; dr++) {
        for (int dc = -1; dc <= 1; dc++) {
            if (dr == 0 && dc == 0) {
                continue;
            }
            // Adding n keeps the operand non-negative, so row -1 wraps to n-1.
            const int r = (row + dr + n) % n;
            const int c = (col + dc + n) % n;
            if (map[r][c] == 1) {
                count++;
            }
        }
    }
    return count;
}

// The step works on packed rows: one byte per cell, 1 for a live cell and 0
// for any other value, so that one vector instruction sums four times as
// many cells as it would on ints. A packed row holds cells 0..n-1 from
// offset kPackedLead and, beside them, the cells their wrap reaches: byte -1
// is cell n-1 and byte n is cell 0 (on side 1 both are the cell itself).
// Every old value the step needs is kept packed, so each next row goes
// straight into the grid: the grid is read once and written once per step.
// Kept from one step to the next, so a step allocates nothing once the size
// is known.
static std::vector<unsigned char> packedStorage;
static size_t packedStride = 0;

// Six packed rows: the old top and bottom rows, whose old values the last
// and the first row need once the grid holds their next values, and a ring
// of the rows around the one being computed: three in the AVX2 loops (rows
// r-1, r and r+1), four in the baseline ones (also row r+2).
enum PackedRow { oldTop = 0, oldBottom = 1, ringFirst = 2, packedRowCount = 6 };
static const int ringSize = 3;
static const int kAheadRing = 4;
static const size_t kPackedLead = 32;
// Rows start on a cache line and cell 0 on a 32-byte boundary, so that the
// AVX2 loop's loads are aligned and never split across two lines.
static const size_t kRowAlign = 64;

// Cells go through the loops below in blocks of this many, so that the
// compiler vectorises them at -O2 (it only does so for fixed trip counts): a
// whole AVX2 register of bytes.
static const int kBlock = 32;

// The next state of a cell from its own value (0 or 1) and the sum of the
// 3x3 square around it, the cell included: a dead cell's neighbour count is
// the sum, a live cell's is one less. The tables are read at constant
// indices only, so the compiler folds them into a few compares and the block
// loops keep no lookup that would stop them being vectorised.
static inline int nextState(int self, int squareSum)
{
    int born = 0;
    int kept = 0;
#pragma GCC unroll 9
    for (int k = 0; k < 9; k++) {
        born |= (squareSum == k) & (bornRule[k] != 0);
        kept |= (squareSum == k + 1) & (surviveRule[k] != 0);
    }
    return (self & kept) | (~self & born & 1);
}

static void reserveStepStorage(int n)
{
    const size_t side = static_cast<size_t>(n);
    // Room for the lead, the cells, the wrapped cell after them and the
    // whole block a vector loop may read past the end.
    const size_t needed = kPackedLead + side + 1 + kBlock;
    const size_t stride = (needed + kRowAlign - 1) / kRowAlign * kRowAlign;
    try {
        if (packedStride != stride) {
            packedStorage.assign(packedRowCount * stride + kRowAlign, 0);
            packedStride = stride;
        }
    } catch (const std::bad_alloc&) {
        // Without scratch storage there is no next generation.
        failOutOfMemory("the scratch grid");
    }
}

static unsigned char* packedRow(int which)
{
    const size_t misalignment = reinterpret_cast<uintptr_t>(packedStorage.data()) % kRowAlign;
    const size_t toAlignment = misalignment == 0 ? 0 : kRowAlign - misalignment;
    return packedStorage.data() + toAlignment + static_cast<size_t>(which) * packedStride +
           kPackedLead;
}

// The step's inner loops, written once and compiled twice below: for the
// baseline every x86-64 processor runs and for AVX2. always_inline puts the
// body into each caller, which vectorises it for its own target.
#define STEP_INLINE inline __attribute__((always_inline))

// The live bytes of one grid row: 1 where the cell is exactly 1, else 0.
static STEP_INLINE void liveCellsPortable(const int* __restrict row, unsigned char* __restrict live,
                                          int n)
{
    int c = 0;
    for (; c + kBlock <= n; c += kBlock) {
        for (int k = 0; k < kBlock; k++) {
            live[c + k] = row[c + k] == 1;
        }
    }
    for (; c < n; c++) {
        live[c] = row[c] == 1;
    }
}

// The bytes beside a packed row's cells that its wrap reaches.
static STEP_INLINE void wrapPackedRow(unsigned char* packed, int n)
{
    packed[-1] = packed[n - 1];
    packed[n] = packed[0];
}

// Packs one grid row and its two wrapped cells.
static STEP_INLINE void packCells(const int* __restrict row, unsigned char* __restrict packed,
                                  int n)
{
    liveCellsPortable(row, packed, n);
    wrapPackedRow(packed, n);
}

// The next states of one row, from its packed old row and those above and
// below it, written into the grid row out. The 3x3 sums read bytes -1 and n,
// the wrapped neighbours, so the edge columns need no case of their own; on
// sides 1 and 2 those bytes are the same cells again, which counts each of
// the eight offsets one by one as survivingNeighbors does.
static STEP_INLINE void nextCells(const unsigned char* __restrict up,
                                  const unsigned char* __restrict mid,
                                  const unsigned char* __restrict down, int* __restrict out, int n)
{
    int c = 0;
    for (; c + kBlock <= n; c += kBlock) {
        for (int k = 0; k < kBlock; k++) {
            const int j = c + k;
            const int sum = up[j - 1] + up[j] + up[j + 1] + mid[j - 1] + mid[j] + mid[j + 1] +
                            down[j - 1] + down[j] + down[j + 1];
            out[j] = nextState(mid[j], sum);
        }
    }
    for (; c < n; c++) {
        const int sum = up[c - 1] + up[c] + up[c + 1] + mid[c - 1] + mid[c] + mid[c + 1] +
                        down[c - 1] + down[c] + down[c + 1];
        out[c] = nextState(mid[c], sum);
    }
}

// Row r needs the old rows r-1, r and r+1 (wrapped). Row r+1 is packed while
// row r is written, and row r-2, whose ring slot it takes, is needed no more.
// The old bottom row serves as row 0's upper neighbour and the old top row as
// the last row's lower one; on sides 1 and 2 they are the same rows as the
// ring's, packed again. stepOneRow packs below into down, unless below is
// null and down holds its row already, and writes the next states into out.
template <void (*packOneRow)(const int*, unsigned char*, int),
          void (*stepOneRow)(const int*, const unsigned char*, const unsigned char*, unsigned char*,
                             int*, int)>
static STEP_INLINE void stepGrid(int** grid, int n)
{
    packOneRow(grid[n - 1], packedRow(oldBottom), n);
    packOneRow(grid[0], packedRow(oldTop), n);
    packOneRow(grid[0], packedRow(ringFirst), n);
    for (int row = 0; row < n; row++) {
        const unsigned char* up =
            row == 0 ? packedRow(oldBottom) : packedRow(ringFirst + (row - 1) % ringSize);
        const unsigned char* mid = packedRow(ringFirst + row % ringSize);
        if (row + 1 < n) {
            stepOneRow(grid[row + 1], up, mid, packedRow(ringFirst + (row + 1) % ringSize),
                       grid[row], n);
        } else {
            stepOneRow(nullptr, up, mid, packedRow(oldTop), grid[row], n);
        }
    }
}

#if defined(__SSE2__)
#define STEP_HAS_SSE2_PATH 1

// The baseline build on x86-64 takes 16 cells per SSE2 register, which every
// x86-64 processor has, written out as the AVX2 loops below are: the
// portable loops, left to the compiler for SSE2, ran at a third of the speed.
// A row whose side is not a multiple of 16 ends with one block that overlaps
// the one before it.
static const int kLane = 16;

// 16 grid cells from row[0..15], packed to bytes 0 or 1. The packs
// saturate, so a byte is 1 only where the int was exactly 1.
static inline __m128i packBlockSse2(const int* row)
{
    const __m128i* in = reinterpret_cast<const __m128i*>(row);
    const __m128i a = _mm_loadu_si128(in);
    const __m128i b = _mm_loadu_si128(in + 1);
    const __m128i c = _mm_loadu_si128(in + 2);
    const __m128i d = _mm_loadu_si128(in + 3);
    const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    const __m128i one = _mm_set1_epi8(1);
    return _mm_and_si128(_mm_cmpeq_epi8(packed, one), one);
}

// The live bytes of row[0..n-1] at live[0..n-1], for n >= kLane.
static inline void packWholeRowSse2(const int* __restrict row, unsigned char* __restrict live,
                                    int n)
{
    int c = 0;
    for (; c + kLane <= n; c += kLane) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(live + c), packBlockSse2(row + c));
    }
    if (c < n) {
        const int last = n - kLane;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(live + last), packBlockSse2(row + last));
    }
}

static void packCellsSse2(const int* __restrict row, unsigned char* __restrict packed, int n)
{
    if (n < kLane) {
        packCells(row, packed, n);
        return;
    }
    packWholeRowSse2(row, packed, n);
    wrapPackedRow(packed, n);
}

static inline __m128i loadBytesSse2(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The next states (bytes 0 or 1) of 16 cells from their own packed bytes
// and their 3x3 sums, with one compare for each rule entry that is yes.
static inline __m128i nextStatesSse2(__m128i self, __m128i sum)
{
    __m128i born = _mm_setzero_si128();
    __m128i kept = _mm_setzero_si128();
#pragma GCC unroll 9
    for (int k = 0; k < 9; k++) {
        if (bornRule[k] != 0) {
            born = _mm_or_si128(born, _mm_cmpeq_epi8(sum, _mm_set1_epi8(static_cast<char>(k))));
        }
        if (surviveRule[k] != 0) {
            kept = _mm_or_si128(kept, _mm_cmpeq_epi8(sum, _mm_set1_epi8(static_cast<char>(k + 1))));
        }
    }
    const __m128i one = _mm_set1_epi8(1);
    const __m128i live = _mm_cmpeq_epi8(self, one);
    const __m128i next = _mm_or_si128(_mm_and_si128(live, kept), _mm_andnot_si128(live, born));
    return _mm_and_si128(next, one);
}

// The next states of the 16 cells from column c, from nine shifted loads:
// for the blocks that do not start on a multiple of 16.
static inline __m128i nextBlockSse2(const unsigned char* up, const unsigned char* mid,
                                    const unsigned char* down, int c)
{
    const __m128i left =
        _mm_add_epi8(_mm_add_epi8(loadBytesSse2(up + c - 1), loadBytesSse2(mid + c - 1)),
                     loadBytesSse2(down + c - 1));
    const __m128i self = loadBytesSse2(mid + c);
    const __m128i centre =
        _mm_add_epi8(_mm_add_epi8(loadBytesSse2(up + c), self), loadBytesSse2(down + c));
    const __m128i right =
        _mm_add_epi8(_mm_add_epi8(loadBytesSse2(up + c + 1), loadBytesSse2(mid + c + 1)),
                     loadBytesSse2(down + c + 1));
    return nextStatesSse2(self, _mm_add_epi8(_mm_add_epi8(left, centre), right));
}

// Widens 16 next states to ints and stores them at out[0..15].
static inline void storeBlockSse2(__m128i states, int* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(states, zero);
    const __m128i high = _mm_unpackhi_epi8(states, zero);
    __m128i* to = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(to, _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low, zero));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high, zero));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high, zero));
}

// Sums of the three cells above one another in the 16 columns from c, a
// multiple of 16, so the loads are aligned.
static inline __m128i columnSumsSse2(const unsigned char* up, const unsigned char* mid,
                                     const unsigned char* down, int c)
{
    const __m128i* u = reinterpret_cast<const __m128i*>(up + c);
    const __m128i* m = reinterpret_cast<const __m128i*>(mid + c);
    const __m128i* d = reinterpret_cast<const __m128i*>(down + c);
    return _mm_add_epi8(_mm_add_epi8(_mm_load_si128(u), _mm_load_si128(m)), _mm_load_si128(d));
}

// The 16 bytes that start one byte before cur (the last byte of prev, then
// cur's first 15), and the 16 that start one byte after it.
static inline __m128i oneByteEarlierSse2(__m128i prev, __m128i cur)
{
    return _mm_or_si128(_mm_slli_si128(cur, 1), _mm_srli_si128(prev, 15));
}
static inline __m128i oneByteLaterSse2(__m128i cur, __m128i next)
{
    return _mm_or_si128(_mm_srli_si128(cur, 1), _mm_slli_si128(next, 15));
}

// Next states of one row from up, mid and down, written into out, while the
// grid row two below (ahead, unless null) is packed into packed. Packing a
// row one row before it is read keeps the sums' loads away from the stores
// just made, which on short rows the processor cannot forward to loads that
// straddle them. The 3x3 sums come from the column sums of three blocks in a
// row; the block before cell 0 holds byte -1, the wrapped cell, in its last
// byte.
static void stepRowSse2(const int* __restrict ahead, unsigned char* __restrict packed,
                        const unsigned char* __restrict up, const unsigned char* __restrict mid,
                        const unsigned char* __restrict down, int* __restrict out, int n)
{
    if (n < kLane) {
        // One block covers the row and only the first n states are kept.
        if (ahead != nullptr) {
            packCells(ahead, packed, n);
        }
        alignas(16) unsigned char states[kLane];
        _mm_store_si128(reinterpret_cast<__m128i*>(states), nextBlockSse2(up, mid, down, 0));
        for (int c = 0; c < n; c++) {
            out[c] = states[c];
        }
        return;
    }
    const int last = n - kLane;
    __m128i before = columnSumsSse2(up, mid, down, -kLane);
    __m128i here = columnSumsSse2(up, mid, down, 0);
    int c = 0;
    for (; c + kLane <= n; c += kLane) {
        if (ahead != nullptr) {
            _mm_store_si128(reinterpret_cast<__m128i*>(packed + c), packBlockSse2(ahead + c));
        }
        const __m128i after = columnSumsSse2(up, mid, down, c + kLane);
        const __m128i sum = _mm_add_epi8(_mm_add_epi8(oneByteEarlierSse2(before, here), here),
                                         oneByteLaterSse2(here, after));
        const __m128i self = _mm_load_si128(reinterpret_cast<const __m128i*>(mid + c));
        storeBlockSse2(nextStatesSse2(self, sum), out + c);
        before = here;
        here = after;
    }
    if (c < n) {
        storeBlockSse2(nextBlockSse2(up, mid, down, last), out + last);
    }
    if (ahead != nullptr) {
        const __m128i tail = packBlockSse2(ahead + last);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(packed + last), tail);
        _mm_store_si128(reinterpret_cast<__m128i*>(packed - kLane), tail);
        packed[n] = packed[0];
    }
}

// Row r needs the old rows r-1, r and r+1 (wrapped) packed, and packs row
// r+2 into the ring slot of row r-2, needed no more. The old bottom row
// serves as row 0's upper neighbour and the old top row as the last row's
// lower one; on sides 1 and 2 they are the same rows as the ring's.
static void stepGridBaseline(int** grid, int n)
{
    packCellsSse2(grid[n - 1], packedRow(oldBottom), n);
    packCellsSse2(grid[0], packedRow(oldTop), n);
    packCellsSse2(grid[0], packedRow(ringFirst), n);
    if (n > 1) {
        packCellsSse2(grid[1], packedRow(ringFirst + 1), n);
    }
    for (int row = 0; row < n; row++) {
        const int slot = row % kAheadRing;
        const unsigned char* up =
            row == 0 ? packedRow(oldBottom) : packedRow(ringFirst + (slot + 3) % kAheadRing);
        const unsigned char* mid = packedRow(ringFirst + slot);
        const unsigned char* down =
            row + 1 < n ? packedRow(ringFirst + (slot + 1) % kAheadRing) : packedRow(oldTop);
        const int* ahead = row + 2 < n ? grid[row + 2] : nullptr;
        stepRowSse2(ahead, packedRow(ringFirst + (slot + 2) % kAheadRing), up, mid, down, grid[row],
                    n);
    }
}
#else
#define STEP_HAS_SSE2_PATH 0

static void stepRowBaseline(const int* below, const unsigned char* up, const unsigned char* mid,
                            unsigned char* down, int* out, int n)
{
    if (below != nullptr) {
        packCells(below, down, n);
    }
    nextCells(up, mid, down, out, n);
}

static void stepGridBaseline(int** grid, int n)
{
    stepGrid<packCells, stepRowBaseline>(grid, n);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
#define STEP_HAS_AVX2_PATH 1
#define AVX2_INLINE inline __attribute__((target("avx2"), always_inline))

// The AVX2 loops take 32 cells per register. A row whose side is not a
// multiple of 32 ends with one block that overlaps the one before it: the
// overlapped cells are computed twice, from the same packed values, so the
// tail costs one block instead of up to 31 cells one by one. They take rows
// of at least 32 cells: updateMap and liveCellsOfRow give shorter ones to
// the baseline loops, which are faster on such small boards.

// 32 grid cells from row[0..31], packed to bytes 0 or 1. The packs
// saturate, so a word or byte is 1 only where the int was exactly 1, and one
// compare of bytes does for 32 ints.
static AVX2_INLINE __m256i packBlockAvx2(const int* row)
{
    const __m256i* in = reinterpret_cast<const __m256i*>(row);
    const __m256i a = _mm256_loadu_si256(in);
    const __m256i b = _mm256_loadu_si256(in + 1);
    const __m256i c = _mm256_loadu_si256(in + 2);
    const __m256i d = _mm256_loadu_si256(in + 3);
    // The packs work within each 128-bit half, leaving the groups of four
    // in the order a0 b0 c0 d0 a1 b1 c1 d1; the permutation puts them back.
    const __m256i packed = _mm256_packs_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i live = _mm256_cmpeq_epi8(_mm256_permutevar8x32_epi32(packed, order), one);
    return _mm256_and_si256(live, one);
}

// The live bytes of row[0..n-1] at live[0..n-1], for n >= kBlock.
__attribute__((target("avx2"))) static void liveCellsAvx2(const int* __restrict row,
                                                          unsigned char* __restrict live, int n)
{
    int c = 0;
    for (; c + kBlock <= n; c += kBlock) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(live + c), packBlockAvx2(row + c));
    }
    if (c < n) {
        const int last = n - kBlock;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(live + last), packBlockAvx2(row + last));
    }
}

__attribute__((target("avx2"))) static void packCellsAvx2(const int* __restrict row,
                                                          unsigned char* __restrict packed, int n)
{
    liveCellsAvx2(row, packed, n);
    wrapPackedRow(packed, n);
}

static AVX2_INLINE __m256i loadBytes(const unsigned char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The next states (bytes 0 or 1) of 32 cells from their own packed bytes
// and their 3x3 sums. The rule tables, folded, leave one compare for each
// entry that is yes.
static AVX2_INLINE __m256i nextStatesAvx2(__m256i self, __m256i sum)
{
    __m256i born = _mm256_setzero_si256();
    __m256i kept = _mm256_setzero_si256();
#pragma GCC unroll 9
    for (int k = 0; k < 9; k++) {
        if (bornRule[k] != 0) {
            born = _mm256_or_si256(born,
                                   _mm256_cmpeq_epi8(sum, _mm256_set1_epi8(static_cast<char>(k))));
        }
        if (surviveRule[k] != 0) {
            kept = _mm256_or_si256(
                kept, _mm256_cmpeq_epi8(sum, _mm256_set1_epi8(static_cast<char>(k + 1))));
        }
    }
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i live = _mm256_cmpeq_epi8(self, one);
    return _mm256_and_si256(_mm256_blendv_epi8(born, kept, live), one);
}

// The next states (bytes 0 or 1) of the 32 cells from column c: the nine
// shifted loads add up each cell's 3x3 square. For the blocks that do not
// start on a multiple of 32.
static AVX2_INLINE __m256i nextBlockAvx2(const unsigned char* up, const unsigned char* mid,
                                         const unsigned char* down, int c)
{
    const __m256i left = _mm256_add_epi8(
        _mm256_add_epi8(loadBytes(up + c - 1), loadBytes(mid + c - 1)), loadBytes(down + c - 1));
    const __m256i self = loadBytes(mid + c);
    const __m256i centre =
        _mm256_add_epi8(_mm256_add_epi8(loadBytes(up + c), self), loadBytes(down + c));
    const __m256i right = _mm256_add_epi8(
        _mm256_add_epi8(loadBytes(up + c + 1), loadBytes(mid + c + 1)), loadBytes(down + c + 1));
    const __m256i sum = _mm256_add_epi8(_mm256_add_epi8(left, centre), right);

    return nextStatesAvx2(self, sum);
}

// Widens 32 next states to ints and stores them at out[0..31]. The unpacks
// work within each 128-bit half and are cheap; the one permutation first
// puts each group of four states where the unpacks make it land in order.
// (Widening with vpmovzxbd would cost three times as much here.)
static AVX2_INLINE void storeBlockAvx2(__m256i states, int* out)
{
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i spread = _mm256_permutevar8x32_epi32(states, order);
    const __m256i low = _mm256_unpacklo_epi8(spread, zero);
    const __m256i high = _mm256_unpackhi_epi8(spread, zero);
    __m256i* to = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(to, _mm256_unpacklo_epi16(low, zero));
    _mm256_storeu_si256(to + 1, _mm256_unpackhi_epi16(low, zero));
    _mm256_storeu_si256(to + 2, _mm256_unpacklo_epi16(high, zero));
    _mm256_storeu_si256(to + 3, _mm256_unpackhi_epi16(high, zero));
}

// Sums of the three cells above one another in the 32 columns from c; c is
// a multiple of 32, so the loads are aligned.
static AVX2_INLINE __m256i columnSumsAvx2(const unsigned char* up, const unsigned char* mid,
                                          const unsigned char* down, int c)
{
    const __m256i* u = reinterpret_cast<const __m256i*>(up + c);
    const __m256i* m = reinterpret_cast<const __m256i*>(mid + c);
    const __m256i* d = reinterpret_cast<const __m256i*>(down + c);
    return _mm256_add_epi8(_mm256_add_epi8(_mm256_load_si256(u), _mm256_load_si256(m)),
                           _mm256_load_si256(d));
}

// The 32 bytes that start one byte before cur (the last byte of prev, then
// cur's first 31), and the 32 that start one byte after it (cur's last 31,
// then the first byte of next). AVX2 shifts bytes only within each 128-bit
// half, so each takes the half that crosses over first.
static AVX2_INLINE __m256i oneByteEarlier(__m256i prev, __m256i cur)
{
    return _mm256_alignr_epi8(cur, _mm256_permute2x128_si256(prev, cur, 0x21), 15);
}
static AVX2_INLINE __m256i oneByteLater(__m256i cur, __m256i next)
{
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(cur, next, 0x21), cur, 1);
}

// All 32 bytes set to the last byte of v.
static AVX2_INLINE __m256i lastByteEverywhere(__m256i v)
{
    return _mm256_shuffle_epi8(_mm256_permute4x64_epi64(v, 0xFF), _mm256_set1_epi8(7));
}

// One pass over the row packs the row below a block ahead of the block being
// computed, so that reading the grid overlaps the arithmetic. The 3x3 sums
// come from the column sums of three blocks in a row, each made once: the
// block before the first one holds byte -1, the wrapped cell, in its last
// byte. The row below's last block is packed first, since column 0 needs
// its last cell; it is stored as a whole register so that the load that
// follows gets it straight from the store.
__attribute__((target("avx2"))) static void stepRowAvx2(const int* __restrict below,
                                                        const unsigned char* __restrict up,
                                                        const unsigned char* __restrict mid,
                                                        unsigned char* __restrict down,
                                                        int* __restrict out, int n)
{
    const int last = n - kBlock;
    if (below != nullptr) {
        const __m256i tail = packBlockAvx2(below + last);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(down + last), tail);
        _mm256_store_si256(reinterpret_cast<__m256i*>(down - kBlock), lastByteEverywhere(tail));
        _mm256_store_si256(reinterpret_cast<__m256i*>(down), packBlockAvx2(below));
        down[n] = down[0]; // read only at the end of the row
    }
    __m256i before = columnSumsAvx2(up, mid, down, -kBlock);
    __m256i here = columnSumsAvx2(up, mid, down, 0);
    int c = 0;
    for (; c + kBlock <= n; c += kBlock) {
        const int ahead = c + kBlock;
        if (below != nullptr && ahead + kBlock <= n) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(down + ahead),
                               packBlockAvx2(below + ahead));
        }
        const __m256i after = columnSumsAvx2(up, mid, down, ahead);
        const __m256i sum = _mm256_add_epi8(_mm256_add_epi8(oneByteEarlier(before, here), here),
                                            oneByteLater(here, after));
        const __m256i self = _mm256_load_si256(reinterpret_cast<const __m256i*>(mid + c));
        storeBlockAvx2(nextStatesAvx2(self, sum), out + c);
        before = here;
        here = after;
    }
    if (c < n) {
        storeBlockAvx2(nextBlockAvx2(up, mid, down, last), out + last);
    }
}

static void stepGridAvx2(int** grid, int n)
{
    stepGrid<packCellsAvx2, stepRowAvx2>(grid, n);
}
#else
#define STEP_HAS_AVX2_PATH 0
#endif

bool stepAvx2Available()
{
#if STEP_HAS_AVX2_PATH
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

bool stepUsesAvx2 = stepAvx2Available();

void liveCellsOfRow(const int* row, unsigned char* live, int n)
{
#if STEP_HAS_AVX2_PATH
    if (stepUsesAvx2 && n >= kBlock) {
        liveCellsAvx2(row, live, n);
        return;
    }
#endif
#if STEP_HAS_SSE2_PATH
    if (n >= kLane) {
        packWholeRowSse2(row, live, n);
        return;
    }
#endif
    liveCellsPortable(row, live, n);
}

void updateMap(int** grid)
{
    const int n = MAPSIZE.load();
    reserveStepStorage(n);
#if STEP_HAS_AVX2_PATH
    if (stepUsesAvx2 && n >= kBlock) {
        stepGridAvx2(grid, n);
        return;
    }
#endif
    stepGridBaseline(grid, n);
}

int cellSide(int screenH, int n)
{
    return screenH / n;
}

int boardWidth(int screenH, int n)
{
    return cellSide(screenH, n) * n;
}

int boardLeft(int screenW, int screenH, int n)
{
    return screenW / 2 - boardWidth(screenH, n) / 2;
}

bool pickCell(int screenW, int screenH, int n, int x, int y, int* row, int* col)
{
    const int side = cellSide(screenH, n);
    const int width = boardWidth(screenH, n);
    const int left = boardLeft(screenW, screenH, n);
    if (x < left || x >= left + width || y < 0 || y >= width) {
        return false;
    }
    *col = (x - left) / side;
    *row = y / side;
    return true;
}
