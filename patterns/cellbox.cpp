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

// Words in a row of the square around the first cell.
static const std::size_t wordsPerSquareRow = 2 * static_cast<std::size_t>(maximumSide) / 64;

void addToBox(CellBox& box, long long x, long long y)
{
    if (!box.any) {
        box.any = true;
        box.left = box.right = box.originX = x;
        box.top = box.bottom = box.originY = y;
        box.rows.resize(2 * static_cast<std::size_t>(maximumSide));
    }
    const bool wasTooLarge = boxTooLarge(box);
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, x);
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y);
    if (boxTooLarge(box)) {
        if (!wasTooLarge) {
            box.rows = std::vector<std::vector<std::uint64_t>>(); // the memory goes back at once
        }
        return;
    }
    // Within the box every offset lies in -maximumSide..maximumSide, so both
    // indexes are in the square.
    std::vector<std::uint64_t>& row =
        box.rows[static_cast<std::size_t>(y - box.originY + maximumSide)];
    if (row.empty()) {
        row.assign(wordsPerSquareRow, 0);
    }
    const auto column = static_cast<std::size_t>(x - box.originX + maximumSide);
    row[column >> 6] |= std::uint64_t{1} << (column & 63);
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
    pattern = Pattern{0, 0, {}, {}, World{WORLD_NONE, 0, 0, 0}};
    if (!box.any) {
        return true;
    }
    pattern.width = static_cast<int>(box.right - box.left + 1);
    pattern.height = static_cast<int>(box.bottom - box.top + 1);
    // The square's row and column of the frame's top-left cell.
    const long long firstRow = box.top - box.originY + maximumSide;
    const long long firstColumn = box.left - box.originX + maximumSide;
    for (int row = 0; row < pattern.height; ++row) {
        const std::vector<std::uint64_t>& words =
            box.rows[static_cast<std::size_t>(firstRow + row)];
        for (std::size_t w = 0; w < words.size(); ++w) {
            // One cell per set bit, lowest first: the columns from the left.
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
                const long long column = static_cast<long long>(w * 64) + __builtin_ctzll(bits);
                addLiveCell(pattern, row, static_cast<int>(column - firstColumn));
            }
        }
    }
    return true;
}
