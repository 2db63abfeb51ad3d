// pattern_test.cpp: live bounds, cropping and the placing of a pattern on a
// square side.
#include "pattern.h"

#include "pictures.h"

#include <gtest/gtest.h>

namespace {

TEST(LiveBounds, OfTheCellsNotTheFrame)
{
    // The live cells are at (1, 3), (2, 1) and (3, 4), so the bounds start at row 1, column 1 and
    // take 3 rows and 4 columns of the 5 by 5 frame.
    const Bounds bounds = liveBounds(patternOf({".....", "...#.", ".#...", "....#", "....."}));
    EXPECT_EQ(bounds.top, 1);
    EXPECT_EQ(bounds.left, 1);
    EXPECT_EQ(bounds.height, 3);
    EXPECT_EQ(bounds.width, 4);
    // A frame of 7 by 7 with no live cell has bounds of size 0, whatever the frame's own size.
    const Bounds empty = liveBounds(Pattern{7, 7, {}, {}});
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
}

// One placing and the whole square expected from it, dead margin included.
struct PlaceCase {
    const char* name;
    Picture pattern;
    // In order: the side, where 0 asks for the smallest that fits; whether a place is given; and
    // the row and column of that place.
    Placement placement;
    int minimumSide;
    Picture square;
};

TEST(PlaceOnSquare, SideAndPlace)
{
    const Picture glider = {".#.", "..#", "###"};
    // Centring halves the spare cells and rounds down: a side of 5 leaves 2 around the glider, so
    // it starts at 1, while a side of 4 leaves 1, so it starts at 0. With a place and no side, the
    // side grows to hold both: row 1 plus 3 rows gives 4. The minimum side applies last, as for
    // the single cell raised to 2.
    const PlaceCase cases[] = {
        {"smallest side", glider, {0, false, 0, 0}, 1, glider},
        {"centred on 5",
         glider,
         {5, false, 0, 0},
         1,
         {".....", "..#..", "...#.", ".###.", "....."}},
        {"centred on 4: the odd cell below and right",
         glider,
         {4, false, 0, 0},
         1,
         {".#..", "..#.", "###.", "...."}},
        {"placed", glider, {5, true, 2, 1}, 1, {".....", ".....", "..#..", "...#.", ".###."}},
        {"placed, smallest side", glider, {0, true, 1, 0}, 1, {"....", ".#..", "..#.", "###."}},
        {"wide frame centred", {"#.#"}, {0, false, 0, 0}, 1, {"...", "#.#", "..."}},
        {"level at least 2", {"#"}, {0, false, 0, 0}, 2, {"#.", ".."}},
        {"empty frame", {}, {0, false, 0, 0}, 1, {"."}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Pattern pattern = patternOf(c.pattern);
        Square square{0, 0, 0};
        std::string problem;
        ASSERT_TRUE(placeOnSquare(pattern, c.placement, c.minimumSide, square, problem)) << problem;
        EXPECT_EQ(pictureOn(pattern, square), c.square);
    }
}

TEST(PlaceOnSquare, Refusals)
{
    const Pattern glider = patternOf({".#.", "..#", "###"});
    // The side needed is the place plus the pattern's extent. Row 4095 plus 3 gives 4098, and
    // column 1 plus a width of 4096 gives 4097; both pass the largest side although the patterns
    // alone would fit.
    const struct {
        Pattern pattern;
        Placement placement;
        std::string problem;
    } cases[] = {
        {glider, {2, false, 0, 0}, "the pattern (3 by 3 cells) does not fit in a side of 2"},
        {glider,
         {4, true, 2, 0},
         "the pattern (3 by 3 cells) at row 2, column 0 does not fit "
         "in a side of 4"},
        {glider,
         {0, true, 4095, 0},
         "the pattern (3 by 3 cells) at row 4095, column 0 needs a "
         "side of 4098, over the largest side 4096"},
        {Pattern{4096, 1, {}, {}},
         {0, true, 0, 1},
         "the pattern (4096 by 1 cells) at row 0, column "
         "1 needs a side of 4097, over the largest side "
         "4096"},
    };
    for (const auto& c : cases) {
        Square square{0, 0, 0};
        std::string problem;
        EXPECT_FALSE(placeOnSquare(c.pattern, c.placement, 1, square, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

} // namespace
