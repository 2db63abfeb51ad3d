// pattern.h: a pattern as the readers give it and the writers take it:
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
// 0. Four bytes, as a 4096 by 4096 board may keep millions of them.
struct Cell {
    std::uint16_t row;
    std::uint16_t column;
};

// The world a pattern file names, when it names one, so that a pattern can go
// back to the place it came from: a torus_life map is a torus of its own side,
// a bounded_life level a square with dead borders of its own side, and an RLE
// (or a macrocell) whose rule ends in :TN,N or :PN,N a torus or a bounded
// square of side N.
// top and left are the row and column, in that world, of the frame's top-left
// cell (0 and 0 for a map or a level, whose frame is the whole world). With
// WORLD_NONE the file names no world, and side, top and left are 0.
enum WorldKind { WORLD_NONE, WORLD_TORUS, WORLD_BOUNDED };
struct World {
    WorldKind kind;
    int side;
    int top;
    int left;
};

// cells are in reading order (row by row from the top, each row from the
// left), each inside the frame. values is empty while every cell is 1 (live);
// once a level brings another value it holds one value per cell, none 0.
struct Pattern {
    int width;
    int height;
    std::vector<Cell> cells;
    std::vector<int> values;
    World world = {WORLD_NONE, 0, 0, 0};
};

// Makes room for more cells: four times as many. Untouched room costs no
// memory, and a large board is then copied about a third of the times that
// doubling would copy it.
void growCells(Pattern& pattern);

// Adds a live cell after the others in reading order.
inline void addLiveCell(Pattern& pattern, int row, int column)
{
    if (pattern.cells.size() == pattern.cells.capacity()) {
        growCells(pattern);
    }
    pattern.cells.push_back(
        Cell{static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column)});
    if (!pattern.values.empty()) {
        pattern.values.push_back(1);
    }
}

// Adds a cell of any value but 0 after the others in reading order.
void addCell(Pattern& pattern, int row, int column, int value);

// The value of cell i.
inline int cellValue(const Pattern& pattern, std::size_t i)
{
    return pattern.values.empty() ? 1 : pattern.values[i];
}

// The smallest frame holding every cell: top row, left column, height, width;
// all 0 for a pattern with no cell.
struct Bounds {
    int top;
    int left;
    int height;
    int width;
};
Bounds liveBounds(const Pattern& pattern);

// Where a pattern goes on a square output: side 0 asks for the smallest side
// that holds it (never below minimumSide), and without a place it is centred.
struct Placement {
    int side;
    bool placed;
    int row;
    int column;
};

// A square output: its side, and the row and column of the square where the
// pattern's frame has its top-left cell. Writers move the cells as they go,
// so a large pattern is never copied.
struct Square {
    int side;
    int top;
    int left;
};

// Appends square.side copies of rowText, a row of dead cells whose column c is
// the '0' at byte 2 * c, then turns the '0' under each of pattern's cells on
// square into '1'. The map and the level of live cells are laid out this way,
// touching each live cell once rather than every cell of the board.
void appendMarkedRows(const Pattern& pattern, const Square& square, const std::string& rowText,
                      std::string& text);

// The square that placement asks for the pattern's frame; false with problem
// set when the frame does not fit or the side would pass maximumSide.
bool placeOnSquare(const Pattern& pattern, const Placement& placement, int minimumSide,
                   Square& square, std::string& problem);
