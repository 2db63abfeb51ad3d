// The legend of the game's keys, painted on the background image, and the menu's prompt, on
// the screens players have: the prompt tells every key, in the legend's words; the shipped
// background marks the legend's box; on the screens the legend is made for, on every side
// from 1 to H, that box, once the background is stretched to the screen, touches neither the
// left column nor the board, and its letters stay large enough to read; on 4:3 and 5:4 it is
// left out on every side. The shipped images' sizes come from their PNG headers.
#include "board_geometry.h"
#include "keys.h"
#include "legend.h"
#include "legend_geometry.h"
#include "legend_mark.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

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

bool overlap(const PixelBox& a, const PixelBox& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string describe(const PixelBox& b)
{
    return "x " + std::to_string(b.left) + ".." + std::to_string(b.right) + ", y " +
           std::to_string(b.top) + ".." + std::to_string(b.bottom);
}

struct Screen {
    int w, h;
};

// The screens the legend is made for; on narrower ones it is left out.
const Screen screens[] = {{1366, 768}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160}};
// 4:3, 5:4 and the smallest 16:10: the column and the board leave no room for the legend,
// whatever the side.
const Screen narrowScreens[] = {{1024, 768}, {1280, 1024}, {1280, 800}};

const PixelBox legendInImage{legendLeft, legendTop, legendLeft + legendWidth,
                             legendTop + legendHeight};

PixelBox legendBox(const Screen& s)
{
    return legendOnScreen(legendInImage, backgroundImageWidth, backgroundImageHeight, s.w, s.h);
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

TEST_F(Legend, TheShippedBackgroundMarksItsBox)
{
    std::ifstream in(sourceRoot() + "/Res/background.png", std::ios::binary);
    const std::vector<unsigned char> png{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    const PixelBox mark = legendMarkOf(png.data(), static_cast<long long>(png.size()));
    EXPECT_EQ(mark.left, legendInImage.left);
    EXPECT_EQ(mark.top, legendInImage.top);
    EXPECT_EQ(mark.right, legendInImage.right);
    EXPECT_EQ(mark.bottom, legendInImage.bottom);
}

TEST_F(Legend, ClearsTheLeftColumnAndTheBoardOnEverySide)
{
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const PixelBox legend = legendBox(s);
        ASSERT_GE(legend.left, 0);
        ASSERT_LE(legend.bottom, s.h);
        // The column keeps its own width and reaches 50 pixels past both screen edges.
        const PixelBox column{0, -50, columnW, s.h + 50};
        EXPECT_FALSE(overlap(legend, column))
            << "legend " << describe(legend) << ", column " << describe(column);
        for (int n = 1; n <= s.h; n++) {
            const int x0 = boardLeft(s.w, s.h, n), side = boardWidth(s.h, n);
            const PixelBox board{x0, 0, x0 + side, side};
            if (overlap(legend, board) || !legendFitsBeside(legend, columnW, x0)) {
                ADD_FAILURE() << "side " << n << ": legend " << describe(legend) << ", board "
                              << describe(board);
                break;
            }
        }
    }
}

TEST_F(Legend, IsLeftOutOnEverySideOfNarrowerScreens)
{
    for (const Screen& s : narrowScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const PixelBox legend = legendBox(s);
        for (int n = 1; n <= s.h; n++) {
            if (legendFitsBeside(legend, columnW, boardLeft(s.w, s.h, n))) {
                ADD_FAILURE() << "shown on side " << n << ": legend " << describe(legend);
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

// Every key the menu and the game take, by the names the pictures give them.
const char* const everyKey[] = {"Up", "Down", "click", "Right", "s", "x"};

TEST(MenuPrompt, TellsEveryKeyOnceInTheLegendsWords)
{
    // On screens that leave the legend out, the prompt is where players learn the game's keys.
    std::map<std::string, std::string> told; // key: words, from every line of the prompt
    for (const auto& line : promptLines) {
        for (const KeyWords* key : line) {
            if (key != nullptr) {
                EXPECT_TRUE(told.emplace(key->key, key->words).second) << key->key << " twice";
            }
        }
    }
    for (const char* key : everyKey) {
        EXPECT_EQ(told.count(key), 1U) << key << " is not told";
    }
    EXPECT_EQ(told.size(), std::size(everyKey));
    for (const KeyWords& key : gameKeys) {
        EXPECT_EQ(told[key.key], key.words) << "the legend's words for " << key.key;
    }
}

} // namespace
