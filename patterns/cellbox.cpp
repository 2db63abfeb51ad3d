// cellbox.cpp: cells gathered in any order, into a pattern in reading order.
#include "cellbox.h"

#include <algorithm>

// Each row starts on a fresh word, so the width rounds up: 64 columns take one word, 65 take two.
void startBitmap(Bitmap& bitmap, int width, int height)
{
    bitmap.width = width;
    bitmap.height = height;
    bitmap.wordsPerRow = (static_cast<std::size_t>(width) + 63) / 64;
    bitmap.words.assign(bitmap.wordsPerRow * static_cast<std::size_t>(height), 0);
}

// A bit set past width in a row's last word would come out here as a column outside the frame;
// setBit does not check.
void patternOfBitmap(const Bitmap& bitmap, Pattern& pattern)
{
    pattern = Pattern{bitmap.width, bitmap.height, {}, {}, World{WORLD_NONE, 0, 0, 0}};
    for (int row = 0; row < bitmap.height; ++row) {
        const std::uint64_t* words =
            bitmap.words.data() + static_cast<std::size_t>(row) * bitmap.wordsPerRow;
        for (std::size_t w = 0; w < bitmap.wordsPerRow; ++w) {
            // One cell per set bit, lowest first: the columns from the left.
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
                // The loop stops at 0, for which __builtin_ctzll is undefined. Bit 3 of word 1
                // gives column 67.
                addLiveCell(pattern, row, static_cast<int>(w * 64) + __builtin_ctzll(bits));
            }
        }
    }
}

void startCellBox(CellBox& box)
{
    box = CellBox{false, 0, 0, 0, 0, 0, 0, {}};
}

bool boxTooLarge(const CellBox& box)
{
    // The difference is one less than the side: columns 0 to 4095 are 4096 cells and still fit.
    return box.any && (box.right - box.left >= maximumSide || box.bottom - box.top >= maximumSide);
}

void addToBox(CellBox& box, long long x, long long y)
{
    if (!box.any) {
        box.any = true;
        box.left = box.right = box.originX = x;
        box.top = box.bottom = box.originY = y;
    }
    // Taken before the box grows, so the cells are dropped only at the crossing; the box never
    // shrinks, so none are stored later.
    const bool wasTooLarge = boxTooLarge(box);
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, x);
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y);
    if (boxTooLarge(box)) {
        if (!wasTooLarge) {
            box.offsets = std::vector<Cell>(); // the memory goes back at once
        }
        return;
    }
    // Within the box every offset lies in -maximumSide..maximumSide.
    if (box.offsets.size() == box.offsets.capacity()) {
        box.offsets.reserve(std::max<std::size_t>(4096, 2 * box.offsets.capacity()));
    }
    // Adding maximumSide keeps cells left of or above the first one from going negative in
    // unsigned fields.
    box.offsets.push_back(Cell{static_cast<std::uint16_t>(y - box.originY + maximumSide),
                               static_cast<std::uint16_t>(x - box.originX + maximumSide)});
}

std::string tooLargeText(long long width, long long height)
{
    return "the live cells span " + std::to_string(width) + " by " + std::to_string(height) +
           " cells, over the largest side " + std::to_string(maximumSide);
}

bool patternOfBox(const CellBox& box, Pattern& pattern, std::string& problem)
{
    if (boxTooLarge(box)) {
        problem = tooLargeText(box.right - box.left + 1, box.bottom - box.top + 1);
        return false;
    }
    // Without this an empty box would give a 1 by 1 frame, as 0 - 0 + 1 is 1.
    if (!box.any) {
        pattern = Pattern{0, 0, {}, {}, World{WORLD_NONE, 0, 0, 0}};
        return true;
    }
    Bitmap bitmap{0, 0, 0, {}};
    startBitmap(bitmap, static_cast<int>(box.right - box.left + 1),
                static_cast<int>(box.bottom - box.top + 1));
    // Undoes addToBox's maximumSide and counts from the box's edge. For x = 5 then 3, columns 4096
    // and 4094 are stored, columnShift is 5 - 4096 - 3 = -4094, and they land on 2 and 0.
    const long long rowShift = box.originY - maximumSide - box.top;
    const long long columnShift = box.originX - maximumSide - box.left;
    // The bitmap puts the cells in reading order and merges duplicates.
    for (const Cell& cell : box.offsets) {
        setBit(bitmap, static_cast<int>(cell.row + rowShift),
               static_cast<int>(cell.column + columnShift));
    }
    patternOfBitmap(bitmap, pattern);
    return true;
}
