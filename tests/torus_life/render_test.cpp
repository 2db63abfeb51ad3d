// render_test: the menu and game screens drawn into a software renderer over
// a surface and checked pixel by pixel; the board itself is board_texture's.
#include "legend_cover.h"
#include "map.h"
#include "opaque_image.h"
#include "render.h"
#include "render_fixture.h"
#include "test_support.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// ---- columns ----------------------------------------------------------------

using DrawColumns = Render;

TEST_F(DrawColumns, LeftAtZeroRightHalfAColumnPastTheBoard)
{
    struct Case {
        const char* name;
        int w, h, n;
        int rightX; // first pixel column of the right column, or -1 when off screen
    };
    // A column 41 wide: the right one starts cw/2 = 20 past the board.
    const Case cases[] = {
        {"800x600, 20 cells: board ends at 700", 800, 600, 20, 720},
        {"800x600, 7 cells: board ends at 698", 800, 600, 7, 718},
        {"600x600, 20 cells: board from 0 to 600", 600, 600, 20, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen(c.w, c.h);
        // 70 rows stretched to H + 100 = 700 from y -50: ten screen rows per
        // image row, so the top band shows on 0..49 and the bottom one on 550..599.
        columnTexture = image(41, {{10, blue}, {50, green}, {10, yellow}});
        MAPSIZE.store(c.n);
        paint(backdrop);
        drawColumns();
        std::vector<Probe> probes = {{0, 0, blue},      {40, 45, blue},     {0, 55, green},
                                     {40, 300, green},  {0, 545, green},    {0, 555, yellow},
                                     {40, 599, yellow}, {41, 300, backdrop}};
        if (c.rightX >= 0) {
            probes.insert(probes.end(), {{c.rightX - 1, 300, backdrop},
                                         {c.rightX, 300, green},
                                         {c.rightX + 40, 300, green},
                                         {c.rightX + 41, 300, backdrop},
                                         {c.rightX, 0, blue},
                                         {c.rightX + 40, 599, yellow}});
        } else {
            probes.insert(probes.end(), {{c.w - 1, 300, backdrop}, {c.w - 1, 0, backdrop}});
        }
        expectPixels(probes);
        closeScreen();
    }
}

// ---- menu: title, play button, size text --------------------------------------

using DrawMenu = Render;

TEST_F(DrawMenu, TitleAtItsSizeAndPlayButtonAtHalfBelowIt)
{
    screen(800, 600);
    titleTexture = image(301, 101, red);      // drawn 301 x 101 at (250, 199)
    playButtonTexture = image(201, 81, blue); // drawn 100 x 40 at (350, 401)
    SDL_SetRenderDrawColor(renderer, 255, 0, 0,
                           255); // left over from before: the white fill covers it
    drawMenu();
    expectPixels({{250, 199, red},
                  {550, 299, red},
                  {249, 199, white},
                  {551, 299, white},
                  {250, 198, white},
                  {550, 300, white},
                  {350, 401, blue},
                  {449, 440, blue},
                  {349, 401, white},
                  {450, 401, white},
                  {350, 400, white},
                  {350, 441, white},
                  {0, 0, white},
                  {799, 599, white}});
}

TEST_F(DrawMenu, WithoutTitleThePlayButtonStandsOnTheCentreLine)
{
    screen(800, 600);
    playButtonTexture = image(201, 81, blue);
    drawMenu();
    expectPixels({{350, 300, blue},
                  {449, 339, blue},
                  {350, 299, white},
                  {350, 340, white},
                  {400, 250, white}});
}

TEST_F(DrawMenu, WithNothingLoadedTheScreenIsWhite)
{
    screen(800, 600);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    drawMenu();
    const std::vector<Uint32> pixels = readScreen();
    int other = 0;
    for (Uint32 p : pixels) {
        other += p != white;
    }
    EXPECT_EQ(other, 0);
}

class DrawSizeText : public Render {
  protected:
    void SetUp() override
    {
        Render::SetUp();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        const std::string path = repositoryRoot() + "/Res/Roboto-Black.ttf";
        font = TTF_OpenFont(path.c_str(), 50);
        if (font == nullptr) {
            GTEST_SKIP() << path << " is missing (scripts/setup.sh copies it)";
        }
        RobotoFont = font;
    }
    void TearDown() override
    {
        Render::TearDown();
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
        TTF_Quit();
    }
    TTF_Font* font = nullptr;
};

TEST_F(DrawSizeText, BlackDigitsCentredWithTheirTopAboveFiveSixthsOfH)
{
    struct Case {
        int w, h, n;
        const char* text;
        int bottom; // the text's top edge is bottom - its height
    };
    const Case cases[] = {
        {800, 600, 20, "20", 500},
        {800, 800, 7, "7", 666}, // 800 / 1.2 is 666.67
        {1366, 768, 123, "123", 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        screen(c.w, c.h);
        MAPSIZE.store(c.n);
        // The glyphs as the font draws them, opaque: index 0 is the
        // background, anything else ink. The menu must show exactly this
        // picture with its top-left corner at (W/2 - sw/2, bottom - sh).
        SDL_Surface* glyphs = TTF_RenderText_Solid(font, c.text, SDL_Color{0, 0, 0, 255});
        ASSERT_NE(glyphs, nullptr) << TTF_GetError();
        const int sw = glyphs->w;
        const int sh = glyphs->h;
        const SDL_Rect box{c.w / 2 - sw / 2, c.bottom - sh, sw, sh};
        drawMenu();
        const std::vector<Uint32> pixels = readScreen();
        int ink = 0;
        int wrong = 0;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const SDL_Point point{x, y};
                bool inked = false;
                if (SDL_PointInRect(&point, &box)) {
                    const Uint8* row = static_cast<const Uint8*>(glyphs->pixels) +
                                       static_cast<ptrdiff_t>(y - box.y) * glyphs->pitch;
                    inked = row[x - box.x] != 0;
                }
                ink += inked;
                // Solid text has no shades: ink is opaque black even though
                // the colour asked for has alpha 0.
                wrong += at(pixels, x, y) != (inked ? black : white);
            }
        }
        SDL_FreeSurface(glyphs);
        EXPECT_GT(ink, sw * sh / 10) << "the digits have ink";
        EXPECT_EQ(wrong, 0) << "text expected at " << box.x << "," << box.y << " " << sw << "x"
                            << sh;
        closeScreen();
    }
}

