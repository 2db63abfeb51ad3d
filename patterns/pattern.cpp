// pattern.cpp: bounds, cropping and placing of a pattern's cells.
#include "pattern.h"

#include <algorithm>

const int maximumSide = 4096;

const std::size_t patternRowWords = static_cast<std::size_t>(maximumSide) / 64;

// A list of cells smaller than this stays a list: small patterns, which the
// tests and the programs look at cell by cell, never take the bits' form.
static const std::size_t smallestBitsForm = std::size_t{1} << 20;

void setCellBit(Pattern& pattern, int row, int column)
{
    const std::size_t first = static_cast<std::size_t>(row) * patternRowWords;
    if (first >= pattern.bits.size()) {
        // The room for every row was reserved with the first bit: no copy.
        pattern.bits.resize(first + patternRowWords, 0);
    }
    pattern.bits[first + static_cast<std::size_t>(column) / 64] |= std::uint64_t{1}
                                                                   << (column % 64);
}

// Moves the list's cells into bits; the list's memory goes back.
static void cellsToBits(Pattern& pattern)
{
    pattern.bits.reserve(static_cast<std::size_t>(maximumSide) * patternRowWords);
    for (const Cell& cell : pattern.cells) {
        setCellBit(pattern, cell.row, cell.column);
    }
    std::vector<Cell>().swap(pattern.cells);
}

void growCells(Pattern& pattern)
{
    const std::size_t listBytes = pattern.cells.size() * sizeof(Cell);
    if (pattern.values.empty() && listBytes >= smallestBitsForm) {
        // Reading order: the last cell's row is the last row so far.
        const std::size_t rows = pattern.cells.back().row + std::size_t{1};
        if (listBytes >= rows * patternRowWords * sizeof(std::uint64_t)) {
            cellsToBits(pattern);
            return;
        }
    }
    pattern.cells.reserve(std::max<std::size_t>(4096, 4 * pattern.cells.capacity()));
}

std::size_t cellCount(const Pattern& pattern)
{
    std::size_t count = pattern.cells.size();
    for (const std::uint64_t word : pattern.bits) {
        count += static_cast<std::size_t>(__builtin_popcountll(word));
    }
    return count;
}

void listCells(Pattern& pattern)
{
    if (pattern.bits.empty()) {
        return;
    }
    std::vector<Cell> cells;
    cells.reserve(cellCount(pattern));
    CellWalk walk{&pattern};
    Cell cell{0, 0};
    while (nextCell(walk, cell)) {
        cells.push_back(cell);
    }
    std::vector<std::uint64_t>().swap(pattern.bits);
    pattern.cells.swap(cells);
}

void addCell(Pattern& pattern, int row, int column, int value)
{
    if (value == 1) {
        addLiveCell(pattern, row, column);
        return;
    }
    // The first value other than 1: every cell before it was live.
    listCells(pattern);
    if (pattern.values.empty()) {
        pattern.values.assign(pattern.cells.size(), 1);
    }
    pattern.cells.push_back(
        Cell{static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column)});
    pattern.values.push_back(value);
}

void appendMarkedRows(const Pattern& pattern, const Square& square, const std::string& rowText,
                      std::string& text)
{
    const std::size_t start = text.size();
    for (int row = 0; row < square.side; ++row) {
        text += rowText;
    }
    CellWalk walk{&pattern};
    Cell cell{0, 0};
    while (nextCell(walk, cell)) {
        const int row = cell.row + square.top;
        const int column = cell.column + square.left;
        text[start + static_cast<std::size_t>(row) * rowText.size() +
             2 * static_cast<std::size_t>(column)] = '1';
    }
}

Bounds liveBounds(const Pattern& pattern)
{
    CellWalk walk{&pattern};
    Cell cell{0, 0};
    if (!nextCell(walk, cell)) {
        return Bounds{0, 0, 0, 0};
    }
    // Reading order gives the first and last rows; the columns need a pass.
    const int top = cell.row;
    int bottom = top;
    int left = cell.column;
    int right = left;
    do {
        bottom = cell.row;
        left = std::min(left, static_cast<int>(cell.column));
        right = std::max(right, static_cast<int>(cell.column));
    } while (nextCell(walk, cell));
    return Bounds{top, left, bottom - top + 1, right - left + 1};
}

// "W by H cells", the way messages give a frame.
static std::string frameText(const Pattern& pattern)
{
    return std::to_string(pattern.width) + " by " + std::to_string(pattern.height) + " cells";
}

long long sideNeeded(const Placement& placement, const Bounds& box)
{
    if (!placement.placed) {
        return std::max(box.height, box.width);
    }
    return std::max(static_cast<long long>(placement.row) + box.top + box.height,
                    static_cast<long long>(placement.column) + box.left + box.width);
}

Square centredSquare(int side, const Bounds& box)
{
    return Square{side, (side - box.height) / 2 - box.top, (side - box.width) / 2 - box.left};
}

bool placeOnSquare(const Pattern& pattern, const Placement& placement, int minimumSide,
                   Square& square, std::string& problem)
{
    const Bounds frame{0, 0, pattern.height, pattern.width};
    const long long needed = std::max<long long>(sideNeeded(placement, frame), minimumSide);
    const std::string where = placement.placed ? " at row " + std::to_string(placement.row) +
                                                     ", column " + std::to_string(placement.column)
                                               : std::string();
    if (placement.side == 0 && needed > maximumSide) {
        problem = "the pattern (" + frameText(pattern) + ")" + where + " needs a side of " +
                  std::to_string(needed) + ", over the largest side " + std::to_string(maximumSide);
        return false;
    }
    const int side = placement.side == 0 ? static_cast<int>(needed) : placement.side;
    if (needed > side) {
        problem = "the pattern (" + frameText(pattern) + ")" + where +
                  " does not fit in a side of " + std::to_string(side);
        return false;
    }
    square = placement.placed ? Square{side, placement.row, placement.column}
                              : centredSquare(side, frame);
    return true;
}
