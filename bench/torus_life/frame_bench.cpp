// Whole game frames (drawGame: white fill, background image, board, columns,
// present) with a random 35%-live board, in a window the size of the display,
// on SDL's OpenGL renderer and, for comparison, its software renderer. Needs
// an X display big enough for the 4K cases:
//   xvfb-run -s "-screen 0 3840x2160x24" build/bench/torus_life/torus_bench
//   --benchmark_filter=Frame
// The figure to read is the wall time per frame. With the program's flags the
// OpenGL frames are paced by vertical sync (Xvfb emulates a 60 Hz display),
// so "vsync" shows about 16.7 ms whatever the work; "no_vsync" turns the
// sync off on the same renderer and shows what a frame itself costs.
// "changing" makes the other of two random boards the grid before every
// frame (untimed), as a generation step changes the whole board, so every
// frame builds and uploads the board's pixels; a still board is drawn from
// the texture of the frame before.
#include "game_window.h"
#include "map.h"
#include "render.h"
#include "test_support.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Two random 35%-live boards of n x n cells, as the live cells the grid's
// writer takes.
static std::vector<Cell> boards[2];

static void makeBoards(int n)
{
    std::mt19937 random(35);
    std::bernoulli_distribution alive(0.35);
    for (int b = 0; b < 2; ++b) {
        boards[b].clear();
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if (alive(random)) {
                    boards[b].push_back(
                        Cell{static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(j)});
                }
            }
        }
    }
}

enum FrameRenderer { openglVsync, openglNoVsync, softwareRenderer };

// Opens a w x h window with the program's renderer flags (or the software
// renderer), loads the real images and makes the boards, showing the first.
// Returns an error text, or null when all is ready.
static const char* openFrame(int w, int h, int n, FrameRenderer kind)
{
    // As the program does: SDL's software renderer shows its frames through
    // the video driver's framebuffer, not through an OpenGL texture.
    preferDriverFramebuffer();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return "SDL_Init failed: run under Xvfb";
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string(driver) == "dummy") {
        return "no real video driver: run under Xvfb without SDL_VIDEODRIVER=dummy";
    }
    window = SDL_CreateWindow("frame_bench", 0, 0, w, h, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        return "no window";
    }
    if (kind == softwareRenderer) {
        useRenderer(SDL_CreateRenderer(window, renderDriverIndex("software"),
                                       SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE));
    } else {
        useRenderer(SDL_CreateRenderer(window, -1,
                                       SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                           SDL_RENDERER_TARGETTEXTURE));
    }
    if (renderer == nullptr) {
        return "no renderer";
    }
    if (kind == openglNoVsync && SDL_RenderSetVSync(renderer, 0) != 0) {
        return "cannot turn vertical sync off";
    }
    ScreenDimension.w = w;
    ScreenDimension.h = h;

    char here[4096];
    if (getcwd(here, sizeof here) == nullptr || chdir(repositoryRoot().c_str()) != 0) {
        return "cannot find Res/";
    }
    loadImages();
    if (chdir(here) != 0) {
        return "cannot go back to the working directory";
    }

    MAPSIZE.store(n);
    makeBoards(n);
    createMapWithCells(boards[0], 0, 0);
    return nullptr;
}

static void closeFrame()
{
    for (SDL_Texture** t :
         {&titleTexture, &playButtonTexture, &columnTexture, &backgroundTexture}) {
        if (*t != nullptr) {
            SDL_DestroyTexture(*t);
        }
        *t = nullptr;
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    renderer = nullptr;
    window = nullptr;
    releaseMap();
    SDL_Quit();
}

// Arguments: display width, display height, MAPSIZE, FrameRenderer, and 1
// when the board changes before every frame.
static void GameFrame(benchmark::State& state)
{
    const auto kind = static_cast<FrameRenderer>(state.range(3));
    if (const char* error =
            openFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                      static_cast<int>(state.range(2)), kind)) {
        state.SkipWithError(error);
        closeFrame();
        return;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    std::string label = info.name;
    if (kind != softwareRenderer) {
        label += (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 ? " vsync" : " no_vsync";
    }
    const bool changing = state.range(4) != 0;
    label += changing ? ", changing" : ", still";
    state.SetLabel(label + (backgroundTexture != nullptr ? "" : ", no Res images"));
    drawGame(); // the board texture is made on the first frame and kept
    int shown = 0;
    for (auto _ : state) {
        if (changing) {
            // The other board, made as the program makes a grid; only the
            // frame that draws it is timed.
            state.PauseTiming();
            shown = 1 - shown;
            createMapWithCells(boards[shown], 0, 0);
            state.ResumeTiming();
        }
        drawGame();
    }
    closeFrame();
}
BENCHMARK(GameFrame)
    ->ArgNames({"W", "H", "N", "renderer", "changing"})
    ->ArgsProduct(
        {{1920}, {1080}, {20, 256, 1080}, {openglVsync, openglNoVsync, softwareRenderer}, {0, 1}})
    ->ArgsProduct({{3840}, {2160}, {2160}, {openglVsync, openglNoVsync, softwareRenderer}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
