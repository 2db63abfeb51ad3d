// step_kernel: the generation step's inner loops, written once as templates
// over GCC vector types and built below for every x86-64 processor (16-byte
// vectors) and for AVX2 (32-byte ones). The rule tables are constants here
// (rule_tables.h), so they fold into a few compares.
//
// The step works on packed rows: one byte per cell, in the cells' order,
// 0xFF for a cell that holds exactly 1 and 0 for any other value. A row is
// packed block by block, a block being the cells of four vectors of ints (16
// cells with 16-byte vectors, 32 with 32-byte ones): the ints are narrowed to
// bytes with signed saturation, which leaves 1 exactly where the int was 1,
// and one byte compare gives the block. A row of n cells (n at least one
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

// Declares the processor's vector built-ins (the narrowing and widening
// below); each is only reached from a kernel built for a processor that has it.
#include <immintrin.h>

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
// The types the processor's narrowing built-ins take and give.
typedef int SignedWords16 __attribute__((vector_size(16)));
typedef short SignedHalves16 __attribute__((vector_size(16)));
typedef char SignedBytes16 __attribute__((vector_size(16)));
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

// Word lanes in a vector, and cells (bytes) in a block.
template <typename Words> constexpr int lanesOf = sizeof(Words) / sizeof(unsigned);
template <typename Words> constexpr int blockCells = sizeof(Words);
static_assert(blockCells<Words16> == baselineStepSide, "the baseline path steps whole blocks");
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