// ---- game frame ---------------------------------------------------------------

using DrawGame = Render;

TEST_F(DrawGame, WhiteThenBackgroundThenCellsThenColumns)
{
    // 600 x 600 with 20 cells: cells of 30 from x 0, so the left column
    // covers cell (0, 0); the background is transparent on its left half.
    screen(600, 600);
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_ARGB8888);
        static_cast<Uint32*>(s->pixels)[0] = 0x00000000;
        static_cast<Uint32*>(s->pixels)[1] = blue;
        backgroundTexture = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        made.push_back(backgroundTexture);
    }
    columnTexture = image(41, 70, green);
    grid(20, {
                 cellAt(0, 0),   // x 0..29: under the left column
                 cellAt(10, 5),  // x 150..179, y 300..329: over the white half
                 cellAt(10, 15), // x 450..479: over the blue half
             });
    SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
    drawGame();
    expectPixels({{10, 10, green},
                  {40, 10, green},
                  {41, 10, white},
                  {165, 305, black},
                  {455, 305, black},
                  {100, 400, white},
                  {500, 400, blue},
                  {165, 330, white},
                  {455, 330, blue},
                  {599, 300, blue}});
}

TEST_F(DrawGame, WithoutImagesTheBoardStandsOnWhite)
{
    screen(800, 600);
    grid(20, {cellAt(19, 19)});
    SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
    drawGame();
    const std::vector<Uint32> pixels = readScreen();
    int blackPixels = 0;
    int other = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            const Uint32 p = at(pixels, x, y);
            const bool inCell = x >= 670 && x <= 699 && y >= 570;
            blackPixels += inCell && p == black;
            other += !inCell && p != white;
        }
    }
    EXPECT_EQ(blackPixels, 30 * 30);
    EXPECT_EQ(other, 0);
}

// ---- the legend of the shipped background ------------------------------------

// A screen, a side, and whether the legend of the keys shows on it: the 150-pixel column
// and a board that spans almost the whole width leave no room for it on 4:3 and 5:4.
struct LegendCase {
    int w, h, n;
    bool shows;
};

void PrintTo(const LegendCase& c, std::ostream* os)
{
    *os << c.w << "x" << c.h << " side " << c.n << (c.shows ? " shows" : " hides");
}

// The game screen drawn with the repository's own Res/, loaded as the program loads it.
class ShippedLegend : public Render, public ::testing::WithParamInterface<LegendCase> {
  protected:
    void SetUp() override
    {
        Render::SetUp();
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(repositoryRoot().c_str()), 0);
    }

    void TearDown() override
    {
        Render::TearDown();
        ASSERT_EQ(chdir(previous), 0);
    }

    void loadShippedImages()
    {
        loadImages();
        for (SDL_Texture* t : {titleTexture, playButtonTexture, columnTexture, backgroundTexture}) {
            ASSERT_NE(t, nullptr) << "the shipped Res/ holds all four images";
            made.push_back(t);
        }
    }

    char previous[4096] = {};
};

