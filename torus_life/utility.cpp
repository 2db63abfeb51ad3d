// utility: neighbour count and generation step of the torus.
#include "utility.h"

#include "map.h"

#include <cstdint>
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

// The rule tables above are defined before the kernels are read, so that
// the kernels fold them.
#include "step_kernel.h"

// The packed rows and horizontal sums of the step, kept from one step to the
// next, so a step allocates nothing once the size is known.
static std::vector<unsigned char> stepScratch;
static size_t stepScratchRowBytes = 0;

// Rows of at least this many cells take the 16-byte kernel (SSE2, which
// every x86-64 has) or, from 32 cells and with AVX2, the 32-byte one;
// smaller boards are stepped cell by cell.
static const int smallestVectorSide = blockCells<Words16>;
static const int smallestAvx2Side = blockCells<Words32>;

static unsigned char* reserveStepScratch(int n)
{
    const size_t rowBytes = stepRowBytes(n);
    try {
        if (stepScratchRowBytes != rowBytes) {
            stepScratch.assign(stepSlotCount * rowBytes + 64, 0);
            stepScratchRowBytes = rowBytes;
        }
    } catch (const std::bad_alloc&) {
        // Without scratch storage there is no next generation.
        failOutOfMemory("the scratch grid");
    }
    // The rows start on a cache line.
    const uintptr_t at = reinterpret_cast<uintptr_t>(stepScratch.data());
    return stepScratch.data() + (64 - at % 64) % 64;
}

static void stepGridBaseline(int** grid, int n, unsigned char* scratch)
{
    stepGrid<Words16>(grid, n, scratch, stepScratchRowBytes);
}

static void liveCellsBaseline(const int* row, unsigned char* live, int n)
{
    liveCellsInOrder(row, live, n);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) static void stepGridAvx2(int** grid, int n, unsigned char* scratch)
{
    stepGrid<Words32>(grid, n, scratch, stepScratchRowBytes);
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
// Never chosen (stepUsesAvx2 starts false); here so that the choice below
// reads alike everywhere.
static void stepGridAvx2(int** grid, int n, unsigned char* scratch)
{
    stepGridBaseline(grid, n, scratch);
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

bool stepUsesAvx2 = stepAvx2Available();

void liveCellsOfRow(const int* row, unsigned char* live, int n)
{
    if (stepUsesAvx2) {
        liveCellsAvx2(row, live, n);
    } else {
        liveCellsBaseline(row, live, n);
    }
}

void updateMap(int** grid)
{
    const int n = MAPSIZE.load();
    if (n < smallestVectorSide) {
        stepSmallGrid(grid, n);
        return;
    }
    unsigned char* scratch = reserveStepScratch(n);
    if (stepUsesAvx2 && n >= smallestAvx2Side) {
        stepGridAvx2(grid, n, scratch);
    } else {
        stepGridBaseline(grid, n, scratch);
    }
}
