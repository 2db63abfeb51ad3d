// bounded_bench.cpp: figures for bounded_life's generation step, redraw and
// traces.
//
// Step (reglesEvolutions) on a random 0/1 world of N = 20, 500 and 2048 cells
// per side, on the AVX2 kernel where the processor has it and on the baseline
// one; "per_cell" is the cost of one cell for one generation. Plancher is the
// memory floor beside it: every cell read and written once. They need no
// display; run them on one core:
//   taskset -c 2 build/bench/bounded_life/bounded_bench --benchmark_filter='Etape|Plancher'
// Redraw (afficherEcran: clear, squares, present) of a random 0/1 world of
// N = 20 to 4096 in the program's 700 by 700 window on SDL's OpenGL renderer
// (Mesa's llvmpipe where there is no GPU). It needs an X display:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bounded_life/bounded_bench
//   --benchmark_filter=Affichage
// The figure to read is the wall time per redraw. Signalement is the report
// lines of a redraw of a 4096 world full of 2s and ChargementNiveau the load of
// a complete 4096 level with its trace, both with stdout to /dev/null. Without
// a filter and under xvfb-run, one run gives all.
#include "fenetre.h"
#include "monde.h"
#include "niveau.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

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
    for (int& cellule : monde) {
        cellule = static_cast<int>(alea() & 1);
    }
    return monde;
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

// The step on the kernel the processor's AVX2 allows (range(1) = 1) or on the
// baseline kernel (range(1) = 0).
static void Etape(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool garde = etapeAvx2;
    etapeAvx2 = etapeAvx2 && state.range(1) != 0;
    state.SetLabel(etapeAvx2 ? "avx2" : "baseline");
    std::vector<int> monde = mondeAuHasard(n);
    for (auto _ : state) {
        reglesEvolutions(monde);
        benchmark::DoNotOptimize(monde.data());
        benchmark::ClobberMemory();
    }
    etapeAvx2 = garde;
    parCellule(state, n);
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
    for (int& cellule : monde) {
        if (alea() % 1000 == 0) {
            cellule = 2;
        }
    }
    cellulesAutres = compteCellulesAutres(monde);
    for (auto _ : state) {
        reglesEvolutions(monde);
        benchmark::DoNotOptimize(monde.data());
        benchmark::ClobberMemory();
    }
    cellulesAutres = 0;
    parCellule(state, n);
}
BENCHMARK(EtapeAvecAutres)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The memory floor of a step: every cell of the world read and written once,
// in place and in order, eight at a time, with nothing else done. The step is
// to be read against this figure of the same run.
static void Plancher(benchmark::State& state)
{
    typedef int Huit __attribute__((vector_size(32)));
    const int n = static_cast<int>(state.range(0));
    std::vector<int> monde = mondeAuHasard(n);
    const size_t total = monde.size();
    for (auto _ : state) {
        int* p = monde.data();
        size_t i = 0;
        for (; i + 8 <= total; i += 8) {
            Huit h;
            std::memcpy(&h, p + i, sizeof h);
            h ^= 1;
            std::memcpy(p + i, &h, sizeof h);
        }
        for (; i < total; ++i) {
            p[i] ^= 1;
        }
        benchmark::DoNotOptimize(monde.data());
        benchmark::ClobberMemory();
    }
    parCellule(state, n);
}
BENCHMARK(Plancher)->Arg(20)->Arg(500)->Arg(2048)->Unit(benchmark::kMicrosecond);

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
