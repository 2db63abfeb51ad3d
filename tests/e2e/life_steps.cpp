// life_steps: the tests' own runner of the two programs' steps, so that the
// generations of a board can be checked against another Life program.
//   life_steps torus|bounded GENERATIONS INPUT OUTPUT
// torus: INPUT is a map (or any pattern naming a world), run on torus_life's
// grid with its step, written as torus_life saves it. bounded: run on
// bounded_life's world with its step, written as a level.
#include "etape.h"
#include "levelfile.h"
#include "map.h"
#include "monde.h"
#include "patternfile.h"
#include "utility.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

static int runTorus(const Pattern& pattern, int generations, const char* output)
{
    MAPSIZE = pattern.world.side;
    createMapWithCells(pattern.cells, pattern.world.top, pattern.world.left);
    for (int g = 0; g < generations; ++g) {
        stepMap();
    }
    return writeMap(output) ? 0 : 1;
}

static int runBounded(const Pattern& pattern, int generations, const char* output)
{
    const int side = pattern.world.side;
    taille_monde_delimitee = side;
    std::vector<int> monde = allocationMonde(side);
    for (const Cell& cell : pattern.cells) {
        const int row = cell.row + pattern.world.top;
        const int column = cell.column + pattern.world.left;
        monde[static_cast<std::size_t>(column) * side + row] = 1;
    }
    for (int g = 0; g < generations; ++g) {
        reglesEvolutions(monde);
    }
    Pattern after{side, side, {}, {}, World{WORLD_BOUNDED, side, 0, 0}};
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            if (monde[static_cast<std::size_t>(column) * side + row] == 1) {
                addLiveCell(after, row, column);
            }
        }
    }
    std::ofstream(output, std::ios::binary) << formatLevelFile(after, Square{side, 0, 0});
    return 0;
}

int main(int argc, char** argv)
{
    const std::string mode = argc == 5 ? argv[1] : "";
    if (mode != "torus" && mode != "bounded") {
        std::fprintf(stderr, "usage: life_steps torus|bounded GENERATIONS INPUT OUTPUT\n");
        return 2;
    }
    Pattern pattern;
    Failure failure{0, 0, ""};
    if (!readPatternFile(argv[3], true, pattern, failure) || pattern.world.kind == WORLD_NONE) {
        std::fprintf(stderr, "life_steps: %s: %s\n", argv[3],
                     failure.message.empty() ? "names no world" : failure.message.c_str());
        return 1;
    }
    const int generations = std::atoi(argv[2]);
    return mode == "torus" ? runTorus(pattern, generations, argv[4])
                           : runBounded(pattern, generations, argv[4]);
}
