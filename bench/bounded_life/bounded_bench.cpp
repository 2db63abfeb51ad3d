// bounded_bench.cpp: figures for bounded_life's generation step, redraw and
// traces.
//
// Step (reglesEvolutions) on a random 0/1 world of N = 20, 500 and 2048 cells
// per side, on the AVX2 kernel where the processor has it and on the baseline
// one; "per_cell" is the cost of one cell for one generation, "floor" the
// memory floor taken right after on the same world (every cell read and
// written once, on the widest vectors the processor has) and "vs_floor" their
// ratio. They need no display; run them on one core, with repetitions:
//   taskset -c 2 build/bench/bounded_life/bounded_bench --benchmark_filter=Etape
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Redraw (afficherEcran: clear, squares, present) of a random 0/1 world of
// N = 20 to 4096 in the program's 700 by 700 window on SDL's OpenGL renderer
// (Mesa's llvmpipe where there is no GPU). It needs an X display:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bounded_life/bounded_bench
//   --benchmark_filter=Affichage
// The figure to read is the wall time per redraw. Signalement is the report
// lines of a redraw of a 4096 world full of 2s and ChargementNiveau the load of
// a complete 4096 level with its trace, both with stdout to /dev/null. Without
// a filter and under xvfb-run, one run gives all.
#include "etape.h"
#include "fenetre.h"
#include "monde.h"
#include "niveau.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// A block for n by n cells, the size set to n, each cell 0 or 1 at random.
static std::vector<int> mondeAuHasard(int n)
{
    taille_monde_delimitee = n;
    std::vector<int> monde = allocationMonde(n);
    std::mt19937 alea(12345);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            ecritCellule(monde, x, y, static_cast<int>(alea() & 1));
        }
    }
    return monde;
}

// ---- the memory floor: every cell read and written once, in place and in
// order, with nothing else done, on the widest vectors the processor has
// (chosen at run time, as the step chooses its kernel), from the first int on
// a vector boundary, as the step's own vectors are. Flipping keeps the cells
// 0 or 1.

typedef int Quatre __attribute__((vector_size(16)));
typedef int Huit __attribute__((vector_size(32)));
typedef int Seize __attribute__((vector_size(64)));
#pragma GCC diagnostic ignored "-Wpsabi"

template <typename V>
static inline __attribute__((always_inline)) void basculeTout(int* p, size_t total)
{
    constexpr size_t voies = sizeof(V) / sizeof(int);
    size_t i = 0;
    for (; i < total && reinterpret_cast<uintptr_t>(p + i) % sizeof(V) != 0; ++i) {
        p[i] ^= 1;
    }
    for (; i + voies <= total; i += voies) {
        V v;
        std::memcpy(&v, p + i, sizeof v);
        v ^= 1;
        std::memcpy(p + i, &v, sizeof v);
    }
    for (; i < total; ++i) {
        p[i] ^= 1;
    }
}

static void plancherBase(int* p, size_t total)
{
    basculeTout<Quatre>(p, total);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) static void plancherAvx2(int* p, size_t total)
{
    basculeTout<Huit>(p, total);
}

__attribute__((target("avx512f"))) static void plancherAvx512(int* p, size_t total)
{
    basculeTout<Seize>(p, total);
}
#endif

struct Plancher {
    void (*passe)(int*, size_t);
    const char* nom;
};

static Plancher plancherDuProcesseur()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") != 0) {
        return {plancherAvx512, "avx512"};
    }
    if (__builtin_cpu_supports("avx2") != 0) {
        return {plancherAvx2, "avx2"};
    }
#endif
    return {plancherBase, "sse2"};
}

static const Plancher plancher = plancherDuProcesseur();

// Seconds per cell of the floor on the world, over as many passes as the step
// ran (at least 64, after two to warm the caches).
static double plancherParCellule(std::vector<int>& monde, int64_t passes)
{
    passes = std::max<int64_t>(passes, 64);
    const size_t total = static_cast<size_t>(taille_monde_delimitee) * taille_monde_delimitee;
    plancher.passe(monde.data(), total);
    plancher.passe(monde.data(), total);
    const auto debut = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < passes; ++i) {
        plancher.passe(monde.data(), total);
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
    return duree.count() / static_cast<double>(passes) / static_cast<double>(total);
}

