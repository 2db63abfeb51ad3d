// render_test: the menu and game screens drawn into a software renderer over
// a surface and checked pixel by pixel, and the board drawing compared with
// one filled square per live cell on the software and OpenGL renderers.
#include "board_geometry.h"
#include "grid_picture.h"
#include "map.h"
#include "render.h"
#include "test_support.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const Uint32 white = 0xFFFFFFFF;
const Uint32 black = 0xFF000000;
const Uint32 backdrop = 0xFF3060A0; // painted under a layer that is drawn alone
const Uint32 red = 0xFFE02020;
const Uint32 blue = 0xFF2040E0;
const Uint32 green = 0xFF20C040;
const Uint32 yellow = 0xFFE0E020;

std::string hex(Uint32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

// Points the render module's globals at a software renderer over a W x H
// surface, with no images, no font and no grid, and puts them back after
// (the grid a test made is released).
class Render : public ::testing::Test {
  protected:
    void SetUp() override
    {
        savedRenderer = renderer;
        savedScreen = ScreenDimension;
        savedTextures = {titleTexture, playButtonTexture, columnTexture, backgroundTexture};
        savedFont = RobotoFont;
        savedSize = MAPSIZE.load();
        titleTexture = playButtonTexture = columnTexture = backgroundTexture = nullptr;
        RobotoFont = nullptr;
        releaseMap();
    }

    void TearDown() override
    {
        closeScreen();
        renderer = savedRenderer;
        ScreenDimension = savedScreen;
        titleTexture = savedTextures[0];
        playButtonTexture = savedTextures[1];
        columnTexture = savedTextures[2];
        backgroundTexture = savedTextures[3];
        RobotoFont = savedFont;
        releaseMap();
        MAPSIZE.store(savedSize);
    }

    // Releases the test's images, the renderer (and with it the board
    // texture) and its surface or window, so a test can open another screen.
    void closeScreen()
    {
        for (SDL_Texture* t : made) {
            SDL_DestroyTexture(t);
        }
        made.clear();
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        renderer = nullptr;
        SDL_FreeSurface(target);
        target = nullptr;
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        window = nullptr;
    }

    void screen(int w, int h, Uint32 format = SDL_PIXELFORMAT_ARGB8888)
    {
        target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
        ASSERT_NE(target, nullptr) << SDL_GetError();
        useRenderer(SDL_CreateSoftwareRenderer(target));
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        ScreenDimension.w = w;
        ScreenDimension.h = h;
    }

    // A w x h image made of horizontal bands: {rows, colour} from the top.
    SDL_Texture* image(int w, const std::vector<std::pair<int, Uint32>>& bands)
    {
        int h = 0;
        for (const auto& band : bands) {
            h += band.first;
        }
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        int y = 0;
        for (const auto& band : bands) {
            const SDL_Rect r{0, y, w, band.first};
            SDL_FillRect(s, &r, band.second);
            y += band.first;
        }
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        made.push_back(t);
        return t;
    }
    SDL_Texture* image(int w, int h, Uint32 colour)
    {
        return image(w, {{h, colour}});
    }

    void paint(Uint32 colour)
    {
        SDL_SetRenderDrawColor(renderer, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF,
                               colour >> 24);
        SDL_RenderFillRect(renderer, nullptr);
    }

    // The whole picture as ARGB8888, row by row; flushes what is queued.
    std::vector<Uint32> readScreen()
    {
        std::vector<Uint32> pixels(static_cast<size_t>(ScreenDimension.w) * ScreenDimension.h);
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                       ScreenDimension.w * 4),
                  0)
            << SDL_GetError();
        return pixels;
    }
    Uint32 at(const std::vector<Uint32>& pixels, int x, int y)
    {
        return pixels[static_cast<size_t>(y) * ScreenDimension.w + x];
    }

    // A new n x n grid, live at the given cells, made by the grid's own
    // writer as the program makes one; cells change between frames through
    // toggleMapCell, so every change is drawn as the program's are.
    static void grid(int n, const std::vector<Cell>& live = {})
    {
        MAPSIZE.store(n);
        createMapWithCells(live, 0, 0);
    }

    struct Probe {
        int x, y;
        Uint32 colour;
    };
    void expectPixels(const std::vector<Probe>& probes)
    {
        const std::vector<Uint32> pixels = readScreen();
        for (const Probe& p : probes) {
            EXPECT_EQ(hex(at(pixels, p.x, p.y)), hex(p.colour))
                << "at (" << p.x << ", " << p.y << ")";
        }
    }

    SDL_Surface* target = nullptr;
    SDL_Window* window = nullptr; // only the OpenGL comparison opens one
    std::vector<SDL_Texture*> made;

  private:
    SDL_Renderer* savedRenderer = nullptr;
    SDL_DisplayMode savedScreen{};
    std::vector<SDL_Texture*> savedTextures;
    TTF_Font* savedFont = nullptr;
    int savedSize = 0;
};