// The lettering of the legend: key names in green, words in dark blue; the sky and the card
// are far lighter.
bool nearColour(Uint32 p, int r, int g, int b)
{
    const int dr = static_cast<int>((p >> 16) & 0xFF) - r;
    const int dg = static_cast<int>((p >> 8) & 0xFF) - g;
    const int db = static_cast<int>(p & 0xFF) - b;
    return std::abs(dr) <= 24 && std::abs(dg) <= 24 && std::abs(db) <= 24;
}
bool keyGreen(Uint32 p)
{
    return nearColour(p, 28, 128, 68);
}
bool wordBlue(Uint32 p)
{
    return nearColour(p, 24, 40, 66);
}
// Darker than any of the sky, which is pale blue to grey-white (no channel below 200): the
// legend's rim or its letters.
bool darkerThanTheSky(Uint32 p)
{
    return std::min({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}) < 190;
}

TEST_P(ShippedLegend, NeverLiesOnTheBoardAndShowsWhereTheStripHoldsIt)
{
    const LegendCase c = GetParam();
    screen(c.w, c.h);
    loadShippedImages();
    ASSERT_LT(backgroundLegend.left, backgroundLegend.right) << "the shipped background's mark";
    grid(c.n); // an empty board: whatever is dark on it belongs to the legend
    drawGame();
    const std::vector<Uint32> shown = readScreen();
    // The same images with the background taken as a picture without a mark: the screen as
    // the stretched picture alone makes it.
    const PixelBox mark = backgroundLegend;
    backgroundLegend = PixelBox{};
    drawGame();
    const std::vector<Uint32> picture = readScreen();
    backgroundLegend = mark;

    // The legend's box, 214, 430, 144 x 170 of the 1920 x 1080 picture, on this screen, with
    // a pixel more each way for the rounding of the stretch.
    const int left = 214 * c.w / 1920 - 1, right = (358 * c.w + 1919) / 1920 + 1;
    const int top = 430 * c.h / 1080 - 1, bottom = (600 * c.h + 1079) / 1080 + 1;
    // The board, and the left column (150 wide) that lies over its first pixels here.
    const int side = c.h / c.n * c.n, x0 = c.w / 2 - side / 2, column = 150;
    int changed = 0, changedOutside = 0, keys = 0, words = 0, onBoard = 0;
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const Uint32 p = at(shown, x, y);
            const bool inBox = x >= left && x < right && y >= top && y < bottom;
            changed += p != at(picture, x, y);
            changedOutside += !inBox && p != at(picture, x, y);
            keys += inBox && keyGreen(p);
            words += inBox && wordBlue(p);
            onBoard +=
                x >= std::max(x0, column) && x < x0 + side && y < side && darkerThanTheSky(p);
        }
    }
    EXPECT_EQ(onBoard, 0) << "legend pixels on the board";
    EXPECT_EQ(changedOutside, 0) << "pixels changed outside the legend's box";
    if (c.shows) {
        EXPECT_EQ(changed, 0) << "the picture as the stretched background alone makes it";
        EXPECT_GT(keys, 60) << "green key names";
        EXPECT_GT(words, 150) << "blue words";
    } else {
        EXPECT_EQ(keys + words, 0) << "lettering left of the board";
    }
}

// The shipped background is opaque: it is copied over nothing, and the frame is the one that
// the white fill and the blended image under the board and columns give, pixel for pixel,
// cover of the legend included.
TEST_P(ShippedLegend, AnOpaqueBackgroundCopiedOverNothingGivesTheBlendedFrame)
{
    const LegendCase c = GetParam();
    screen(c.w, c.h);
    loadShippedImages();
    ASSERT_TRUE(backgroundOpaque) << "the shipped background is opaque";
    grid(c.n, {cellAt(0, 0), cellAt(c.n - 1, c.n - 1), cellAt(c.n / 2, 3)});
    paint(red); // whatever the last frame left: the copy covers it
    drawGame();
    const std::vector<Uint32> copied = readScreen();
    backgroundOpaque = false;
    SDL_SetTextureBlendMode(backgroundTexture, SDL_BLENDMODE_BLEND);
    paint(red);
    drawGame();
    const std::vector<Uint32> blended = readScreen();
    size_t differ = 0;
    for (size_t i = 0; i < copied.size(); ++i) {
        differ += copied[i] != blended[i];
    }
    EXPECT_EQ(differ, 0U) << "pixels that differ";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ShippedLegend,
    ::testing::Values(LegendCase{1024, 768, 20, false}, LegendCase{1024, 768, 45, false},
                      LegendCase{1280, 1024, 20, false}, LegendCase{1280, 1024, 45, false},
                      LegendCase{1366, 768, 20, true}, LegendCase{1366, 768, 45, true},
                      LegendCase{1920, 1080, 20, true}, LegendCase{1920, 1080, 45, true},
                      LegendCase{3840, 2160, 20, true}, LegendCase{3840, 2160, 45, true}));

} // namespace
