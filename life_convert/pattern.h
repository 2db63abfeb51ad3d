// pattern.h: a pattern as life_convert holds it between reading and writing:
// a frame of width by height cells and the cells in it that are not dead.
// Only those cells take memory, so a frame's size costs nothing by itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest frame side, in cells: bounded_life's largest world. Every
// reader refuses a side past it before it keeps a single cell.
extern const int maximumSide;

// One cell that is not dead: row from the top, column from the left, both from
// 0, and its value (1 for a live cell; a level may hold any other int).
struct Cell {
    std::uint16_t row;
    std::uint16_t column;
    int value;
};

// cells are in reading order (row by row from the top, each row from the
// left), each inside the frame, none with the value 0.
struct Pattern {
    int width;
    int height;
    std::vector<Cell> cells;
};

// The smallest frame holding every cell: top row, left column, height, width;
// all 0 for a pattern with no cell.
struct Bounds {
    int top;
    int left;
    int height;
    int width;
};
Bounds liveBounds(const Pattern& pattern);

// The pattern cut to its live bounds, cells moved to start at row and column 0.
Pattern cropToLive(const Pattern& pattern);

// Where a pattern goes on a square output: side 0 asks for the smallest side
// that holds it (never below minimumSide), and without a place it is centred.
struct Placement {
    int side;
    bool placed;
    int row;
    int column;
};

// The pattern's frame put on a square of placement's side; false with problem
// set when it does not fit or the side would pass maximumSide.
bool placeOnSquare(const Pattern& pattern, const Placement& placement, int minimumSide,
                   Pattern& square, std::string& problem);
