// The legend of the game's keys, painted on the background image, and the menu's prompt, on
// the screens players have: on every side from 1 to H the legend's box, once the background
// is stretched to the screen, touches neither the left column nor the board, and its letters
// stay large enough to read. The shipped images' sizes come from their PNG headers.
#include "board_geometry.h"
#include "legend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

std::string sourceRoot()
{
    return LIFE_SOURCE_DIR;
}

// Width and height of a PNG from its header (signature, then the IHDR chunk), or false.
bool pngSize(const std::string& path, int* w, int* h)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) ||
        std::string(reinterpret_cast<char*>(head + 12), 4) != "IHDR") {
        return false;
    }
    auto be32 = [&](int at) {
        return static_cast<int>(static_cast<uint32_t>(head[at]) << 24 | head[at + 1] << 16 |
                                head[at + 2] << 8 | head[at + 3]);
    };
    *w = be32(16);
    *h = be32(20);
    return true;
}

struct Box {
    int left, top, right, bottom; // [left, right) x [top, bottom)
};

bool overlap(const Box& a, const Box& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "x " << b.left << ".." << b.right << ", y " << b.top << ".." << b.bottom;
}

struct Screen {
    int w, h;
};

// The screens the legend is made for; narrower ones, such as 4:3, may hide it.
const Screen screens[] = {{1366, 768}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160}};

Box legendBox(const Screen& s)
{
    Box b{};
    legendOnScreen(s.w, s.h, &b.left, &b.top, &b.right, &b.bottom);
    return b;
}

class Legend : public testing::Test {
  protected:
    void SetUp() override
    {
        const std::string res = sourceRoot() + "/Res/";
        ASSERT_TRUE(pngSize(res + "background.png", &backgroundW, &backgroundH));
        ASSERT_TRUE(pngSize(res + "column.png", &columnW, &columnH));
    }
    int backgroundW = 0, backgroundH = 0, columnW = 0, columnH = 0;
};

TEST_F(Legend, ShippedImagesHaveTheSizesItIsPlacedFor)
{
    EXPECT_EQ(backgroundW, backgroundImageWidth);
    EXPECT_EQ(backgroundH, backgroundImageHeight);
    EXPECT_EQ(columnW, columnImageWidth);
}

TEST_F(Legend, ClearsTheLeftColumnAndTheBoardOnEverySide)
{
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const Box legend = legendBox(s);
        ASSERT_GE(legend.left, 0);
        ASSERT_LE(legend.bottom, s.h);
        // The column keeps its own width and reaches 50 pixels past both screen edges.
        const Box column{0, -50, columnW, s.h + 50};
        EXPECT_FALSE(overlap(legend, column)) << "legend " << legend << ", column " << column;
        for (int n = 1; n <= s.h; n++) {
            const int x0 = boardLeft(s.w, s.h, n), side = boardWidth(s.h, n);
            const Box board{x0, 0, x0 + side, side};
            if (overlap(legend, board)) {
                ADD_FAILURE() << "side " << n << ": legend " << legend << ", board " << board;
                break;
            }
        }
    }
}

TEST_F(Legend, LettersStayReadable)
{
    // The lettering shrinks with the stretched image; 15 pixels to the em is about the size
    // of a desktop's small print.
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const double scale = std::min(static_cast<double>(s.w) / backgroundImageWidth,
                                      static_cast<double>(s.h) / backgroundImageHeight);
        EXPECT_GE(legendFontPoints * scale, 15.0);
    }
}

TEST(MenuPrompt, FitsBetweenTheTitleAndTheSizeNumber)
{
    int tw = 0, th = 0, bw = 0, bh = 0;
    const std::string res = sourceRoot() + "/Res/";
    ASSERT_TRUE(pngSize(res + "title.png", &tw, &th));
    ASSERT_TRUE(pngSize(res + "playButton.png", &bw, &bh));
    // The menu's number is Roboto Black at 50 points: 59 pixels from the top of its line.
    const int numberHeight = 59;
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const int buttonBottom = s.h / 2 + th + bh / 2;
        const int numberTop = static_cast<int>(s.h / 1.2) - numberHeight;
        EXPECT_LE(buttonBottom, numberTop);
        EXPECT_LE(bw / 2, s.w);
    }
}

} // namespace
