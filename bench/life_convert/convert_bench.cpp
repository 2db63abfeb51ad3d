// convert_bench.cpp: figures for life_convert.
//
// Read*: each reader on a large input held in memory (so the disk is not
// timed), with bytes_per_second as the figure to read. The inputs are a 4096
// by 4096 random board (half of the cells live) in each format, and for RLE
// also a sparse one (one cell in 64) whose runs are longer.
// LevelToRleAndBack/N: the whole conversion a user runs, of a 4096 level to
// RLE and that RLE back to a 4096 level, command line aside; one cell in N
// lives (2: the worst case, a random half; 64: a sparse board).
// Run it on one core:
//   taskset -c 2 build/bench/life_convert/convert_bench
#include "cells.h"
#include "convert.h"
#include "levelfile.h"
#include "mapfile.h"
#include "rle.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

static const int side = 4096;

// A side by side pattern whose cells live with probability 1/oneIn.
static Pattern randomBoard(unsigned oneIn)
{
    Pattern pattern{side, side, {}, {}};
    std::mt19937 random(12345);
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            // Live corners keep the crop of RLE and plaintext at the whole side.
            const bool corner =
                (row == 0 && column == 0) || (row == side - 1 && column == side - 1);
            if (random() % oneIn == 0 || corner) {
                addLiveCell(pattern, row, column);
            }
        }
    }
    return pattern;
}

template <typename Reader>
static void readAll(benchmark::State& state, const std::string& text, Reader reader)
{
    std::size_t cells = 0;
    for (auto _ : state) {
        Source source;
        openMemorySource(source, text.data(), text.size());
        Pattern pattern;
        Failure failure{0, 0, ""};
        if (!reader(source, pattern, failure)) {
            state.SkipWithError(failure.message.c_str());
            return;
        }
        cells = cellCount(pattern);
        benchmark::DoNotOptimize(pattern.bits.data());
        benchmark::DoNotOptimize(pattern.cells.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["input_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["live_cells"] = static_cast<double>(cells);
}

static void ReadRleDense(benchmark::State& state)
{
    readAll(state, writeRle(randomBoard(2)), readRle);
}
BENCHMARK(ReadRleDense)->Unit(benchmark::kMillisecond);

static void ReadRleSparse(benchmark::State& state)
{
    readAll(state, writeRle(randomBoard(64)), readRle);
}
BENCHMARK(ReadRleSparse)->Unit(benchmark::kMillisecond);

static void ReadCells(benchmark::State& state)
{
    readAll(state, writeCells(randomBoard(2), "bench"), readCells);
}
BENCHMARK(ReadCells)->Unit(benchmark::kMillisecond);

static void ReadMap(benchmark::State& state)
{
    readAll(state, formatMapFile(randomBoard(2), Square{side, 0, 0}), readMap);
}
BENCHMARK(ReadMap)->Unit(benchmark::kMillisecond);

static void ReadNiveau(benchmark::State& state)
{
    readAll(state, formatLevelFile(randomBoard(2), Square{side, 0, 0}),
            [](Source& s, Pattern& p, Failure& f) { return readNiveau(s, false, p, f); });
}
BENCHMARK(ReadNiveau)->Unit(benchmark::kMillisecond);

// One conversion of text with the options of --to to (and --size 4096 for a level).
static std::string convertOnce(const std::string& text, Format to)
{
    Options options{false, false, to, Placement{to == FORMAT_NIVEAU ? side : 0, false, 0, 0},
                    "-",   "-"};
    Source source;
    openMemorySource(source, text.data(), text.size());
    std::string out;
    int squareSide = 0;
    Failure failure{0, 0, ""};
    if (!convertSource(source, options, out, squareSide, failure)) {
        return "";
    }
    return out;
}

static void LevelToRleAndBack(benchmark::State& state)
{
    const std::string level =
        formatLevelFile(randomBoard(static_cast<unsigned>(state.range(0))), Square{side, 0, 0});
    for (auto _ : state) {
        const std::string rle = convertOnce(level, FORMAT_RLE);
        const std::string back = convertOnce(rle, FORMAT_NIVEAU);
        if (back != level) {
            state.SkipWithError("the level did not come back the same");
            return;
        }
    }
    state.counters["level_MB"] = static_cast<double>(level.size()) / 1e6;
}
BENCHMARK(LevelToRleAndBack)->Arg(2)->Arg(64)->Unit(benchmark::kMillisecond);
