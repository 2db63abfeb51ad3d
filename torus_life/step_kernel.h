// step_kernel: the generation step's inner loops, written once as templates
// over GCC vector types and built by utility.cpp for every x86-64 processor
// (16-byte vectors) and for AVX2 (32-byte ones). Private to utility.cpp, which
// defines the rule tables before it includes this file, so that the tables
// fold into a few compares.
//
// The step works on packed rows: one byte per cell, 0xFF for a cell that
// holds exactly 1 and 0 for any other value. A row is packed block by block,
// a block being the cells of four vectors of ints (16 cells with 16-byte
// vectors, 32 with 32-byte ones). Within a block the bytes are not in the
// cells' order: byte k of word lane i holds cell k * lanes + i, so that one
// compare of ints and a mask (or a blend) put the cells of a whole int vector
// into one byte plane, and the way back to ints is a shift and a mask, with
// no byte shuffle either way. Byte 0 of a block is still its first cell and its last
// byte its last cell.
//
// A row of n cells (n at least one block) is its whole blocks, then, when n
// is not a multiple of the block, one more block holding its last cells (it
// overlaps the one before it: those cells are computed twice, alike). After
// its blocks a packed row keeps, with an overlapping block, the two cells the
// neighbours of the last two blocks need (setEndBytes). Every old value the
// step needs is kept packed, so each next row goes straight into the grid:
// the grid is read once and written once per step.
//
// The 3x3 sums come from column sums (each cell and the cells above and
// below it), made once per block and moved along a row in registers. On
// sides 1 and 2 the wrapped neighbours are the same cells again, which
// counts each of the eight offsets one by one as survivingNeighbors does;
// those sides, smaller than a block, are stepped cell by cell
// (stepSmallGrid) from the same rule.
#pragma once

#include "utility.h"

#include <cstddef>
#include <cstring>

// The helpers below that take or give a vector are always inlined, so no
// call ever passes one and the ABI GCC warns about never comes into play.
// (The warning comes where the templates are instantiated, in the file that
// includes this one, so it stays off there too.)
#pragma GCC diagnostic ignored "-Wpsabi"

#define STEP_INLINE inline __attribute__((always_inline))

typedef unsigned Words16 __attribute__((vector_size(16)));
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef unsigned Words32 __attribute__((vector_size(32)));
typedef unsigned char Bytes32 __attribute__((vector_size(32)));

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

// Room kept before a packed row's first block, so that the blocks start on
// a cache line.
static const size_t stepRowLead = 64;

