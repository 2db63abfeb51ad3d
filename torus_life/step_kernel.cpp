// step_kernel: the generation step's inner loops, written once as templates
// over GCC vector types and built below for three paths: the portable one
// (16-byte vectors in GCC's vector extensions alone, which GCC lowers to what
// the machine has, on any processor and either byte order), SSE2 (the same
// loops with x86's saturating narrowing) and AVX2 (32-byte vectors). The
// rule tables are constants here (rule_tables.h), so they fold into a few
// compares.
//
// The step works on packed rows: one byte per cell, in the cells' order,
// 0xFF for a cell that holds exactly 1 and 0 for any other value. A row is
// packed block by block, a block being the cells of four vectors of ints (16
// cells with 16-byte vectors, 32 with 32-byte ones): on x86 the ints are
// narrowed to bytes with signed saturation, which leaves 1 exactly where the
// int was 1, and one byte compare gives the block; the portable path compares
// the whole ints with 1 first and narrows the masks. A row of n cells (n at least one
// block) is its whole blocks, then, when n is not a multiple of the block,
// one more block holding its last cells (it overlaps the one before it: those
// cells are computed twice, alike). Every old value the step needs is kept
// packed, so each next row goes straight into the grid: the grid is read once
// and written once per step.
//
// A pass over a row first packs the row below and adds the three packed rows
// into a row of column sums (each cell and the cells above and below it),
// with the wrapped column on either side; the 3x3 sums are then three
// overlapping loads of that row, and the next states come from them by a few
// byte compares, widened back to ints as they are stored. On sides 1 and 2 the
// wrapped neighbours are the same cells again, which counts each of the eight
// offsets one by one as survivingNeighbors does; those sides, smaller than a
// block, are stepped cell by cell by utility, from the same rule.

#include "step_kernel.h"

#include "rule_tables.h"

#if defined(__x86_64__) || defined(__i386__)
#define STEP_X86 1
// Declares the processor's vector built-ins (the narrowing and widening
// below); each is only reached from a kernel built for a processor that has it.
#include <immintrin.h>
#else
#define STEP_X86 0
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

// The helpers below that take or give a vector are always inlined, so no
// call ever passes one and the ABI GCC warns about never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"

#define STEP_INLINE inline __attribute__((always_inline))

typedef unsigned Words16 __attribute__((vector_size(16)));
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef unsigned Words32 __attribute__((vector_size(32)));
typedef unsigned char Bytes32 __attribute__((vector_size(32)));
// The types the narrowing takes and gives.
typedef int SignedWords16 __attribute__((vector_size(16)));
typedef short SignedHalves16 __attribute__((vector_size(16)));
typedef char SignedBytes16 __attribute__((vector_size(16)));
typedef short SignedHalves8 __attribute__((vector_size(8)));
typedef char SignedBytes8 __attribute__((vector_size(8)));
typedef int SignedWords32 __attribute__((vector_size(32)));
typedef short SignedHalves32 __attribute__((vector_size(32)));
typedef char SignedBytes32 __attribute__((vector_size(32)));

// The byte vector of the same size as a vector of words.
template <typename Words> struct BytesOf;
template <> struct BytesOf<Words16> {
    typedef Bytes16 type;
};
template <> struct BytesOf<Words32> {
    typedef Bytes32 type;
};

// The word vector each path works in: 32 bytes for AVX2, 16 for the others.
template <StepPath path> struct WordsOf {
    typedef Words16 type;
};
template <> struct WordsOf<STEP_AVX2> {
    typedef Words32 type;
};

// Word lanes in a vector, and cells (bytes) in a block.
template <typename Words> constexpr int lanesOf = sizeof(Words) / sizeof(unsigned);
template <typename Words> constexpr int blockCells = sizeof(Words);
static_assert(blockCells<Words16> == baselineStepSide, "the 16-byte paths step whole blocks");
static_assert(blockCells<Words32> == avx2StepSide, "the AVX2 path steps whole blocks");

// Room kept before a packed row's first block, so that the blocks start on
// a cache line and the column sums have their wrapped column before cell 0.
static const size_t stepRowLead = 64;

