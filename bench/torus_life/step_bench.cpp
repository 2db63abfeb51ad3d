// The torus generation step on dense random soups, one core. Run with
//   build/bench/torus_life/torus_bench --benchmark_filter=Step
// The figure to read is per_cell: seconds per cell per generation.
#include "map.h"
#include "utility.h"

#include <benchmark/benchmark.h>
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

static void StepRandomSoup(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    fillSoup(n, 35);
    updateMap(map); // the scratch grid is made on the first step and kept
    for (auto _ : state) {
        updateMap(map);
        benchmark::DoNotOptimize(map[n / 2][n / 2]);
        // A soup settles into still lifes; refill now and then so the
        // board stays busy, outside the timed region.
        if (state.iterations() % 64 == 63) {
            state.PauseTiming();
            fillSoup(n, 35);
            state.ResumeTiming();
        }
    }
    // Time per cell per generation, printed with an SI prefix (p, n).
    state.counters["per_cell"] = benchmark::Counter(static_cast<double>(n) * n,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(StepRandomSoup)->Arg(20)->Arg(256)->Arg(1080)->Arg(2160)->Unit(benchmark::kMicrosecond);
