// The torus generation step on dense random soups, one core. Run with
//   taskset -c 3 build/bench/torus_life/torus_bench --benchmark_filter=Step
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The figures to read are per_cell (seconds per cell per generation), floor
// (seconds per cell to read and write every cell of the same grid once, in
// place, with the widest vectors the processor runs: what no step can beat)
// and vs_floor, their ratio. Each timing of the step is followed by one of
// the floor on the same grid, so both see the machine as it is at that
// moment, however its speed moves. avx2:1 runs the step's AVX2 loops,
// avx2:0 its SSE2 ones (the portable ones on a processor without SSE2); both
// are held against the same floor.
#include "map.h"
#include "step_kernel.h"
#include "utility.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

static void fillSoup(int n, int percentLive)
{
    MAPSIZE.store(n);
    std::mt19937 random(2024);
    std::vector<Cell> live;
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            if (static_cast<int>(random() % 100) < percentLive) {
                live.push_back(Cell{static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(c)});
            }
        }
    }
    createMapWithCells(live, 0, 0);
}

// Reads and writes every cell of every row once, in place, a whole vector
// at a time: the memory traffic of a step with no work in it. Flipping keeps
// the cells 0 or 1. Written with GCC vector types and built, like the step's
// kernels, for every x86-64 processor (16 bytes) and for AVX2 (32 bytes);
// the widest the processor runs is the floor of every step path.
typedef int Ints16 __attribute__((vector_size(16)));
typedef int Ints32 __attribute__((vector_size(32)));
#pragma GCC diagnostic ignored "-Wpsabi"

template <typename Ints>
static inline __attribute__((always_inline)) void flipEveryCell(int** grid, int n)
{
    constexpr int lanes = sizeof(Ints) / sizeof(int);
    for (int r = 0; r < n; r++) {
        int* row = grid[r];
        int c = 0;
        for (; c + lanes <= n; c += lanes) {
            Ints v;
            std::memcpy(&v, row + c, sizeof v);
            v ^= 1;
            std::memcpy(row + c, &v, sizeof v);
        }
        for (; c < n; c++) {
            row[c] ^= 1;
        }
    }
}

static void flipEveryCellBaseline(int** grid, int n)
{
    flipEveryCell<Ints16>(grid, n);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) static void flipEveryCellAvx2(int** grid, int n)
{
    flipEveryCell<Ints32>(grid, n);
}
#else
static void flipEveryCellAvx2(int** grid, int n)
{
    flipEveryCellBaseline(grid, n);
}
#endif

static void touchEveryCell(int** grid, int n)
{
    if (stepPathAvailable(STEP_AVX2)) {
        flipEveryCellAvx2(grid, n);
    } else {
        flipEveryCellBaseline(grid, n);
    }
    benchmark::ClobberMemory();
}

static void StepRandomSoup(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int n = static_cast<int>(state.range(0));
    const bool avx2 = state.range(1) != 0;
    if (avx2 && !stepPathAvailable(STEP_AVX2)) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    const StepPath savedPath = stepLoopsPath;
    if (avx2) {
        stepLoopsPath = STEP_AVX2;
    } else {
        stepLoopsPath = stepPathAvailable(STEP_BASELINE) ? STEP_BASELINE : STEP_PORTABLE;
    }
    fillSoup(n, 35);
    updateMap(map); // the scratch rows are made on the first step and kept
    touchEveryCell(map, n);
    touchEveryCell(map, n);
    // Small boards take several steps per timing (per iteration), so the
    // clock costs nothing.
    const int batch = std::max(1, 65536 / (n * n));
    Clock::duration stepping{};
    Clock::duration flooring{};
    int sinceRefill = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < batch; i++) {
            updateMap(map);
        }
        benchmark::DoNotOptimize(map[n / 2][n / 2]);
        const Clock::time_point stepped = Clock::now();
        // Two passes leave every cell as it was.
        for (int i = 0; i < batch; i++) {
            touchEveryCell(map, n);
            touchEveryCell(map, n);
        }
        const Clock::time_point floored = Clock::now();
        stepping += stepped - start;
        flooring += floored - stepped;
        state.SetIterationTime(std::chrono::duration<double>(stepped - start).count());
        // A soup settles into still lifes; refill now and then so the
        // board stays busy, outside the timed regions.
        sinceRefill += batch;
        if (sinceRefill >= 64) {
            fillSoup(n, 35);
            sinceRefill = 0;
        }
    }
    const double cells = static_cast<double>(n) * n;
    const double steps = static_cast<double>(state.iterations()) * batch;
    const double perCell = std::chrono::duration<double>(stepping).count() / steps / cells;
    const double floor = std::chrono::duration<double>(flooring).count() / (2 * steps) / cells;
    state.counters["per_step"] = perCell * cells;
    state.counters["per_cell"] = perCell;
    state.counters["floor"] = floor;
    state.counters["vs_floor"] = perCell / floor;
    stepLoopsPath = savedPath;
}
// Arguments: MAPSIZE, and 1 for the AVX2 loops or 0 for the baseline ones.
BENCHMARK(StepRandomSoup)
    ->ArgNames({"N", "avx2"})
    ->ArgsProduct({{20, 256, 1080, 2160}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
