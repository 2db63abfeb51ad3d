// step_kernel: the generation step's vector loops for boards of at least one
// block a side, built for every processor (16-byte vectors in portable code),
// for SSE2 (16-byte x86 vectors) and for AVX2 (32-byte ones), which all give
// the same grid. utility chooses which one runs. Nothing here touches SDL or
// the program's globals.
#pragma once

// The processor path a step or a copy of live cells runs on.
enum StepPath {
    STEP_PORTABLE, // 16-byte vectors in GCC's vector extensions: every processor
    STEP_BASELINE, // 16-byte SSE2 vectors: every x86-64, and i386 processors with SSE2
    STEP_AVX2      // 32-byte AVX2 vectors
};

// The smallest side each path steps: one block of its cells a row (16 for
// the portable and SSE2 paths, 32 for AVX2).
constexpr int baselineStepSide = 16;
constexpr int avx2StepSide = 32;

// Whether this processor runs path: the portable one always, SSE2 and AVX2
// only on x86 processors that have them (asked at run time).
bool stepPathAvailable(StepPath path);

// The widest path this processor runs: AVX2, else SSE2, else the portable one.
StepPath fastestStepPath();

// Makes sure the rows a step of side n works in are there; they are kept
// from one step to the next, so a step allocates nothing once the size is
// known. Returns false when the memory is refused.
[[nodiscard]] bool reserveStepScratch(int n);

// Advances the grid of side n (grid[row][col], each cell 0 or 1, or any other
// value, which counts as dead) one generation in place, by B3/S23 with wrap-
// around at all four edges: the rows keep their storage and hold only 0 and 1
// afterwards. n is at least the path's smallest side, the path is available,
// and reserveStepScratch(n) came first.
void stepGridOn(StepPath path, int** grid, int n);

// live[c] becomes 1 where row[c] holds exactly 1 and 0 elsewhere, for c from
// 0 to n-1 (any n from 1), on the given path.
void liveCellsOn(StepPath path, const int* row, unsigned char* live, int n);