// ---- board ------------------------------------------------------------------

struct BoardCase {
    const char* name;
    int n;
    std::vector<std::pair<int, int>> live;               // (row, col); empty: every cell
    std::vector<std::pair<int, int>> other;              // cells holding 2, never drawn
    std::vector<std::pair<int, int>> liveAt, backdropAt; // pixels
};

using DrawMapBoard = Render;

TEST_F(DrawMapBoard, LiveCellsAreBlackSquaresOnAnUntouchedBackground)
{
    // 800 x 600: 20 cells of 30 from x 100; 7 cells of 85 from x 103, with
    // the rows 595..599 below the board; 600 cells of 1 from x 100.
    const BoardCase cases[] = {
        {"20 cells",
         20,
         {{0, 0}, {19, 19}, {0, 19}},
         {{0, 2}},
         {{100, 0}, {129, 29}, {670, 570}, {699, 599}, {670, 0}, {699, 29}},
         {{99, 0}, {130, 0}, {100, 30}, {160, 0}, {189, 29}, {700, 599}, {669, 570}, {700, 0}}},
        {"7 cells, all live",
         7,
         {},
         {},
         {{103, 0}, {697, 594}, {187, 84}, {188, 85}, {400, 300}},
         {{102, 0}, {698, 0}, {698, 594}, {103, 595}, {400, 599}, {697, 595}}},
        {"600 cells of one pixel",
         600,
         {{0, 0}, {599, 599}, {300, 301}},
         {{0, 1}},
         {{100, 0}, {699, 599}, {401, 300}},
         {{99, 0}, {101, 0}, {700, 599}, {698, 599}, {400, 300}, {402, 300}}},
    };
    screen(800, 600);
    for (const BoardCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Cell> live;
        for (int i = 0; i < c.n; ++i) {
            for (int j = 0; j < c.n; ++j) {
                if (c.live.empty()) {
                    live.push_back(cellAt(i, j));
                }
            }
        }
        for (const auto& rc : c.live) {
            live.push_back(cellAt(rc.first, rc.second));
        }
        grid(c.n, live);
        // No writer makes a 2: it is set by hand in the new grid, whose
        // creation is the change its first frame draws.
        for (const auto& rc : c.other) {
            map[rc.first][rc.second] = 2;
        }
        paint(backdrop);
        drawMap();
        std::vector<Probe> probes;
        for (const auto& xy : c.liveAt) {
            probes.push_back({xy.first, xy.second, black});
        }
        for (const auto& xy : c.backdropAt) {
            probes.push_back({xy.first, xy.second, backdrop});
        }
        expectPixels(probes);
    }
}

TEST_F(DrawMapBoard, EachFrameShowsTheGridAsItIsThen)
{
    // 800 x 600, 20 cells: cell (0, 0) at x 100, cell (19, 19) ends at (699, 599).
    screen(800, 600);
    grid(20);
    struct Frame {
        const char* name;
        std::vector<std::pair<int, int>> toggles;
        Uint32 first, last; // pixels (100, 0) and (699, 599)
    };
    const Frame frames[] = {
        {"cell (0, 0) made live", {{0, 0}}, black, backdrop},
        {"nothing changed", {}, black, backdrop},
        {"(0, 0) killed, (19, 19) made live", {{0, 0}, {19, 19}}, backdrop, black},
        {"nothing changed again", {}, backdrop, black},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        for (const auto& rc : f.toggles) {
            toggleMapCell(rc.first, rc.second);
        }
        paint(backdrop);
        drawMap();
        expectPixels({{100, 0, f.first}, {699, 599, f.last}});
    }
}

TEST_F(DrawMapBoard, NoGridDrawsNothing)
{
    screen(800, 600);
    MAPSIZE.store(20);
    paint(backdrop);
    drawMap();
    const std::vector<Uint32> pixels = readScreen();
    int changed = 0;
    for (Uint32 p : pixels) {
        changed += p != backdrop;
    }
    EXPECT_EQ(changed, 0);
}

