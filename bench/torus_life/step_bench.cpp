// The torus generation step on dense random soups, one core. Run with
//   taskset -c 3 build/bench/torus_life/torus_bench --benchmark_filter=Step
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The figures to read are per_cell (seconds per cell per generation), floor
// (seconds per cell to read and write every cell of the same grid once, in
// place: what no step can beat) and vs_floor, their ratio. The floor is
// measured in the same run right after the step, so both see the same
// machine; other work slows the floor (memory) more than the step (mostly
// arithmetic), so a loaded machine shows a lower ratio. avx2:1 runs the
// step's AVX2 loops, avx2:0 its baseline ones.
#include "map.h"
#include "utility.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>

static void fillSoup(int n, int percentLive)
{
    MAPSIZE.store(n);
    initMap();
    std::mt19937 random(2024);
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            map[r][c] = static_cast<int>(random() % 100) < percentLive ? 1 : 0;
        }
    }
}

// Reads and writes every cell of every row once, in place, in blocks the
// compiler vectorises: the memory traffic of a step with no work in it.
// Flipping keeps the cells 0 or 1.
static void touchEveryCell(int** grid, int n)
{
    const int block = 16;
    for (int r = 0; r < n; r++) {
        int* row = grid[r];
        int c = 0;
        for (; c + block <= n; c += block) {
            for (int k = 0; k < block; k++) {
                row[c + k] ^= 1;
            }
        }
        for (; c < n; c++) {
            row[c] ^= 1;
        }
    }
    benchmark::ClobberMemory();
}

// Seconds per cell of touchEveryCell on the current grid, over as many
// passes as the step ran (at least 64, after two to warm the caches).
static double floorPerCell(int n, std::int64_t passes)
{
    passes = passes < 64 ? 64 : passes;
    touchEveryCell(map, n);
    touchEveryCell(map, n);
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < passes; i++) {
        touchEveryCell(map, n);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / static_cast<double>(passes) / (static_cast<double>(n) * n);
}

static void StepRandomSoup(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int n = static_cast<int>(state.range(0));
    const bool avx2 = state.range(1) != 0;
    if (avx2 && !stepAvx2Available()) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    const bool savedAvx2 = stepUsesAvx2;
    stepUsesAvx2 = avx2;
    fillSoup(n, 35);
    updateMap(map); // the scratch rows are made on the first step and kept
    Clock::duration refilling{};
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        updateMap(map);
        benchmark::DoNotOptimize(map[n / 2][n / 2]);
        // A soup settles into still lifes; refill now and then so the
        // board stays busy, outside the timed region.
        if (state.iterations() % 64 == 63) {
            const Clock::time_point pause = Clock::now();
            state.PauseTiming();
            fillSoup(n, 35);
            state.ResumeTiming();
            refilling += Clock::now() - pause;
        }
    }
    const std::chrono::duration<double> stepping = Clock::now() - start - refilling;
    const double cells = static_cast<double>(n) * n;
    const double steps = static_cast<double>(state.iterations());
    // Time per cell per generation, printed with an SI prefix (p, n).
    state.counters["per_cell"] = benchmark::Counter(
        cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    const double floor = floorPerCell(n, state.iterations());
    state.counters["floor"] = floor;
    state.counters["vs_floor"] = stepping.count() / steps / cells / floor;
    stepUsesAvx2 = savedAvx2;
}
// Arguments: MAPSIZE, and 1 for the AVX2 loops or 0 for the baseline ones.
BENCHMARK(StepRandomSoup)
    ->ArgNames({"N", "avx2"})
    ->ArgsProduct({{20, 256, 1080, 2160}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
