// step_kernel: the generation step's vector loops for boards of at least one
// block a side, built for every x86-64 processor (16-byte vectors, SSE2) and
// for AVX2 (32-byte ones), which give the same grid. utility chooses which
// one runs. Nothing here touches SDL or the program's globals.
#pragma once

// The processor path a step or a copy of live cells runs on.
enum StepPath {
    STEP_BASELINE, // 16-byte vectors, which every x86-64 runs
    STEP_AVX2      // 32-byte vectors; only where stepAvx2Available()
};

// The smallest side each path steps: one block of its cells a row.
constexpr int baselineStepSide = 16;
constexpr int avx2StepSide = 32;

// Whether the processor runs AVX2 instructions.
bool stepAvx2Available();

// Makes sure the rows a step of side n works in are there; they are kept
// from one step to the next, so a step allocates nothing once the size is
// known. Returns false when the memory is refused.
[[nodiscard]] bool reserveStepScratch(int n);

// Advances the grid of side n (grid[row][col], each cell 0 or 1, or any other
// value, which counts as dead) one generation in place, by B3/S23 with wrap-
// around at all four edges: the rows keep their storage and hold only 0 and 1
// afterwards. n is at least the path's smallest side, and reserveStepScratch(n)
// came first.
void stepGridOn(StepPath path, int** grid, int n);

// live[c] becomes 1 where row[c] holds exactly 1 and 0 elsewhere, for c from
// 0 to n-1 (any n from 1), on the given path.
void liveCellsOn(StepPath path, const int* row, unsigned char* live, int n);
