// pattern.h: a pattern as the readers give it and the writers take it:
// a frame of width by height cells and the cells in it that are not dead.
// Only those cells take memory, so a frame's size costs nothing by itself;
// a large board of live cells is kept as one bit a cell.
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
// A pattern of live cells only whose list would pass both a megabyte and the
// bits of its rows so far holds them as bits instead, and cells is then empty:
// bit c % 64 of bits[r * patternRowWords + c / 64] for the cell at row r,
// column c, up to the last row with a cell. A 4096 by 4096 soup takes 2 MiB
// so, where its list takes 33 MB. Read the cells with nextCell, whatever form
// they are in.
struct Pattern {
    int width;
    int height;
    std::vector<Cell> cells;
    std::vector<int> values;
    World world = {WORLD_NONE, 0, 0, 0};
    std::vector<std::uint64_t> bits = {};
};

// The words of a row of a pattern's bits: maximumSide cells, whatever the
// frame's width, so that a reader need not know its width before its cells.
extern const std::size_t patternRowWords;

// Makes room for more cells: four times as many, or the bits once the list
// would take more. Untouched room costs no memory, and a large board is then
// copied about a third of the times that doubling would copy it.
void growCells(Pattern& pattern);

// Sets the bit of a cell of a pattern held as bits.
void setCellBit(Pattern& pattern, int row, int column);

// Adds a live cell after the others in reading order.
inline void addLiveCell(Pattern& pattern, int row, int column)
{
    if (pattern.bits.empty() && pattern.cells.size() == pattern.cells.capacity()) {
        growCells(pattern);
    }
    if (!pattern.bits.empty()) {
        setCellBit(pattern, row, column);
        return;
    }
    pattern.cells.push_back(
        Cell{static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column)});
    if (!pattern.values.empty()) {
        pattern.values.push_back(1);
    }
}

// Turns a pattern held as bits into the list of its cells; nothing for a
// pattern already held as a list. For the users that index the cells.
void listCells(Pattern& pattern);

// The number of cells, in either form.
std::size_t cellCount(const Pattern& pattern);

// The cells of a pattern one after the other in reading order, in either
// form: a walk starts as {&pattern} and nextCell gives each cell in turn.
struct CellWalk {
    const Pattern* pattern;
    std::size_t next = 0;   // the list's next cell, or the word being taken
    std::uint64_t left = 0; // that word's bits not given yet
    bool started = false;
};

// Puts the next cell into cell; false once every cell has been given.
inline bool nextCell(CellWalk& walk, Cell& cell)
{
    const Pattern& pattern = *walk.pattern;
    if (pattern.bits.empty()) {
        if (walk.next == pattern.cells.size()) {
            return false;
        }
        cell = pattern.cells[walk.next++];
        return true;
    }
    if (!walk.started) {
        walk.started = true;
        walk.left = pattern.bits[0];
    }
    while (walk.left == 0) {
        if (++walk.next == pattern.bits.size()) {
            --walk.next; // stays on the last word, so that a later call ends too
            return false;
        }
        walk.left = pattern.bits[walk.next];
    }
    const auto bit = static_cast<std::size_t>(__builtin_ctzll(walk.left));
    walk.left &= walk.left - 1;
    cell = Cell{static_cast<std::uint16_t>(walk.next / patternRowWords),
                static_cast<std::uint16_t>(walk.next % patternRowWords * 64 + bit)};
    return true;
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

// Where a pattern goes on a square, as asked or as decided: a side, and the
// row and column of the square where the pattern's frame has its top-left
// cell. As a command line asks for it (life_convert's --size and --at), side 0
// asks for the smallest side that holds the frame (never below minimumSide),
// and with placed false the frame is centred and row and column mean nothing.
// As boardFor decides it, side is 0 only when nothing fits, row and column are
// the place whatever placed says, and placed false tells that it is centred.
struct Placement {
    int side;
    bool placed;
    int row;
    int column;
};

// A square laid out: its side, and the row and column of the square where the
// pattern's frame has its top-left cell. Map and level writers take it inside
// the square (placeOnSquare makes it so) and move the cells as they go, so a
// large pattern is never copied; on torus_life's grid it may lie off the
// square, and wraps.
struct Square {
    int side;
    int top;
    int left;
};

// The least side that holds box (rows and columns of a pattern's frame) when
// the frame's top-left cell lies at placement's row and column, or when box is
// centred without a place. A 64-bit count: a place near the side limit plus a
// box cannot wrap.
long long sideNeeded(const Placement& placement, const Bounds& box);

// The square of side with box (rows and columns of a pattern's frame)
// centred on it, any odd cell left over below and to the right.
Square centredSquare(int side, const Bounds& box);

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
