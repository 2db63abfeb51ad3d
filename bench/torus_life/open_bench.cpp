// What opening a pattern adds to torus_life's start-up, on the largest boards
// a 4K screen shows: a full side-2160 map (9.3 MB) and a 2160 by 2160 RLE of
// a random half of the cells. Read is the command line's read of the file
// (before the window opens); Grid is the start key's new grid with the
// pattern on it, beside the same grid made empty as a run without a pattern
// makes it. Run with
//   taskset -c 3 build/bench/torus_life/torus_bench --benchmark_filter=Open
#include "map.h"
#include "opening.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>

static const int side = 2160;

// The two files, written once into the system's temporary folder.
static std::string fullMapPath;
static std::string randomRlePath;

static std::string writeTemporary(const std::string& name, const std::string& text)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder != nullptr ? folder : "/tmp") + "/" + name + "." +
                       std::to_string(getpid());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(file);
    return path;
}

static std::string fullMap()
{
    std::string row;
    for (int c = 0; c < side; ++c) {
        row += "1 ";
    }
    row += '\n';
    std::string text;
    for (int r = 0; r < side; ++r) {
        text += row;
    }
    return text;
}

// Runs of b and o with their counts, up to 70 characters a line.
static std::string randomRle()
{
    std::mt19937 random(2160);
    std::string text =
        "x = " + std::to_string(side) + ", y = " + std::to_string(side) + ", rule = B3/S23\n";
    std::string line;
    const auto put = [&](const std::string& item) {
        if (line.size() + item.size() > 70) {
            text += line + '\n';
            line.clear();
        }
        line += item;
    };
    for (int r = 0; r < side; ++r) {
        int c = 0;
        while (c < side) {
            const bool live = random() % 2 == 0;
            int run = 1;
            while (c + run < side && (random() % 2 == 0) == live) {
                ++run;
            }
            put((run > 1 ? std::to_string(run) : std::string()) + (live ? "o" : "b"));
            c += run;
        }
        put(r + 1 < side ? "$" : "!");
    }
    return text + line + '\n';
}

static const std::string& pathOf(int file)
{
    if (fullMapPath.empty()) {
        fullMapPath = writeTemporary("torus_open_bench_map", fullMap());
        randomRlePath = writeTemporary("torus_open_bench_rle", randomRle());
    }
    return file == 0 ? fullMapPath : randomRlePath;
}

static void forget()
{
    releaseOpenedPattern();
    patternGiven = false;
    smallestMapSize = 1;
}

static void openFile(benchmark::State& state, const std::string& path)
{
    const char* argv[] = {"torus_life", path.c_str()};
    std::string refusal;
    if (readCommandLine(2, argv, stdout, stderr) != -1 || !fitPatternToScreen(side, refusal)) {
        state.SkipWithError("the pattern was refused");
    }
}

// The read before the window opens; file 0 is the map, 1 the RLE.
static void OpenRead(benchmark::State& state)
{
    const std::string& path = pathOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        openFile(state, path);
        benchmark::DoNotOptimize(openedPattern.cells.data());
        state.PauseTiming();
        forget();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) == 0 ? "full map" : "random RLE");
}
BENCHMARK(OpenRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The new grid when the game starts: with pattern 1 the opened file's cells
// on it, with 0 empty as without a pattern.
static void OpenGrid(benchmark::State& state)
{
    const bool withPattern = state.range(1) != 0;
    if (withPattern) {
        openFile(state, pathOf(static_cast<int>(state.range(0))));
    }
    MAPSIZE.store(side);
    for (auto _ : state) {
        if (withPattern) {
            const Square place = patternPlace(openedPattern, side);
            initMapWithCells(openedPattern.cells, place.top, place.left);
        } else {
            initMap();
        }
        benchmark::DoNotOptimize(map[side - 1]);
    }
    forget();
    state.SetLabel(!withPattern ? "empty" : state.range(0) == 0 ? "full map" : "random RLE");
}
BENCHMARK(OpenGrid)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The files go once the benchmarks are done.
static const struct RemoveFiles {
    ~RemoveFiles()
    {
        if (!fullMapPath.empty()) {
            std::remove(fullMapPath.c_str());
            std::remove(randomRlePath.c_str());
        }
    }
} removeFiles;
