// utility: neighbour count and generation step of the torus. The step is the
// rule cell by cell on boards smaller than a vector block, and one of the
// kernel's vector paths (step_kernel) on larger ones.
#include "utility.h"

#include "map.h"
#include "step_kernel.h"

#include <mutex>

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

// The rule as written, on a board smaller than the smallest vector block:
// every cell's count is taken from the current grid (survivingNeighbors reads
// map, which grid is) into a scratch grid, which is then copied back.
static void stepCellByCell(int** grid, int n)
{
    int next[baselineStepSide][baselineStepSide];
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            const int* rule = grid[r][c] == 1 ? surviveRule : bornRule;
            next[r][c] = rule[survivingNeighbors(r, c)] != 0 ? 1 : 0;
        }
    }
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            grid[r][c] = next[r][c];
        }
    }
}

StepPath stepLoopsPath = fastestStepPath();

// The vector path for a board of side n, at least baselineStepSide. A
// processor with AVX2 has SSE2 too.
static StepPath stepPath(int n)
{
    return stepLoopsPath == STEP_AVX2 && n < avx2StepSide ? STEP_BASELINE : stepLoopsPath;
}

void updateMap(int** grid)
{
    const int n = MAPSIZE.load();
    if (n < baselineStepSide) {
        stepCellByCell(grid, n);
        return;
    }
    if (!reserveStepScratch(n)) {
        // Without scratch storage there is no next generation.
        failOutOfMemory("the scratch grid");
    }
    stepGridOn(stepPath(n), grid, n);
}

void stepMap()
{
    std::lock_guard<std::mutex> lock(mapMutex);
    updateMap(map);
    markMapChanged();
}

void liveCellsOfRow(const int* row, unsigned char* live, int n)
{
    liveCellsOn(stepLoopsPath, row, live, n);
}