// Each round makes a renderer, draws and destroys it; the allocator often
// hands the next renderer the same address. A board texture kept by address
// would then be a destroyed one (and show the round before's board).
TEST_F(DrawMapBoard, EachNewRendererDrawsWithATextureOfItsOwn)
{
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        screen(800, 600);
        grid(20, {cellAt(0, round)}); // x 100 + 30 * round
        paint(backdrop);
        SDL_ClearError();
        drawMap();
        // A destroyed texture would fail to lock or copy, and the board would
        // be drawn the slow way; the pixels alone would not tell.
        EXPECT_STREQ(SDL_GetError(), "");
        expectPixels({{100 + 30 * round, 0, black},
                      {100 + 30 * ((round + 1) % 6), 0, backdrop},
                      {100 + 30 * ((round + 5) % 6), 0, backdrop}});
        closeScreen();
    }
}

// A grid that has not changed is drawn from the board texture without being
// read again; a new renderer, or a new screen size with the same grid, has no
// such texture and must read the grid all the same.
TEST_F(DrawMapBoard, AnUnchangedGridIsDrawnOnEveryNewScreen)
{
    struct Screen {
        int w, h;
        int liveX, deadX, y; // cell (1, 0) live, cell (1, 1) dead, on pixel row y
    };
    const Screen screens[] = {
        {800, 600, 100, 130, 30}, {800, 600, 100, 130, 30}, {640, 400, 120, 140, 20}};
    grid(20, {cellAt(1, 0)});
    for (const Screen& sc : screens) {
        SCOPED_TRACE(std::to_string(sc.w) + "x" + std::to_string(sc.h));
        screen(sc.w, sc.h);
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame == 0 ? "first frame" : "still frame");
            paint(backdrop);
            SDL_ClearError();
            drawMap();
            EXPECT_STREQ(SDL_GetError(), "");
            expectPixels({{sc.liveX, sc.y, black}, {sc.deadX, sc.y, backdrop}});
        }
        closeScreen();
    }
}

// ---- the board texture against one filled square per live cell -------------

enum class Backend { SoftwareArgb, SoftwareXrgb, OpenGL };

class BoardMatchesSquares : public Render, public ::testing::WithParamInterface<Backend> {
  protected:
    // A hidden window of w x h with SDL's OpenGL renderer; needs a real
    // display (e.g. SDL_VIDEODRIVER=x11 under Xvfb), else the case skips.
    bool openGL(int w, int h)
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return false;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || std::string(driver) == "dummy") {
            return false;
        }
        const int index = renderDriverIndex("opengl");
        if (index < 0) {
            return false;
        }
        window = SDL_CreateWindow("render_test", 0, 0, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window == nullptr) {
            return false;
        }
        useRenderer(SDL_CreateRenderer(window, index,
                                       SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
        ScreenDimension.w = w;
        ScreenDimension.h = h;
        return renderer != nullptr;
    }

    // A w x h screen on the parameter's backend: a surface in its pixel
    // format for the software renderers, or a hidden OpenGL window. False
    // when OpenGL is asked for and there is none.
    bool openBackend(int w, int h)
    {
        if (GetParam() == Backend::OpenGL) {
            return openGL(w, h);
        }
        screen(w, h,
               GetParam() == Backend::SoftwareArgb ? SDL_PIXELFORMAT_ARGB8888
                                                   : SDL_PIXELFORMAT_RGB888);
        return true;
    }

    // The screen over the backdrop with one filled square per live cell
    // (expected), then with drawMap (actual).
    void drawBothWays(std::vector<Uint32>& expected, std::vector<Uint32>& actual)
    {
        drawBackdrop();
        fillSquares();
        expected = readScreen();
        drawBackdrop();
        drawMap();
        actual = readScreen();
    }

    // How many pixels differ, and where the first one is (when first is not
    // null).
    static int countDifferences(const std::vector<Uint32>& expected,
                                const std::vector<Uint32>& actual, size_t* first)
    {
        int wrong = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] != actual[i] && wrong++ == 0 && first != nullptr) {
                *first = i;
            }
        }
        return wrong;
    }

    void TearDown() override
    {
        Render::TearDown();
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    // An opaque picture with a different colour at every pixel, so a dead
    // cell that does not let it through shows.
    void noise(int w, int h)
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        std::mt19937 random(7);
        Uint32* p = static_cast<Uint32*>(s->pixels);
        for (int i = 0; i < w * h; ++i) {
            p[i] = 0xFF000000u | (random() & 0xFFFFFF) | 0x010101; // never black
        }
        background = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        made.push_back(background);
    }

    void drawBackdrop()
    {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
    }

    // Draws the grid as the board is meant to look: a black square for every
    // cell holding 1. The reference for the texture that drawMap uploads.
    void fillSquares()
    {
        const int n = MAPSIZE.load();
        const int s = cellSide(ScreenDimension.h, n);
        const int x0 = boardLeft(ScreenDimension.w, ScreenDimension.h, n);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if (map[i][j] == 1) {
                    const SDL_Rect r{x0 + s * j, s * i, s, s};
                    SDL_RenderFillRect(renderer, &r);
                }
            }
        }
    }

    SDL_Texture* background = nullptr;
};

