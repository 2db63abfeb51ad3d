// bounded_bench.cpp: figures for bounded_life's generation step and redraw.
//
// Step (reglesEvolutions) on a random 0/1 world of N = 20, 500 and 2048 cells
// per side; "per_cell" is the cost of one cell for one generation. It
// needs no display; run it on one core:
//   taskset -c 2 build/bench/bounded_life/bounded_bench --benchmark_filter=Etape
// Redraw (afficherEcran: clear, squares, present) of a random 0/1 world of
// N = 20, 500 and 4096 in the program's 700 by 700 window on SDL's OpenGL
// renderer (Mesa's llvmpipe where there is no GPU). It needs an X display:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bounded_life/bounded_bench
//   --benchmark_filter=Affichage
// The figure to read is the wall time per redraw. PasseValeurs times the one
// pass over the whole world that every redraw makes, without drawing (no
// display needed). Without a filter and under xvfb-run, one run gives all.
#include "fenetre.h"
#include "monde.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// A block for n by n cells, the size set to n, each cell 0 or 1 at random.
static std::vector<int> mondeAuHasard(int n)
{
    taille_monde_delimitee = n;
    std::vector<int> monde = allocationMonde(n);
    std::mt19937 alea(12345);
    for (int& cellule : monde) {
        cellule = static_cast<int>(alea() & 1);
    }
    return monde;
}

static void Etape(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<int> monde = mondeAuHasard(n);
    for (auto _ : state) {
        reglesEvolutions(monde);
        benchmark::DoNotOptimize(monde.data());
        benchmark::ClobberMemory();
    }
    const double cellules = static_cast<double>(n) * n;
    state.SetItemsProcessed(
        static_cast<int64_t>(static_cast<double>(state.iterations()) * cellules));
    // Shown as seconds per cell: 950ps is 0.95 ns a cell and a generation.
    state.counters["per_cell"] = benchmark::Counter(
        cellules, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(Etape)->Arg(20)->Arg(500)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The program's window and renderer, opened once for all the redraw cases on
// the OpenGL renderer. False when there is no display or no such renderer.
static bool ouvreFenetre()
{
    static bool ouverte = false;
    static bool essayee = false;
    if (!essayee) {
        essayee = true;
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        initSDL2();
        SDL_RendererInfo info;
        ouverte = renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 &&
                  SDL_strcmp(info.name, "opengl") == 0;
    }
    return ouverte;
}

static void Affichage(benchmark::State& state)
{
    if (!ouvreFenetre()) {
        state.SkipWithError("no X display or no OpenGL renderer (run under xvfb-run)");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    std::vector<int> monde = mondeAuHasard(n);
    SDL_PumpEvents();
    for (auto _ : state) {
        afficherEcran(monde);
    }
    SDL_PumpEvents();
}
BENCHMARK(Affichage)->Arg(20)->Arg(500)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of a redraw that reads the whole world, seen or not: the pass that
// looks for values other than 0 and 1. With no renderer afficheMonde does only
// that, so this needs no display; Affichage minus this is what the squares cost.
static void PasseValeurs(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<int> monde = mondeAuHasard(n);
    SDL_Renderer* const garde = renderer;
    renderer = nullptr;
    for (auto _ : state) {
        afficheMonde(monde);
    }
    renderer = garde;
}
BENCHMARK(PasseValeurs)->Arg(20)->Arg(500)->Arg(4096)->Unit(benchmark::kMillisecond);