// The bytes of one packed row of side n, its lead and the wrapped column
// after it included, a multiple of 64 so that every row starts on a cache
// line.
static size_t stepRowBytes(int n)
{
    const size_t bytes = stepRowLead + static_cast<size_t>(n) + 1;
    return (bytes + 63) / 64 * 64;
}

template <typename V> static STEP_INLINE V loadVector(const void* from)
{
    V v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <typename V> static STEP_INLINE void storeVector(void* to, const V& v)
{
    std::memcpy(to, &v, sizeof v);
}

#if STEP_X86
// The block of the grid cells from cells[0], packed, on x86. Narrowing with signed
// saturation keeps 1 as 1 and takes every other int to something else (0,
// the ends of the narrower range, or the int itself when it fits), so one
// compare of bytes tells the live cells. The 32-byte narrowing works within
// each half of the vector: its words come out in the order 0, 2, 4, 6, 1, 3,
// 5, 7 of the cells' quarters, which one word permutation puts right.
template <typename Words> static STEP_INLINE Words packBlockX86(const int* cells)
{
    typedef typename BytesOf<Words>::type Bytes;
    constexpr std::ptrdiff_t lanes = lanesOf<Words>;
    if constexpr (sizeof(Words) == 32) {
        typedef SignedWords32 Ints;
        const SignedHalves32 low =
            __builtin_ia32_packssdw256(loadVector<Ints>(cells), loadVector<Ints>(cells + lanes));
        const SignedHalves32 high = __builtin_ia32_packssdw256(loadVector<Ints>(cells + 2 * lanes),
                                                               loadVector<Ints>(cells + 3 * lanes));
        const Words halves = (Words)__builtin_ia32_packsswb256(low, high);
        const Words ordered = __builtin_shufflevector(halves, halves, 0, 4, 1, 5, 2, 6, 3, 7);
        return (Words)((Bytes)ordered == 1);
    } else {
        typedef SignedWords16 Ints;
        const SignedHalves16 low =
            __builtin_ia32_packssdw128(loadVector<Ints>(cells), loadVector<Ints>(cells + lanes));
        const SignedHalves16 high = __builtin_ia32_packssdw128(loadVector<Ints>(cells + 2 * lanes),
                                                               loadVector<Ints>(cells + 3 * lanes));
        return (Words)((Bytes)__builtin_ia32_packsswb128(low, high) == 1);
    }
}

// The low eight bytes of bytes, zero-extended to eight words. GCC does not
// make one instruction of every way of writing it, so it gets the processor's
// own; clang, which reads this file for the checks, gets the plain spelling.
static STEP_INLINE Words32 zeroExtendLowBytes(const SignedBytes16& bytes)
{
#ifdef __clang__
    const Bytes16 low = (Bytes16)bytes;
    return __builtin_convertvector(__builtin_shufflevector(low, low, 0, 1, 2, 3, 4, 5, 6, 7),
                                   Words32);
#else
    return (Words32)__builtin_ia32_pmovzxbd256(bytes);
#endif
}

// Widens a block of next states (bytes 1 or 0) to the grid's ints from
// out[0] with AVX2: each quarter is one zero extension of eight bytes,
// brought to the bottom of a half first where they are not.
static STEP_INLINE void widenStatesAvx2(const Words32& states, int* out)
{
    constexpr std::ptrdiff_t lanes = lanesOf<Words32>;
    const SignedBytes32 bytes = (SignedBytes32)states;
    const SignedBytes16 quarters[4] = {
        __builtin_shufflevector(bytes, bytes, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
        __builtin_shufflevector(bytes, bytes, 8, 9, 10, 11, 12, 13, 14, 15, 8, 9, 10, 11, 12, 13,
                                14, 15),
        __builtin_shufflevector(bytes, bytes, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                29, 30, 31),
        __builtin_shufflevector(bytes, bytes, 24, 25, 26, 27, 28, 29, 30, 31, 24, 25, 26, 27, 28,
                                29, 30, 31),
    };
#pragma GCC unroll 4
    for (int k = 0; k < 4; k++) {
        storeVector(out + k * lanes, zeroExtendLowBytes(quarters[k]));
    }
}

#endif

// The block of the grid cells from cells[0], packed, in vector extensions
// alone. Each int is compared with 1 whole, so 257 or 65537 counts as dead,
// and the masks (-1 or 0) survive any narrowing; lanes are narrowed by their
// values, not by their bytes, so the byte order does not matter.
static STEP_INLINE SignedHalves16 narrowWords(const SignedWords16& first,
                                              const SignedWords16& second)
{
    return __builtin_shufflevector(__builtin_convertvector(first, SignedHalves8),
                                   __builtin_convertvector(second, SignedHalves8), 0, 1, 2, 3, 4, 5,
                                   6, 7);
}

static STEP_INLINE Words16 packBlockPortable(const int* cells)
{
    typedef SignedWords16 Ints;
    constexpr std::ptrdiff_t lanes = lanesOf<Words16>;
    const SignedHalves16 low =
        narrowWords(loadVector<Ints>(cells) == 1, loadVector<Ints>(cells + lanes) == 1);
    const SignedHalves16 high = narrowWords(loadVector<Ints>(cells + 2 * lanes) == 1,
                                            loadVector<Ints>(cells + 3 * lanes) == 1);
    const SignedBytes16 bytes = __builtin_shufflevector(
        __builtin_convertvector(low, SignedBytes8), __builtin_convertvector(high, SignedBytes8), 0,
        1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return (Words16)bytes;
}

// Lane i of a vector of n lanes and lane i of a vector of zeros after it, in
// the order that makes them one lane of twice the width holding lane i's
// value: the low half comes first in memory on a little-endian machine, last
// on a big-endian one. Interleaving lanes of the same index, as the machines'
// own interleaving instructions do, keeps them one instruction each.
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define STEP_WIDENED(i, n) (n) + (i), i
#else
#define STEP_WIDENED(i, n) i, (n) + (i)
#endif

// Widens a block of next states (bytes 1 or 0) to the grid's ints from
// out[0] on the 16-byte paths: the bytes interleaved with zeros into
// halfwords, and those into words, in the machine's byte order. SSE2 does
// each interleaving in one instruction, and so do NEON and s390x's vectors.
static STEP_INLINE void widenStates16(const Words16& states, int* out)
{
    typedef unsigned short Halves __attribute__((vector_size(16)));
    constexpr std::ptrdiff_t lanes = lanesOf<Words16>;
    const Bytes16 bytes = (Bytes16)states;
    const Bytes16 zero = {};
    const Halves low = (Halves)__builtin_shufflevector(
        bytes, zero, STEP_WIDENED(0, 16), STEP_WIDENED(1, 16), STEP_WIDENED(2, 16),
        STEP_WIDENED(3, 16), STEP_WIDENED(4, 16), STEP_WIDENED(5, 16), STEP_WIDENED(6, 16),
        STEP_WIDENED(7, 16));
    const Halves high = (Halves)__builtin_shufflevector(
        bytes, zero, STEP_WIDENED(8, 16), STEP_WIDENED(9, 16), STEP_WIDENED(10, 16),
        STEP_WIDENED(11, 16), STEP_WIDENED(12, 16), STEP_WIDENED(13, 16), STEP_WIDENED(14, 16),
        STEP_WIDENED(15, 16));
    const Halves none = {};
    const Words16 quarters[4] = {
        (Words16)__builtin_shufflevector(low, none, STEP_WIDENED(0, 8), STEP_WIDENED(1, 8),
                                         STEP_WIDENED(2, 8), STEP_WIDENED(3, 8)),
        (Words16)__builtin_shufflevector(low, none, STEP_WIDENED(4, 8), STEP_WIDENED(5, 8),
                                         STEP_WIDENED(6, 8), STEP_WIDENED(7, 8)),
        (Words16)__builtin_shufflevector(high, none, STEP_WIDENED(0, 8), STEP_WIDENED(1, 8),
                                         STEP_WIDENED(2, 8), STEP_WIDENED(3, 8)),
        (Words16)__builtin_shufflevector(high, none, STEP_WIDENED(4, 8), STEP_WIDENED(5, 8),
                                         STEP_WIDENED(6, 8), STEP_WIDENED(7, 8)),
    };
#pragma GCC unroll 4
    for (int k = 0; k < 4; k++) {
        storeVector(out + k * lanes, quarters[k]);
    }
}

// The block of grid cells from cells[0], packed, and a block of next states
// widened into out, on the given path; the x86 forms exist only on x86.
template <StepPath path> static STEP_INLINE typename WordsOf<path>::type packBlock(const int* cells)
{
#if STEP_X86
    if constexpr (path == STEP_PORTABLE) {
        return packBlockPortable(cells);
    } else {
        return packBlockX86<typename WordsOf<path>::type>(cells);
    }
#else
    static_assert(path == STEP_PORTABLE, "only the portable path is built here");
    return packBlockPortable(cells);
#endif
}

template <StepPath path>
static STEP_INLINE void widenStates(const typename WordsOf<path>::type& states, int* out)
{
#if STEP_X86
    if constexpr (path == STEP_AVX2) {
        widenStatesAvx2(states, out);
    } else {
        widenStates16(states, out);
    }
#else
    static_assert(path == STEP_PORTABLE, "only the portable path is built here");
    widenStates16(states, out);
#endif
}

// The next states of a block of cells (bytes 0xFF or 0, self) as bytes 1 or
// 0, from the sums of their 3x3 squares, the cell itself included. Live bytes
// are 0xFF, that is -1, so a sum is the count of live cells negated; a live
// cell's square counts the cell too. The tables are read at constant indices
// only, so they fold into one compare for each sum that gives a live cell.
template <typename Words> static STEP_INLINE Words nextStates(const Words& self, const Words& sums)
{
    typedef typename BytesOf<Words>::type Bytes;
    const Bytes live = (Bytes)self;
    Bytes next = {};
#pragma GCC unroll 10
    for (int s = 0; s <= 9; s++) {
        const bool born = s <= 8 && bornRule[s] != 0;
        const bool kept = s >= 1 && surviveRule[s - 1] != 0;
        const Bytes is = (Bytes)((Bytes)sums == static_cast<unsigned char>(-s));
        if (born && kept) {
            next |= is;
        } else if (kept) {
            next |= is & live;
        } else if (born) {
            next |= is & ~live;
        }
    }
    return (Words)(next & 1);
}

// The first cell of the block after the one that starts at `first`, in a
// row of side n: the next whole block, then the one that ends the row,
// overlapping the one before it, then n, past the last. Loops over a row's
// blocks start at 0.
template <typename Words> static STEP_INLINE int nextBlock(int first, int n)
{
    constexpr int cells = blockCells<Words>;
    const int next = first + cells;
    if (next >= n) {
        return n;
    }
    return next + cells > n ? n - cells : next;
}

// Packs grid row `row` into packed.
template <StepPath path>
static STEP_INLINE void packRow(const int* __restrict row, unsigned char* __restrict packed, int n)
{
    typedef typename WordsOf<path>::type Words;
    for (int first = 0; first < n; first = nextBlock<Words>(first, n)) {
        storeVector(packed + first, packBlock<path>(row + first));
    }
}

// The rows one pass over grid row r reads and writes: up, mid and down, rows
// r-1, r and r+1 packed; below, grid row r+1, which the pass packs into down
// as it goes, unless below is null and down holds it already; ahead, grid
// row r+2 (wrapped), which the pass asks the processor to fetch, so that the
// next pass finds it in the cache (on large boards the grid does not fit in
// it, and the next row is a separate block of memory); columns, a scratch row
// for the column sums; out, grid row r, which takes the next states.
struct StepRow {
    const int* ahead;
    const int* below;
    const unsigned char* up;
    const unsigned char* mid;
    unsigned char* down;
    unsigned char* columns;
    int* out;
};

// The column sums of the block of a row pass that starts at cell first, the
// block of the row below packed on the way when packBelow says so.
template <StepPath path, bool packBelow>
static STEP_INLINE void columnBlock(const StepRow& row, int first)
{
    typedef typename WordsOf<path>::type Words;
    typedef typename BytesOf<Words>::type Bytes;
    // The same cells of the row after next, two cache lines of them.
    __builtin_prefetch(row.ahead + first);
    __builtin_prefetch(row.ahead + first + 16);
    Bytes down;
    if constexpr (packBelow) {
        down = (Bytes)packBlock<path>(row.below + first);
        storeVector(row.down + first, down);
    } else {
        down = loadVector<Bytes>(row.down + first);
    }
    storeVector(row.columns + first,
                loadVector<Bytes>(row.up + first) + loadVector<Bytes>(row.mid + first) + down);
}

// One pass over a row: the row below packed and the column sums, with the
// wrapped columns at -1 and n; then the next states of every block from three
// overlapping loads of the column sums, widened straight into the grid.
// The last block and the first come first, and the wrapped columns are
// copied right after them, so that by the time a load of the sums spans one
// of those single bytes its store is long done (a load that spans a store
// still under way waits for it). The column sums go through memory because
// three loads cost less than the shuffles that would shift them in registers.
template <StepPath path, bool packBelow> static STEP_INLINE void stepRow(const StepRow& row, int n)
{
    typedef typename WordsOf<path>::type Words;
    typedef typename BytesOf<Words>::type Bytes;
    constexpr int cells = blockCells<Words>;
    columnBlock<path, packBelow>(row, n - cells);
    columnBlock<path, packBelow>(row, 0);
    row.columns[-1] = row.columns[n - 1];
    row.columns[n] = row.columns[0];
    for (int first = nextBlock<Words>(0, n); first < n - cells;
         first = nextBlock<Words>(first, n)) {
        columnBlock<path, packBelow>(row, first);
    }
    for (int first = 0; first < n; first = nextBlock<Words>(first, n)) {
        const unsigned char* at = row.columns + first;
        const Bytes sums =
            loadVector<Bytes>(at - 1) + loadVector<Bytes>(at) + loadVector<Bytes>(at + 1);
        widenStates<path>(nextStates(loadVector<Words>(row.mid + first), (Words)sums),
                          row.out + first);
    }
}

// The packed rows a step keeps, each stepRowBytes long from the start of the
// scratch: the old last and first rows (the first row's upper neighbour and
// the last row's lower one, once the grid holds new values there), a ring
// of three for the rows around the one being worked on, and the column sums
// of the row being worked on.
enum StepSlot {
    packedLast = 0,
    packedFirst = 1,
    packedRing = 2,
    columnSlot = 5,
    stepSlotCount = 6
};

// One generation of the grid of side n, at least one block. The pass over
// row r reads rows r-1 and r packed and packs row r+1 into the ring slot of
// row r-2, needed no more.
template <StepPath path>
static STEP_INLINE void stepGrid(int** grid, int n, unsigned char* scratch, size_t rowBytes)
{
    auto slot = [&](int which) { return scratch + which * rowBytes + stepRowLead; };
    auto packedRow = [&](int r) { return slot(packedRing + r % 3); };
    packRow<path>(grid[n - 1], slot(packedLast), n);
    packRow<path>(grid[0], slot(packedFirst), n);
    packRow<path>(grid[0], packedRow(0), n);
    for (int r = 0; r < n; r++) {
        StepRow row{};
        row.up = r == 0 ? slot(packedLast) : packedRow(r - 1);
        row.mid = packedRow(r);
        row.columns = slot(columnSlot);
        row.out = grid[r];
        row.ahead = grid[(r + 2) % n];
        if (r + 1 < n) {
            row.below = grid[r + 1];
            row.down = packedRow(r + 1);
            stepRow<path, true>(row, n);
        } else {
            row.down = slot(packedFirst);
            stepRow<path, false>(row, n);
        }
    }
}

// live[c] becomes 1 where row[c] holds exactly 1 and 0 elsewhere, in blocks
// of 32 that the compiler vectorises for the target it is built for (it does
// so only for fixed trip counts).
static STEP_INLINE void liveCellsInOrder(const int* __restrict row, unsigned char* __restrict live,
                                         int n)
{
    const int block = 32;
    int c = 0;
    for (; c + block <= n; c += block) {
        for (int k = 0; k < block; k++) {
            live[c + k] = row[c + k] == 1;
        }
    }
    for (; c < n; c++) {
        live[c] = row[c] == 1;
    }
}

// ---- The three builds and the scratch they share

// The packed rows and column sums of the step (stepSlotCount rows of
// stepRowBytes), kept from one step to the next.
static std::vector<unsigned char> stepScratch;
static size_t stepScratchRowBytes = 0;

bool reserveStepScratch(int n)
{
    const size_t rowBytes = stepRowBytes(n);
    if (stepScratchRowBytes == rowBytes) {
        return true;
    }
    try {
        stepScratch.assign(stepSlotCount * rowBytes + 64, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    stepScratchRowBytes = rowBytes;
    return true;
}

// The scratch's first row, on a cache line.
static unsigned char* alignedScratch()
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(stepScratch.data());
    return stepScratch.data() + (64 - at % 64) % 64;
}

static void stepGridPortable(int** grid, int n)
{
    stepGrid<STEP_PORTABLE>(grid, n, alignedScratch(), stepScratchRowBytes);
}

static void liveCellsPortable(const int* row, unsigned char* live, int n)
{
    liveCellsInOrder(row, live, n);
}

#if STEP_X86
// SSE2 is every x86-64's, and a choice at run time on i386, whose baseline
// lacks it.
__attribute__((target("sse2"))) static void stepGridBaseline(int** grid, int n)
{
    stepGrid<STEP_BASELINE>(grid, n, alignedScratch(), stepScratchRowBytes);
}

__attribute__((target("sse2"))) static void liveCellsBaseline(const int* row, unsigned char* live,
                                                              int n)
{
    liveCellsInOrder(row, live, n);
}

__attribute__((target("avx2"))) static void stepGridAvx2(int** grid, int n)
{
    stepGrid<STEP_AVX2>(grid, n, alignedScratch(), stepScratchRowBytes);
}

__attribute__((target("avx2"))) static void liveCellsAvx2(const int* row, unsigned char* live,
                                                          int n)
{
    liveCellsInOrder(row, live, n);
}

bool stepPathAvailable(StepPath path)
{
    __builtin_cpu_init();
    switch (path) {
    case STEP_AVX2:
        return __builtin_cpu_supports("avx2") != 0;
    case STEP_BASELINE:
        return __builtin_cpu_supports("sse2") != 0;
    default:
        return true;
    }
}

void stepGridOn(StepPath path, int** grid, int n)
{
    switch (path) {
    case STEP_AVX2:
        stepGridAvx2(grid, n);
        break;
    case STEP_BASELINE:
        stepGridBaseline(grid, n);
        break;
    default:
        stepGridPortable(grid, n);
        break;
    }
}

void liveCellsOn(StepPath path, const int* row, unsigned char* live, int n)
{
    switch (path) {
    case STEP_AVX2:
        liveCellsAvx2(row, live, n);
        break;
    case STEP_BASELINE:
        liveCellsBaseline(row, live, n);
        break;
    default:
        liveCellsPortable(row, live, n);
        break;
    }
}
#else
// Only the portable path is built for other processors.
bool stepPathAvailable(StepPath path)
{
    return path == STEP_PORTABLE;
}

void stepGridOn(StepPath /*path*/, int** grid, int n)
{
    stepGridPortable(grid, n);
}

void liveCellsOn(StepPath /*path*/, const int* row, unsigned char* live, int n)
{
    liveCellsPortable(row, live, n);
}
#endif

StepPath fastestStepPath()
{
    if (stepPathAvailable(STEP_AVX2)) {
        return STEP_AVX2;
    }
    return stepPathAvailable(STEP_BASELINE) ? STEP_BASELINE : STEP_PORTABLE;
}
