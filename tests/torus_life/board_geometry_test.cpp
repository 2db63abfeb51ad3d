// Board geometry: the board's place on the display and the cell under a click.
#include "board_geometry.h"

#include "click_cases.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// ---- board geometry ----------------------------------------------------------

struct LayoutCase {
    // Display size in pixels, then cells per side of the square board.
    int w, h, n;
    // Expected pixels: side is h / n rounded down, width is n * side. For 1080 and 23 that is 46
    // and 1058, with (1920 - 1058) / 2 = 431 to the left.
    int side, width, left;
};

TEST(BoardGeometry, LaysTheBoardOutOnTheDisplay)
{
    // An odd spare pixel goes to the left: 800 - 595 leaves 205 and left is 103, the same as for
    // 801, which leaves 206.
    const LayoutCase cases[] = {
        {800, 600, 20, 30, 600, 100},     {800, 600, 7, 85, 595, 103},
        {800, 600, 600, 1, 600, 100},     {600, 600, 20, 30, 600, 0},
        {1920, 1080, 20, 54, 1080, 420},  {1920, 1080, 23, 46, 1058, 431},
        {1920, 1080, 1080, 1, 1080, 420}, {1366, 768, 1, 768, 768, 299},
        {801, 600, 7, 85, 595, 103},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " n=" + std::to_string(c.n));
        EXPECT_EQ(cellSide(c.h, c.n), c.side);
        EXPECT_EQ(boardWidth(c.h, c.n), c.width);
        EXPECT_EQ(boardLeft(c.w, c.h, c.n), c.left);
    }
}

TEST(BoardGeometry, PicksTheCellUnderAClickOn1920x1080)
{
    for (const ClickCase& c : clickCases1920x1080) {
        SCOPED_TRACE("n=" + std::to_string(c.n) + " at (" + std::to_string(c.x) + ", " +
                     std::to_string(c.y) + ")");
        // Reset for each click to a value no cell has, so a hit that leaves them unwritten fails
        // below.
        int row = -1;
        int col = -1;
        ASSERT_EQ(pickCell(1920, 1080, c.n, c.x, c.y, &row, &col), c.onBoard);
        // After a miss, row and col are left unchecked.
        if (c.onBoard) {
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(col, c.col);
        }
    }
}

} // namespace