// The block of the grid cells from cells[0], packed. Narrowing with signed
// saturation keeps 1 as 1 and takes every other int to something else (0,
// the ends of the narrower range, or the int itself when it fits), so one
// compare of bytes tells the live cells. The 32-byte narrowing works within
// each half of the vector: its words come out in the order 0, 2, 4, 6, 1, 3,
// 5, 7 of the cells' quarters, which one word permutation puts right.
template <typename Words> static STEP_INLINE Words packBlock(const int* cells)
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
// out[0]. With AVX2 each quarter is one zero extension of eight bytes,
// brought to the bottom of a half first where they are not; the 16-byte
// build interleaves with zeros twice.
template <typename Words> static STEP_INLINE void widenStates(const Words& states, int* out)
{
    constexpr std::ptrdiff_t lanes = lanesOf<Words>;
    if constexpr (sizeof(Words) == 32) {
        const SignedBytes32 bytes = (SignedBytes32)states;
        const SignedBytes16 quarters[4] = {
            __builtin_shufflevector(bytes, bytes, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                    15),
            __builtin_shufflevector(bytes, bytes, 8, 9, 10, 11, 12, 13, 14, 15, 8, 9, 10, 11, 12,
                                    13, 14, 15),
            __builtin_shufflevector(bytes, bytes, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                    28, 29, 30, 31),
            __builtin_shufflevector(bytes, bytes, 24, 25, 26, 27, 28, 29, 30, 31, 24, 25, 26, 27,
                                    28, 29, 30, 31),
        };
#pragma GCC unroll 4
        for (int k = 0; k < 4; k++) {
            storeVector(out + k * lanes, zeroExtendLowBytes(quarters[k]));
        }
    } else {
        typedef unsigned short Halves __attribute__((vector_size(16)));
        const Bytes16 bytes = (Bytes16)states;
        const Bytes16 zero = {};
        const Halves low = (Halves)__builtin_shufflevector(bytes, zero, 0, 16, 1, 17, 2, 18, 3, 19,
                                                           4, 20, 5, 21, 6, 22, 7, 23);
        const Halves high = (Halves)__builtin_shufflevector(bytes, zero, 8, 24, 9, 25, 10, 26, 11,
                                                            27, 12, 28, 13, 29, 14, 30, 15, 31);
        const Halves none = {};
        const Words quarters[4] = {
            (Words)__builtin_shufflevector(low, none, 0, 8, 1, 9, 2, 10, 3, 11),
            (Words)__builtin_shufflevector(low, none, 4, 12, 5, 13, 6, 14, 7, 15),
            (Words)__builtin_shufflevector(high, none, 0, 8, 1, 9, 2, 10, 3, 11),
            (Words)__builtin_shufflevector(high, none, 4, 12, 5, 13, 6, 14, 7, 15),
        };
#pragma GCC unroll 4
        for (int k = 0; k < 4; k++) {
            storeVector(out + k * lanes, quarters[k]);
        }
    }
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
template <typename Words>
static STEP_INLINE void packRow(const int* __restrict row, unsigned char* __restrict packed, int n)
{
    for (int first = 0; first < n; first = nextBlock<Words>(first, n)) {
        storeVector(packed + first, packBlock<Words>(row + first));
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
template <typename Words, bool packBelow>
static STEP_INLINE void columnBlock(const StepRow& row, int first)
{
    typedef typename BytesOf<Words>::type Bytes;
    // The same cells of the row after next, two cache lines of them.
    __builtin_prefetch(row.ahead + first);
    __builtin_prefetch(row.ahead + first + 16);
    Bytes down;
    if constexpr (packBelow) {
        down = (Bytes)packBlock<Words>(row.below + first);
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
template <typename Words, bool packBelow> static STEP_INLINE void stepRow(const StepRow& row, int n)
{
    typedef typename BytesOf<Words>::type Bytes;
    constexpr int cells = blockCells<Words>;
    columnBlock<Words, packBelow>(row, n - cells);
    columnBlock<Words, packBelow>(row, 0);
    row.columns[-1] = row.columns[n - 1];
    row.columns[n] = row.columns[0];
    for (int first = nextBlock<Words>(0, n); first < n - cells;
         first = nextBlock<Words>(first, n)) {
        columnBlock<Words, packBelow>(row, first);
    }
    for (int first = 0; first < n; first = nextBlock<Words>(first, n)) {
        const unsigned char* at = row.columns + first;
        const Bytes sums =
            loadVector<Bytes>(at - 1) + loadVector<Bytes>(at) + loadVector<Bytes>(at + 1);
        widenStates(nextStates(loadVector<Words>(row.mid + first), (Words)sums), row.out + first);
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
template <typename Words>
static STEP_INLINE void stepGrid(int** grid, int n, unsigned char* scratch, size_t rowBytes)
{
    auto slot = [&](int which) { return scratch + which * rowBytes + stepRowLead; };
    auto packedRow = [&](int r) { return slot(packedRing + r % 3); };
    packRow<Words>(grid[n - 1], slot(packedLast), n);
    packRow<Words>(grid[0], slot(packedFirst), n);
    packRow<Words>(grid[0], packedRow(0), n);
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
            stepRow<Words, true>(row, n);
        } else {
            row.down = slot(packedFirst);
            stepRow<Words, false>(row, n);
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

// ---- The two builds and the scratch they share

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

static void stepGridBaseline(int** grid, int n)
{
    stepGrid<Words16>(grid, n, alignedScratch(), stepScratchRowBytes);
}

static void liveCellsBaseline(const int* row, unsigned char* live, int n)
{
    liveCellsInOrder(row, live, n);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) static void stepGridAvx2(int** grid, int n)
{
    stepGrid<Words32>(grid, n, alignedScratch(), stepScratchRowBytes);
}

__attribute__((target("avx2"))) static void liveCellsAvx2(const int* row, unsigned char* live,
                                                          int n)
{
    liveCellsInOrder(row, live, n);
}

bool stepAvx2Available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#else
// Never chosen (stepAvx2Available is false); here so that the choice below
// reads alike everywhere.
static void stepGridAvx2(int** grid, int n)
{
    stepGridBaseline(grid, n);
}

static void liveCellsAvx2(const int* row, unsigned char* live, int n)
{
    liveCellsBaseline(row, live, n);
}

bool stepAvx2Available()
{
    return false;
}
#endif

void stepGridOn(StepPath path, int** grid, int n)
{
    if (path == STEP_AVX2) {
        stepGridAvx2(grid, n);
    } else {
        stepGridBaseline(grid, n);
    }
}

void liveCellsOn(StepPath path, const int* row, unsigned char* live, int n)
{
    if (path == STEP_AVX2) {
        liveCellsAvx2(row, live, n);
    } else {
        liveCellsBaseline(row, live, n);
    }
}
