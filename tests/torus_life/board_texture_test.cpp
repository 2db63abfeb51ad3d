// board_texture_test: the board drawn through its texture into software
// renderers over surfaces, checked pixel by pixel, and compared with one
// filled square per live cell on the software and OpenGL renderers.
#include "board_texture.h"

#include "board_geometry.h"
#include "map.h"
#include "render.h"
#include "render_fixture.h"
#include "test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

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
        // The program never stores a 2: the tests' own writer puts it there.
        for (const auto& rc : c.other) {
            setMapCell(rc.first, rc.second, 2);
        }
        paint(backdrop);
        drawBoardFromCache(renderer, ScreenDimension.w, ScreenDimension.h);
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
        drawBoardFromCache(renderer, ScreenDimension.w, ScreenDimension.h);
        expectPixels({{100, 0, f.first}, {699, 599, f.last}});
    }
}

TEST_F(DrawMapBoard, NoGridDrawsNothing)
{
    screen(800, 600);
    MAPSIZE.store(20);
    paint(backdrop);
    drawBoardFromCache(renderer, ScreenDimension.w, ScreenDimension.h);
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
        drawBoardFromCache(renderer, ScreenDimension.w, ScreenDimension.h);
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
            drawBoardFromCache(renderer, ScreenDimension.w, ScreenDimension.h);
            EXPECT_STREQ(SDL_GetError(), "");
            expectPixels({{sc.liveX, sc.y, black}, {sc.deadX, sc.y, backdrop}});
        }
        closeScreen();
    }
}

// ---- the path each renderer takes --------------------------------------------

// The strips hold a strip's memory, not the board's, on the renderer that
// copies a strip at once; a whole-board texture spares the others a wait per
// strip, where the board fits in one of their textures.
TEST(BoardPath, SoftwareTakesTheStripsAndTheOthersTheWholeBoard)
{
    const struct {
        const char* renderer;
        BoardPath path;
    } cases[] = {
        {"software", BoardPath::strips},      {"opengl", BoardPath::wholeBoard},
        {"opengles2", BoardPath::wholeBoard}, {"direct3d11", BoardPath::wholeBoard},
        {"Software", BoardPath::wholeBoard},  {nullptr, BoardPath::wholeBoard},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(boardPathFor(c.renderer), c.path) << (c.renderer ? c.renderer : "null");
    }
}

TEST(BoardPath, ABoardTallerThanTheTexturesMayBeTakesTheStrips)
{
    const struct {
        int width, maxTextureHeight;
        bool fits;
    } cases[] = {
        {2160, 0, true},     // SDL gives no limit
        {2048, 2048, true},  // OpenGL ES 2.0's least, exactly
        {2049, 2048, false}, // one pixel past it
        {2160, 16384, true}, {1, 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(boardFitsOneTexture(c.width, c.maxTextureHeight), c.fits)
            << c.width << " on " << c.maxTextureHeight;
    }
}

// ---- the board texture against one filled square per live cell -------------

// The renderers and surfaces the board is drawn on, each on the path its
// renderer takes, and each renderer on the other path too (forcedBoardPath).
enum class Backend { SoftwareArgb, SoftwareXrgb, SoftwareWholeBoard, OpenGL, OpenGLStrips };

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
        const Backend backend = GetParam();
        if (backend == Backend::SoftwareWholeBoard) {
            forcedBoardPath = BoardPath::wholeBoard;
        } else if (backend == Backend::OpenGLStrips) {
            forcedBoardPath = BoardPath::strips;
        }
        if (backend == Backend::OpenGL || backend == Backend::OpenGLStrips) {
            return openGL(w, h);
        }
        screen(w, h,
               backend == Backend::SoftwareXrgb ? SDL_PIXELFORMAT_RGB888
                                                : SDL_PIXELFORMAT_ARGB8888);
        return true;
    }

    // The screen over the backdrop with one filled square per live cell
    // (expected), then through the board texture (actual).
    void drawBothWays(std::vector<Uint32>& expected, std::vector<Uint32>& actual)
    {
        drawBackdrop();
        fillSquares();
        expected = readScreen();
        drawBackdrop();
        drawBoardFromCache(renderer, ScreenDimension.w, ScreenDimension.h);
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
        forcedBoardPath.reset();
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
    // cell holding 1. The reference for the texture that drawBoardFromCache
    // uploads.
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
    case Backend::SoftwareWholeBoard:
        return "SoftwareWholeBoard";
    case Backend::OpenGLStrips:
        return "OpenGLStrips";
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
                                           Backend::SoftwareWholeBoard, Backend::OpenGL,
                                           Backend::OpenGLStrips),
                         [](const ::testing::TestParamInfo<Backend>& p) {
                             return backendName(p.param);
                         });

} // namespace