// The bytes of one packed row of side n, its lead and its end bytes
// included, a multiple of 64 so that every row starts on a cache line.
static inline size_t stepRowBytes(int n, int cells)
{
    const size_t blocks = static_cast<size_t>(n) / cells + 1;
    const size_t bytes = stepRowLead + blocks * cells + cells;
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

// Where cell `cell` of a block lies among the block's bytes.
template <typename Words> static inline int byteOfCell(int cell)
{
    return 4 * (cell % lanesOf<Words>)+cell / lanesOf<Words>;
}

// The block of the grid cells from cells[0], packed: byte plane k takes the
// ints cells[k * lanes .. k * lanes + lanes - 1]. Each compare gives a whole
// word of 0xFF or 0 per cell; the planes are then taken from them byte by
// byte, by a blend where the vectors have one (AVX2's byte blend is one
// instruction) and by masks where they do not.
template <typename Words> static STEP_INLINE Words packBlock(const int* cells)
{
    typedef typename BytesOf<Words>::type Bytes;
    constexpr int lanes = lanesOf<Words>;
    Words live[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; k++) {
        live[k] = (Words)(loadVector<Words>(cells + static_cast<std::ptrdiff_t>(k) * lanes) == 1u);
    }
    if constexpr (sizeof(Words) == 32) {
        const Bytes plane1 = (Bytes)((Words){} + 0x0000FF00u) != 0;
        const Bytes plane3 = (Bytes)((Words){} + 0xFF000000u) != 0;
        const Bytes upper = (Bytes)((Words){} + 0xFFFF0000u) != 0;
        const Bytes low = plane1 ? (Bytes)live[1] : (Bytes)live[0];
        const Bytes high = plane3 ? (Bytes)live[3] : (Bytes)live[2];
        return (Words)(upper ? high : low);
    } else {
        return (live[0] & 0xFFu) | (live[1] & 0xFF00u) | (live[2] & 0xFF0000u) |
               (live[3] & 0xFF000000u);
    }
}

// The grid cells of a block of next states (bytes 0xFF or 0), stored as ints
// 1 or 0 from out[0]: one bit of each byte, the top one for the last plane.
template <typename Words> static STEP_INLINE void storeStates(const Words& states, int* out)
{
    constexpr int lanes = lanesOf<Words>;
#pragma GCC unroll 4
    for (int k = 0; k < 4; k++) {
        const Words cells = k == 3 ? states >> 31 : (states >> (8 * k)) & 1u;
        storeVector(out + static_cast<std::ptrdiff_t>(k) * lanes, cells);
    }
}

// The 3x3 sums of a block, from the column sums (each cell and the cells
// above and below it) of the block itself (here), of the block before it,
// whose last lane holds in its last plane the column just before, and of the
// block after it, whose first lane holds in plane 0 the column just after. A
// cell's left neighbour is in the lane before, or for lane 0 in the last lane
// of the plane before: shifting the words by one byte moves every plane into
// the next one, and the column before comes into plane 0. The right
// neighbours likewise, the other way.
template <typename Words>
static STEP_INLINE Words squareSums(const Words& before, const Words& here, const Words& after)
{
    typedef typename BytesOf<Words>::type Bytes;
    const Words early = (here << 8) | (before >> 24);
    const Words late = (here >> 8) | (after << 24);
    Words left;
    Words right;
    if constexpr (lanesOf<Words> == 8) {
        left = __builtin_shufflevector(early, here, 7, 8, 9, 10, 11, 12, 13, 14);
        right = __builtin_shufflevector(here, late, 1, 2, 3, 4, 5, 6, 7, 8);
    } else {
        left = __builtin_shufflevector(early, here, 3, 4, 5, 6);
        right = __builtin_shufflevector(here, late, 1, 2, 3, 4);
    }
    return (Words)((Bytes)here + (Bytes)left + (Bytes)right);
}

// The next states (bytes 0xFF or 0) of a block from its cells' own bytes and
// the sums of their 3x3 squares. Live bytes are 0xFF, that is -1, so the sums
// are the counts negated, and self less the sum is the count of live
// neighbours. The tables are read at constant indices only, so they fold into
// one compare for each count that is yes.
template <typename Words> static STEP_INLINE Words nextStates(const Words& self, const Words& sums)
{
    typedef typename BytesOf<Words>::type Bytes;
    const Bytes live = (Bytes)self;
    const Bytes count = live - (Bytes)sums;
    Bytes next = {};
#pragma GCC unroll 9
    for (int k = 0; k < 9; k++) {
        const bool born = bornRule[k] != 0;
        const bool kept = surviveRule[k] != 0;
        const Bytes is = (Bytes)(count == static_cast<unsigned char>(k));
        if (born && kept) {
            next |= is;
        } else if (kept) {
            next |= is & live;
        } else if (born) {
            next |= is & ~live;
        }
    }
    return (Words)next;
}

// Sets the end bytes of a packed row of side n once its blocks are there:
// with an overlapping block, the cell after the last whole block at `ends`
// and the cell before the overlapping block at `ends + 1`.
template <typename Words> static STEP_INLINE void setEndBytes(unsigned char* packed, int n)
{
    constexpr int cells = blockCells<Words>;
    const int whole = n / cells;
    if (n % cells == 0) {
        return;
    }
    const int ends = (whole + 1) * cells;
    const int overlapFirst = n - cells;
    const int lastWholeFirst = (whole - 1) * cells;
    const int afterWhole = whole * cells;
    packed[ends] = packed[afterWhole + byteOfCell<Words>(afterWhole - overlapFirst)];
    packed[ends + 1] =
        packed[lastWholeFirst + byteOfCell<Words>(overlapFirst - 1 - lastWholeFirst)];
}

// Packs grid row `row` into packed, its end bytes included.
template <typename Words>
static STEP_INLINE void packRow(const int* __restrict row, unsigned char* __restrict packed, int n)
{
    constexpr int cells = blockCells<Words>;
    const int whole = n / cells;
    for (int b = 0; b < whole; b++) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(b) * cells;
        storeVector(packed + at, packBlock<Words>(row + at));
    }
    if (n % cells != 0) {
        storeVector(packed + static_cast<std::ptrdiff_t>(whole) * cells,
                    packBlock<Words>(row + n - cells));
    }
    setEndBytes<Words>(packed, n);
}

// The rows one pass over grid row r reads and writes: up, mid and down, rows
// r-1, r and r+1 packed; below, grid row r+1, which the pass packs into down
// as it goes, unless below is null and down holds it already; ahead, grid
// row r+2 (wrapped), which the pass asks the processor to fetch, so that the
// next pass finds it in the cache (on large boards the grid does not fit in
// it, and the next row is a separate block of memory); out, grid row r, which
// takes the next states.
struct StepRow {
    const int* ahead;
    const int* below;
    const unsigned char* up;
    const unsigned char* mid;
    unsigned char* down;
    int* out;
};