// Cost of one cell for one generation, shown as seconds per cell: 950ps is
// 0.95 ns a cell and a generation.
static void parCellule(benchmark::State& state, int n)
{
    const double cellules = static_cast<double>(n) * n;
    state.SetItemsProcessed(
        static_cast<int64_t>(static_cast<double>(state.iterations()) * cellules));
    state.counters["per_cell"] = benchmark::Counter(
        cellules, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Steps the world as many times as the state asks, then sets per_cell, and
// floor and vs_floor (the step's time over the floor's) from the floor taken
// right after on the same world, so that both see the same machine.
static void etapesContrePlancher(benchmark::State& state, std::vector<int>& monde)
{
    const int n = taille_monde_delimitee;
    const auto debut = std::chrono::steady_clock::now();
    for (auto _ : state) {
        reglesEvolutions(monde);
        benchmark::DoNotOptimize(monde.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
    parCellule(state, n);
    const double cellules = static_cast<double>(n) * n;
    const double etape = duree.count() / static_cast<double>(state.iterations()) / cellules;
    // The floor turns 0 and 1 into each other and a 2 into a 3: the count of
    // other values still holds.
    const double sol = plancherParCellule(monde, state.iterations());
    state.counters["floor"] = sol;
    state.counters["vs_floor"] = etape / sol;
}

// The step on the kernel the processor's AVX2 allows (range(1) = 1) or on the
// baseline kernel (range(1) = 0).
static void Etape(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool garde = etapeAvx2;
    etapeAvx2 = etapeAvx2 && state.range(1) != 0;
    state.SetLabel(std::string(etapeAvx2 ? "avx2" : "baseline") + ", floor " + plancher.nom);
    std::vector<int> monde = mondeAuHasard(n);
    etapesContrePlancher(state, monde);
    etapeAvx2 = garde;
}
BENCHMARK(Etape)
    ->ArgsProduct({{20, 500, 2048}, {1, 0}})
    ->ArgNames({"N", "avx2"})
    ->Unit(benchmark::kMicrosecond);

// The step of a random 0/1 world with one cell in a thousand holding 2: the
// count of other values is not zero, so the columns' ranges are checked and
// the kernel keeps the other values.
static void EtapeAvecAutres(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<int> monde = mondeAuHasard(n);
    std::mt19937 alea(54321);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (alea() % 1000 == 0) {
                ecritCellule(monde, x, y, 2);
            }
        }
    }
    state.SetLabel(std::string(etapeAvx2 ? "avx2" : "baseline") + ", floor " + plancher.nom);
    etapesContrePlancher(state, monde);
    initMonde(monde);
}
BENCHMARK(EtapeAvecAutres)->Arg(2048)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(Affichage)
    ->Arg(2)
    ->Arg(20)
    ->Arg(24)
    ->Arg(100)
    ->Arg(500)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- traces, with stdout sent to /dev/null for the timed part

// Points stdout at /dev/null; returns the descriptor to give back to
// retablitSortie, or -1 if /dev/null cannot be opened.
static int sortieVersNull()
{
    std::fflush(stdout);
    const int garde = dup(STDOUT_FILENO);
    const int nul = open("/dev/null", O_WRONLY);
    if (garde < 0 || nul < 0 || dup2(nul, STDOUT_FILENO) < 0) {
        return -1;
    }
    close(nul);
    return garde;
}

static void retablitSortie(int garde)
{
    std::fflush(stdout);
    dup2(garde, STDOUT_FILENO);
    close(garde);
}

// The report lines of one redraw of a 4096 world full of 2s: 16.7 million
// lines, drawn or left out alike. bytes_per_second is the emission rate.
static void Signalement(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    taille_monde_delimitee = n;
    const long long garde = cellulesAutres;
    cellulesAutres = static_cast<long long>(n) * n;
    const int sortie = sortieVersNull();
    if (sortie < 0) {
        state.SkipWithError("no /dev/null");
        return;
    }
    for (auto _ : state) {
        signaleValeursAutres();
    }
    retablitSortie(sortie);
    cellulesAutres = garde;
    const int64_t octets = static_cast<int64_t>(n) * n *
                           static_cast<int64_t>(std::strlen("Problème valeur tableau monde.\n"));
    state.SetBytesProcessed(state.iterations() * octets);
}
BENCHMARK(Signalement)->Arg(4096)->Unit(benchmark::kMillisecond);

// Loading a complete level of N by N random 0s and 1s into a world made for
// it, with its N*N trace lines: the file is read, checked, stored and echoed.
static void ChargementNiveau(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::string dossier = "/tmp/bounded_bench_XXXXXX";
    if (const char* tmp = std::getenv("TMPDIR")) {
        dossier = std::string(tmp) + "/bounded_bench_XXXXXX";
    }
    if (mkdtemp(dossier.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string fichier = dossier + "/niveau.txt";
    {
        std::mt19937 alea(777);
        std::string texte = std::to_string(n) + "\n";
        for (int ligne = 0; ligne < n; ++ligne) {
            for (int colonne = 0; colonne < n; ++colonne) {
                texte += (alea() & 1) ? "1 " : "0 ";
            }
            texte += "\n";
        }
        std::FILE* f = std::fopen(fichier.c_str(), "w");
        const bool ecrit =
            f != nullptr && std::fwrite(texte.data(), 1, texte.size(), f) == texte.size();
        const bool ferme = f != nullptr && std::fclose(f) == 0;
        if (!ecrit || !ferme) {
            std::remove(fichier.c_str());
            rmdir(dossier.c_str());
            state.SkipWithError("cannot write the level");
            return;
        }
    }
    std::vector<int> monde = mondeAuHasard(n);
    const int sortie = sortieVersNull();
    if (sortie < 0) {
        std::remove(fichier.c_str());
        rmdir(dossier.c_str());
        state.SkipWithError("no /dev/null");
        return;
    }
    for (auto _ : state) {
        chargeNiveauFichier(fichier.c_str(), monde);
    }
    retablitSortie(sortie);
    std::remove(fichier.c_str());
    rmdir(dossier.c_str());
    state.counters["trace_lines"] = static_cast<double>(n) * n;
}
BENCHMARK(ChargementNiveau)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
