// cellbox.h: live cells met in any order and at any place, as the formats
// without a frame give them (Life 1.05 and 1.06, macrocell), turned into a
// pattern whose frame is their box. Coordinates are Golly's: x to the right,
// y down, both signed and unbounded in the file.
#pragma once

#include "pattern.h"

#include <cstdint>
#include <string>
#include <vector>

// One bit per cell of a width by height frame, row by row.
struct Bitmap {
    int width;
    int height;
    std::size_t wordsPerRow;
    std::vector<std::uint64_t> words;
};

// A bitmap of width by height dead cells (both within maximumSide).
void startBitmap(Bitmap& bitmap, int width, int height);

inline void setBit(Bitmap& bitmap, int row, int column)
{
    bitmap.words[static_cast<std::size_t>(row) * bitmap.wordsPerRow +
                 static_cast<std::size_t>(column >> 6)] |= std::uint64_t{1} << (column & 63);
}

// The pattern of bitmap's live cells, its frame the bitmap's, cells in
// reading order.
void patternOfBitmap(const Bitmap& bitmap, Pattern& pattern);

// Cells gathered one by one. While their box fits in maximumSide on a side
// each cell is a bit of a square of 2 * maximumSide rows, centred on the
// first cell, which holds every box that fits: a cell met again sets the
// same bit, so memory follows the rows the box covers, never the number of
// cells read. A row's bits are made when a cell first falls in it. Past the
// largest side only the box grows, so that the size can be named however far
// the input goes, in no more memory.
struct CellBox {
    bool any;
    long long left;
    long long top;
    long long right;
    long long bottom;
    long long originX;
    long long originY;
    // rows[y - originY + maximumSide], bit x - originX + maximumSide; empty
    // for a row with no cell, and all empty past the largest side.
    std::vector<std::vector<std::uint64_t>> rows;
};

void startCellBox(CellBox& box);
void addToBox(CellBox& box, long long x, long long y);
// The box's width or height passes maximumSide.
bool boxTooLarge(const CellBox& box);

// The pattern of the box's cells, each once; false with problem,
// naming the box's size, when it is too large.
bool patternOfBox(const CellBox& box, Pattern& pattern, std::string& problem);

// "the live cells span W by H cells, over the largest side 4096".
std::string tooLargeText(long long width, long long height);
