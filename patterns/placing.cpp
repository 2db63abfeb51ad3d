// placing.cpp: a pattern's place in its world, and the side of its board
// and its place there.
#include "placing.h"

#include <algorithm>

const int defaultSide = 20;

// Dead cells around a pattern that names no world: one on each side.
static const int ringOfDeadCells = 2;

int liveExtent(const Pattern& pattern)
{
    const Bounds box = liveBounds(pattern);
    return std::max(box.height, box.width);
}

// Whether the file named a world of a side a board can take.
static bool namesWorld(const Pattern& pattern)
{
    return pattern.world.kind != WORLD_NONE && pattern.world.side >= 1 &&
           pattern.world.side <= maximumSide;
}

// The side when neither the program nor the file gives one: room around the
// live cells, and never less than kept needs at the place asked.
static int roomySide(const Pattern& pattern, const Placement& asked, const Bounds& kept,
                     int largestSide)
{
    const long long needed = sideNeeded(asked, kept);
    if (needed > largestSide) {
        return 0;
    }
    const int roomy =
        std::min(std::max(defaultSide, liveExtent(pattern) + ringOfDeadCells), largestSide);
    return std::max(roomy, static_cast<int>(needed));
}

Placement boardFor(const Pattern& pattern, const Placement& asked, const Bounds& kept,
                   int largestSide)
{
    int side = asked.side;
    if (side == 0) {
        side = namesWorld(pattern) ? std::min(pattern.world.side, largestSide)
                                   : roomySide(pattern, asked, kept, largestSide);
    }
    if (asked.placed) {
        return Placement{side, true, asked.row, asked.column};
    }
    if (namesWorld(pattern) && side == pattern.world.side) {
        return Placement{side, true, pattern.world.top, pattern.world.left};
    }
    const Square centred = centredSquare(side, kept);
    return Placement{side, false, centred.top, centred.left};
}

bool placeInWorld(long long x, long long y, Pattern& pattern, std::string& problem)
{
    World& world = pattern.world;
    const long long half = world.side / 2;
    const long long top = y + half;
    const long long left = x + half;
    if (top < 0 || left < 0 || top + pattern.height > world.side ||
        left + pattern.width > world.side) {
        problem = "the pattern (" + std::to_string(pattern.width) + " by " +
                  std::to_string(pattern.height) + " cells) at Pos=" + std::to_string(x) + "," +
                  std::to_string(y) + " does not lie inside its " + std::to_string(world.side) +
                  " by " + std::to_string(world.side) + " world";
        return false;
    }
    world.top = static_cast<int>(top);
    world.left = static_cast<int>(left);
    return true;
}