TEST_P(BoardMatchesSquares, EveryPixelOfRandomBoards)
{
    struct Size {
        int w, h, n;
    };
    // Several sizes share one renderer, so the texture is also remade.
    const std::vector<std::vector<Size>> displays = {
        {{800, 600, 20},
         {800, 600, 7},
         {800, 600, 23},
         {800, 600, 1},
         {800, 600, 2},
         {800, 600, 599},
         {800, 600, 600},
         {800, 600, 301}},
        {{1920, 1080, 1080}, {1920, 1080, 1000}, {1920, 1080, 37}, {1920, 1080, 540}},
        {{601, 333, 333}, {601, 333, 100}, {601, 333, 4}},
    };
    for (const auto& display : displays) {
        const int w = display[0].w;
        const int h = display[0].h;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        if (!openBackend(w, h)) {
            GTEST_SKIP() << "no OpenGL renderer here; run under Xvfb with SDL_VIDEODRIVER=x11";
        }
        noise(w, h);
        std::mt19937 random(1234);
        std::bernoulli_distribution alive(0.35);
        for (const Size& size : display) {
            SCOPED_TRACE("MAPSIZE " + std::to_string(size.n));
            std::vector<Cell> live;
            for (int i = 0; i < size.n; ++i) {
                for (int j = 0; j < size.n; ++j) {
                    if (alive(random)) {
                        live.push_back(cellAt(i, j));
                    }
                }
            }
            grid(size.n, live);
            std::vector<Uint32> expected;
            std::vector<Uint32> actual;
            drawBothWays(expected, actual);
            size_t first = 0;
            const int wrong = countDifferences(expected, actual, &first);
            EXPECT_EQ(wrong, 0) << "first at (" << first % w << ", " << first / w
                                << "): " << hex(actual[first]) << " instead of "
                                << hex(expected[first]);
        }
        closeScreen(); // the next display gets a renderer of its own
    }
}

// Frame after frame on one renderer, with a few cells toggled between
// frames: near one another, far apart and in many rows, so that changed rows
// go up alone, in runs and merged across clean rows.
TEST_P(BoardMatchesSquares, EveryPixelAsCellsChange)
{
    const int w = 800;
    const int h = 600;
    if (!openBackend(w, h)) {
        GTEST_SKIP() << "no OpenGL renderer here; run under Xvfb with SDL_VIDEODRIVER=x11";
    }
    noise(w, h);
    std::mt19937 random(4321);
    for (int n : {20, 600, 7}) {
        SCOPED_TRACE("MAPSIZE " + std::to_string(n));
        grid(n);
        for (int toggles : {0, 1, 2, 1, 5, 60, 0, 3}) {
            SCOPED_TRACE(std::to_string(toggles) + " cells toggled");
            for (int t = 0; t < toggles; ++t) {
                toggleMapCell(static_cast<int>(random() % n), static_cast<int>(random() % n));
            }
            std::vector<Uint32> expected;
            std::vector<Uint32> actual;
            drawBothWays(expected, actual);
            ASSERT_EQ(countDifferences(expected, actual, nullptr), 0);
        }
    }
}

std::string backendName(Backend backend)
{
    switch (backend) {
    case Backend::SoftwareArgb:
        return "SoftwareOnArgb";
    case Backend::SoftwareXrgb:
        return "SoftwareOnXrgb";
    default:
        return "OpenGL";
    }
}

void PrintTo(Backend backend, std::ostream* out)
{
    *out << backendName(backend);
}

INSTANTIATE_TEST_SUITE_P(Renderers, BoardMatchesSquares,
                         ::testing::Values(Backend::SoftwareArgb, Backend::SoftwareXrgb,
                                           Backend::OpenGL),
                         [](const ::testing::TestParamInfo<Backend>& p) {
                             return backendName(p.param);
                         });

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

