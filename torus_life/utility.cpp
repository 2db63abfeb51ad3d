// utility: neighbour count, generation step and board geometry of the torus.
#include "utility.h"

#include "map.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The step's working storage, kept from one step to the next so that a step
// allocates nothing once the size is known. The next generation is built a
// row at a time and each row goes back into the grid as soon as no later row
// needs its old values, so the grid is read and written once per step and
// the scratch rows stay in the cache: two rows of next states (the one just
// computed and the one before it), the old top row (the bottom row's lower
// neighbour, overwritten by then) and the vertical sums of the current row.
static std::vector<int> nextRows;
static std::vector<int> oldTopRow;
static std::vector<int> columnSums;

// Cells are summed in blocks of this many so that the compiler vectorises
// the loops at -O2 (it only does so for fixed trip counts).
static const int kBlock = 8;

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
    try {
        if (columnSums.size() != side) {
            nextRows.assign(2 * side, 0);
            oldTopRow.assign(side, 0);
            columnSums.assign(side, 0);
        }
    } catch (const std::bad_alloc&) {
        // Without scratch storage there is no next generation: end, clearly.
        std::fprintf(stderr, "Out of memory: cannot allocate the scratch grid.\n");
        std::fflush(stdout);
        std::_Exit(1);
    }
}

// Vertical sums of one row: sums[c] = up[c] + mid[c] + down[c]. The sums
// are scratch storage and never overlap the rows, so __restrict lets the
// compiler vectorise without run-time checks. On sides 1 and 2 two of the
// rows are the same row, which restrict allows since rows are only read.
static void sumColumns(const int* __restrict up, const int* __restrict mid,
                       const int* __restrict down, int* __restrict sums, int n)
{
    int c = 0;
    for (; c + kBlock <= n; c += kBlock) {
        for (int k = 0; k < kBlock; k++) {
            sums[c + k] = up[c + k] + mid[c + k] + down[c + k];
        }
    }
    for (; c < n; c++) {
        sums[c] = up[c] + mid[c] + down[c];
    }
}

// Next states of one row from its vertical sums. Columns 0 and n-1 take
// their outer neighbour from the other edge; on sides 1 and 2 the wrapped
// indices reach the same columns more than once, exactly as the eight
// offsets of survivingNeighbors do.
static void stepRow(const int* __restrict mid, const int* __restrict sums, int* __restrict out,
                    int n)
{
    const int last = n - 1;
    out[0] = nextState(mid[0], sums[last] + sums[0] + sums[1 % n]);
    int c = 1;
    for (; c + kBlock <= last; c += kBlock) {
        for (int k = 0; k < kBlock; k++) {
            const int j = c + k;
            out[j] = nextState(mid[j], sums[j - 1] + sums[j] + sums[j + 1]);
        }
    }
    for (; c < last; c++) {
        out[c] = nextState(mid[c], sums[c - 1] + sums[c] + sums[c + 1]);
    }
    if (last > 0) {
        out[last] = nextState(mid[last], sums[last - 1] + sums[last] + sums[0]);
    }
}

// Cells hold only 0 and 1 (initMap and the toggle write nothing else), so a
// sum of values is the count of live cells.
void updateMap(int** grid)
{
    const int n = MAPSIZE.load();
    reserveStepStorage(n);
    const size_t rowBytes = sizeof(int) * static_cast<size_t>(n);
    int* sums = columnSums.data();
    std::memcpy(oldTopRow.data(), grid[0], rowBytes);

    for (int row = 0; row < n; row++) {
        // Row row-1 still holds its old values here (it is written back only
        // below), and row n-1 is written last, so only the old top row needs
        // keeping aside.
        const int* up = grid[(row - 1 + n) % n];
        const int* down = row + 1 < n ? grid[row + 1] : oldTopRow.data();
        int* next = nextRows.data() + static_cast<size_t>(row % 2) * n;
        sumColumns(up, grid[row], down, sums, n);
        stepRow(grid[row], sums, next, n);
        if (row > 0) {
            const int* previous = nextRows.data() + static_cast<size_t>((row - 1) % 2) * n;
            std::memcpy(grid[row - 1], previous, rowBytes);
        }
    }
    std::memcpy(grid[n - 1], nextRows.data() + static_cast<size_t>((n - 1) % 2) * n, rowBytes);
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
