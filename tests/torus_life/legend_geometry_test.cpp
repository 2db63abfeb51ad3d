// The legend's box on the screen, and whether the strip beside the board holds it.
#include "legend_geometry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StripCase {
    int w, h, n;
    PixelBox onScreen;
    int boardLeft;
    bool fits;
};

TEST(LegendOnScreen, ShowsOnlyWholeBetweenTheColumnAndTheBoard)
{
    // The shipped legend, 214, 430, 144 x 170 of a 1920 x 1080 background, beside a column
    // of 150. The box is scaled, rounded outwards and widened by a pixel each way.
    const PixelBox legend{214, 430, 358, 600};
    const StripCase cases[] = {
        {1920, 1080, 20, {213, 429, 359, 601}, 420, true},
        {1366, 768, 1, {151, 304, 256, 428}, 299, true},
        // 16:10 at 1440 x 900: the box's right edge on the widest board's left edge.
        {1440, 900, 1, {159, 357, 270, 501}, 270, true},
        // 1360 x 768: the box's left edge on the column's right edge.
        {1360, 768, 1, {150, 304, 255, 428}, 296, true},
        // The column's right edge crosses the box on the smaller 16:10, whatever the board.
        {1280, 800, 400, {141, 317, 240, 446}, 440, false},
        // 4:3: the box starts under the column and reaches the board.
        {1024, 768, 20, {113, 304, 192, 428}, 132, false},
        // 4:3 at 1600 x 1200: left of a board of 964 (side 241, cells of 4), not of one of
        // 1200 (side 20).
        {1600, 1200, 241, {177, 476, 300, 668}, 318, true},
        {1600, 1200, 20, {177, 476, 300, 668}, 200, false},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " side " +
                     std::to_string(c.n));
        const PixelBox got = legendOnScreen(legend, 1920, 1080, c.w, c.h);
        EXPECT_EQ(got.left, c.onScreen.left);
        EXPECT_EQ(got.top, c.onScreen.top);
        EXPECT_EQ(got.right, c.onScreen.right);
        EXPECT_EQ(got.bottom, c.onScreen.bottom);
        EXPECT_EQ(legendFitsBeside(got, 150, c.boardLeft), c.fits);
    }
    // Without a column the strip starts at the screen's left edge.
    EXPECT_TRUE(legendFitsBeside(legendOnScreen(legend, 1920, 1080, 1280, 800), 0, 440));
    EXPECT_FALSE(legendFitsBeside(legendOnScreen(PixelBox{}, 1920, 1080, 1920, 1080), 150, 420))
        << "no legend";
}

} // namespace