// The five resources, each made as one kind of file in Res/ of a fresh working
// folder. Anything but a regular file, or a link to one, must read as missing,
// and at once: a FIFO with no writer never blocks the start-up and /dev/zero
// is never read.
enum class ResourceKind { Regular, LinkToRegular, Missing, Fifo, DevZero, Folder, Socket, Loop };

struct ResourceCase {
    const char* name;
    ResourceKind kind;
};

void PrintTo(const ResourceCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoadResources : public Render, public ::testing::WithParamInterface<ResourceCase> {
  protected:
    void SetUp() override
    {
        Render::SetUp();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        std::string pattern = ::testing::TempDir() + "torus_res.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        ASSERT_EQ(mkdir("Res", 0755), 0);
        ASSERT_EQ(mkdir("real", 0755), 0);
    }

    void TearDown() override
    {
        for (SDL_Texture** t :
             {&titleTexture, &playButtonTexture, &columnTexture, &backgroundTexture}) {
            if (*t != nullptr) {
                SDL_DestroyTexture(*t);
            }
        }
        if (RobotoFont != nullptr) {
            TTF_CloseFont(RobotoFont);
        }
        for (int fd : sockets) {
            close(fd);
        }
        Render::TearDown();
        TTF_Quit();
        ASSERT_EQ(chdir(previous), 0);
        std::filesystem::remove_all(folder);
    }

    // Makes Res/name as the given kind; a regular one is the repository's file.
    void make(const std::string& name, ResourceKind kind)
    {
        const std::string path = "Res/" + name;
        const std::string real = repositoryRoot() + "/Res/" + name;
        switch (kind) {
        case ResourceKind::Regular:
            ASSERT_EQ(std::system(("cp '" + real + "' " + path).c_str()), 0);
            break;
        case ResourceKind::LinkToRegular:
            ASSERT_EQ(std::system(("cp '" + real + "' real/" + name).c_str()), 0);
            ASSERT_EQ(symlink(("../real/" + name).c_str(), path.c_str()), 0);
            break;
        case ResourceKind::Missing:
            break;
        case ResourceKind::Fifo:
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            break;
        case ResourceKind::DevZero:
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
            break;
        case ResourceKind::Folder:
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
            break;
        case ResourceKind::Socket: {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            sockets.push_back(fd);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            break;
        }
        case ResourceKind::Loop:
            ASSERT_EQ(symlink(name.c_str(), path.c_str()), 0);
            break;
        }
    }

    std::string folder;
    char previous[4096] = {};
    std::vector<int> sockets;
};

TEST_P(LoadResources, OnlyRegularFilesAreRead)
{
    const ResourceKind kind = GetParam().kind;
    for (const char* name :
         {"title.png", "playButton.png", "column.png", "background.png", "Roboto-Black.ttf"}) {
        make(name, kind);
    }
    if (kind == ResourceKind::Regular || kind == ResourceKind::LinkToRegular) {
        std::FILE* font = std::fopen((repositoryRoot() + "/Res/Roboto-Black.ttf").c_str(), "rb");
        if (font == nullptr) {
            GTEST_SKIP() << "the font is missing (scripts/setup.sh copies it)";
        }
        std::fclose(font);
    }
    screen(64, 64);

    loadImages();
    loadFont();

    const bool read = kind == ResourceKind::Regular || kind == ResourceKind::LinkToRegular;
    EXPECT_EQ(titleTexture != nullptr, read);
    EXPECT_EQ(playButtonTexture != nullptr, read);
    EXPECT_EQ(columnTexture != nullptr, read);
    EXPECT_EQ(backgroundTexture != nullptr, read);
    EXPECT_EQ(RobotoFont != nullptr, read);
    if (read) {
        SDL_Surface* digits = TTF_RenderText_Solid(RobotoFont, "20", SDL_Color{0, 0, 0, 255});
        EXPECT_NE(digits, nullptr) << "the font opened but cannot draw";
        SDL_FreeSurface(digits);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LoadResources,
    ::testing::Values(ResourceCase{"Regular", ResourceKind::Regular},
                      ResourceCase{"LinkToRegular", ResourceKind::LinkToRegular},
                      ResourceCase{"Missing", ResourceKind::Missing},
                      ResourceCase{"Fifo", ResourceKind::Fifo},
                      ResourceCase{"LinkToDevZero", ResourceKind::DevZero},
                      ResourceCase{"Directory", ResourceKind::Folder},
                      ResourceCase{"Socket", ResourceKind::Socket},
                      ResourceCase{"LinkLoop", ResourceKind::Loop}),
    [](const ::testing::TestParamInfo<ResourceCase>& c) { return std::string(c.param.name); });

} // namespace