// Block b of a row pass, whose first grid cell is first, from the column sums
// of the blocks around it.
template <typename Words>
static STEP_INLINE void stepBlock(const StepRow& row, int b, int first, const Words& before,
                                  const Words& here, const Words& after)
{
    const Words self =
        loadVector<Words>(row.mid + static_cast<std::ptrdiff_t>(b) * blockCells<Words>);
    storeStates(nextStates(self, squareSums(before, here, after)), row.out + first);
}

// The sums of the three packed rows' bytes at byte at, a block of them.
template <typename Words> static STEP_INLINE Words columnSums(const StepRow& row, int at)
{
    typedef typename BytesOf<Words>::type Bytes;
    return (Words)(loadVector<Bytes>(row.up + at) + loadVector<Bytes>(row.mid + at) +
                   loadVector<Bytes>(row.down + at));
}

// The sum of the three packed rows' end byte at, in every lane's plane 0.
template <typename Words> static STEP_INLINE Words endColumnSum(const StepRow& row, int at)
{
    const Words none = {};
    return none + static_cast<unsigned char>(row.up[at] + row.mid[at] + row.down[at]);
}

// One pass over a row. The row below is packed a block ahead of the block
// being computed, so that reading the grid overlaps the arithmetic, each
// block stored whole just before the load that reads it back. Its last block
// and its first are packed first: block 0 needs the column just before it,
// the grid's last. The whole blocks but the last go through one loop with no
// case in it, each block's column sums made once; then the last whole block
// and the overlapping one, whose neighbours come from the end bytes.
template <typename Words, bool packBelow> static STEP_INLINE void stepRow(const StepRow& row, int n)
{
    constexpr int cells = blockCells<Words>;
    const int whole = n / cells;
    const bool overlap = n % cells != 0;
    const int ends = (whole + (overlap ? 1 : 0)) * cells;
    const int lastBlock = ends / cells - 1;
    auto pack = [&](int b, int first) {
        if constexpr (packBelow) {
            storeVector(row.down + static_cast<std::ptrdiff_t>(b) * cells,
                        packBlock<Words>(row.below + first));
        }
    };
    pack(lastBlock, n - cells);
    pack(0, 0);
    const Words firstColumns = columnSums<Words>(row, 0);
    // The last block ends with cell n-1, the column before cell 0.
    Words before = columnSums<Words>(row, lastBlock * cells);
    Words here = firstColumns;
    for (int b = 0; b + 1 < whole; b++) {
        const int* next = row.ahead + static_cast<std::ptrdiff_t>(b) * cells;
        __builtin_prefetch(next);
        __builtin_prefetch(next + 16);
        pack(b + 1, (b + 1) * cells);
        const Words after = columnSums<Words>(row, (b + 1) * cells);
        stepBlock(row, b, b * cells, before, here, after);
        before = here;
        here = after;
    }
    if constexpr (packBelow) {
        setEndBytes<Words>(row.down, n);
    }
    const int lastWhole = whole - 1;
    if (!overlap) {
        stepBlock(row, lastWhole, lastWhole * cells, before, here, firstColumns);
    } else {
        stepBlock(row, lastWhole, lastWhole * cells, before, here, endColumnSum<Words>(row, ends));
        stepBlock(row, whole, n - cells, endColumnSum<Words>(row, ends + 1) << 24,
                  columnSums<Words>(row, whole * cells), firstColumns);
    }
}

// The packed rows a step keeps, each stepRowBytes long from the start of the
// scratch: the old last and first rows (the first row's upper neighbour and
// the last row's lower one, once the grid holds new values there), and a ring
// of three for the rows around the one being worked on.
enum StepSlot { packedLast = 0, packedFirst = 1, packedRing = 2, stepSlotCount = 5 };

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

// One generation of a grid smaller than a block, cell by cell: the live
// cells first, then each cell's eight wrapped offsets counted one by one.
static inline void stepSmallGrid(int** grid, int n)
{
    static const int largest = 16;
    unsigned char live[largest][largest];
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            live[r][c] = grid[r][c] == 1 ? 1 : 0;
        }
    }
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            int count = 0;
            for (int dr = -1; dr <= 1; dr++) {
                for (int dc = -1; dc <= 1; dc++) {
                    if (dr != 0 || dc != 0) {
                        count += live[(r + dr + n) % n][(c + dc + n) % n];
                    }
                }
            }
            const int* rule = live[r][c] != 0 ? surviveRule : bornRule;
            grid[r][c] = rule[count] != 0 ? 1 : 0;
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
