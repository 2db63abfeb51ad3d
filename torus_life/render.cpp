// render: set-up of the window, renderer, font and images, the frame loop of
// the main thread, and the drawing of the menu and game screens. The board is
// drawn through the texture that board_texture keeps.
#include "render.h"

#include "board_geometry.h"
#include "board_texture.h"
#include "display_check.h"
#include "frame_pass.h"
#include "game_window.h"
#include "gest_event.h"
#include "legend_cover.h"
#include "map.h"
#include "opaque_image.h"
#include "opening.h"
#include "resources.h"
#include "torus_life_icon.h"
#include "window_icon.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_DisplayMode ScreenDimension{};
TTF_Font* RobotoFont = nullptr;

SDL_Texture* titleTexture = nullptr;
SDL_Texture* playButtonTexture = nullptr;
SDL_Texture* columnTexture = nullptr;
SDL_Texture* backgroundTexture = nullptr;
SDL_Surface* titleSurface = nullptr;
SDL_Surface* playButtonSurface = nullptr;
SDL_Surface* columnSurface = nullptr;
SDL_Surface* backgroundSurface = nullptr;

const Uint32 gameRendererFlags =
    SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE;

static_assert((SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE) ==
                  0x0E,
              "accelerated renderer, presents on vertical sync, can render to textures");

// With TORUS_LIFE_TRACE_FRAMES set, as for the frames' lines, the renderer
// driver the frames are drawn with: "renderer NAME".
static void traceRenderer()
{
    SDL_RendererInfo info{};
    if (std::getenv("TORUS_LIFE_TRACE_FRAMES") != nullptr &&
        SDL_GetRendererInfo(renderer, &info) == 0) {
        std::printf("renderer %s\n", info.name);
        std::fflush(stdout);
    }
}

void CreateWindow()
{
    // SDL keeps the screen from blanking or locking while a window shows; the game runs on no
    // timer, so a player who walks away would leave the screen unlocked for as long as it is
    // open. The screen saver is let be, unless SDL_VIDEO_ALLOW_SCREENSAVER in the environment
    // says otherwise (it wins over a default-priority hint).
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_DEFAULT);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("Couldn't create window.");
        std::exit(1);
    }
    // Without a display SDL falls back by itself to a driver that shows
    // nothing, and the game would run unseen: a set-up failure like the rest.
    if (const char* message =
            noDisplayMessage(SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_VIDEODRIVER),
                             std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
        std::printf("%s", message);
        std::exit(1);
    }
    preferDriverFramebuffer();
    SDL_GetCurrentDisplayMode(0, &ScreenDimension); // on failure W and H stay 0; nothing checks
    // A pattern is measured against the screen before any window shows.
    std::string refusal;
    if (!fitPatternToScreen(ScreenDimension.h, refusal) ||
        !startMenuAtAskedSide(ScreenDimension.h, refusal)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        std::exit(1);
    }
    window = openGameWindow(ScreenDimension.w, ScreenDimension.h, gameRendererFlags);
    if (window == nullptr) {
        std::printf("Couldn't create window");
        std::exit(1);
    }
    setWindowIcon(window, windowIconPixels, windowIconSide);
    useRenderer(SDL_CreateRenderer(window, -1, gameRendererFlags));
    if (renderer == nullptr) {
        std::printf("Couldn't create renderer.");
        std::exit(1);
    }
    traceRenderer();
    if (TTF_Init() == -1) {
        std::exit(1);
    }
    loadFont();
}

void loadFont()
{
    SDL_RWops* source = openResource("Res/Roboto-Black.ttf");
    // The font reads its file as it goes: it keeps the source and frees it.
    RobotoFont = source != nullptr ? TTF_OpenFontRW(source, 1, 50) : nullptr; // null: no size text
}

// A surface that failed to load gives a null texture, which is never drawn.
static SDL_Texture* textureOf(SDL_Surface* surface)
{
    return surface != nullptr ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
}

void loadImages()
{
    titleSurface = loadImage("Res/title.png");
    playButtonSurface = loadImage("Res/playButton.png");
    columnSurface = loadImage("Res/column.png");
    backgroundSurface = loadImage("Res/background.png", &backgroundLegend);

    titleTexture = textureOf(titleSurface);
    playButtonTexture = textureOf(playButtonSurface);
    columnTexture = textureOf(columnSurface);
    backgroundOpaque = backgroundSurface != nullptr && imageIsOpaque(backgroundSurface);
    backgroundTexture = backgroundOpaque ? opaqueTextureOf(renderer, backgroundSurface)
                                         : textureOf(backgroundSurface);

    // SDL_FreeSurface takes null; the pointers are not used again.
    SDL_FreeSurface(titleSurface);
    SDL_FreeSurface(playButtonSurface);
    SDL_FreeSurface(columnSurface);
    SDL_FreeSurface(backgroundSurface);
}

void MainLoop()
{
    CreateWindow();
    loadImages();

    Uint32 lastFrame = SDL_GetTicks();
    lastFrame = SDL_GetTicks();

    pthread_t eventThread;
    if (pthread_create(&eventThread, nullptr, EventLoop, nullptr) != 0) {
        std::printf("Couldn't create thread.");
        std::exit(1);
    }

    // What the last presented frame showed, which frameWanted holds the pass
    // against, so an idle screen costs a pump per refresh period, not a frame.
    const Uint64 loopStart = SDL_GetPerformanceCounter();
    bool shownAny = false;
    FrameContent shown{};
    // With TORUS_LIFE_TRACE_FRAMES set, each frame presented prints a line
    // "frame N": the tests count frames by it, not by time.
    const bool traceFrames = std::getenv("TORUS_LIFE_TRACE_FRAMES") != nullptr;
    unsigned long framesPresented = 0;

    const double minFrameInterval = 0.0;
    while (running.load() != 0) {
        const Uint64 passStart = SDL_GetPerformanceCounter();
        // SDL pumps its queue only on the thread that made the window; the
        // event thread just takes what is queued here.
        SDL_PumpEvents();
        const bool windowEvent = windowEventQueued();

        // The clock gate: a pass looks at drawing a frame only when the
        // millisecond clock has moved on since the last pass that did; else
        // it sleeps for 0 us and reads the clock again.
        const Uint32 now = SDL_GetTicks();
        // Unsigned subtraction stays small and positive when the clock wraps.
        const double elapsed = static_cast<double>(static_cast<Uint32>(now - lastFrame));
        if (elapsed > minFrameInterval) {
            lastFrame = now;
            // Acquire: a game frame sees the grid the event thread published.
            const int state = game_state.load(std::memory_order_acquire);
            // Read before drawing: a change made while the frame is drawn
            // leaves the content unequal, so the next pass draws it.
            const FrameContent content = frameContent(state);
            if (frameWanted(shownAny, shown, content, windowEvent, microsSince(loopStart))) {
                if (state == 0) {
                    drawMenu();
                } else if (state == 1) {
                    drawGame();
                }
                shownAny = true;
                shown = content;
                if (traceFrames) {
                    std::printf("frame %lu\n", ++framesPresented);
                    std::fflush(stdout);
                }
            }
            paceFrame(passStart, ScreenDimension.refresh_rate);
        } else {
            usleep(static_cast<useconds_t>(1000.0 * (minFrameInterval - elapsed)));
        }
    }

    // A save that follows a quit in the same batch finishes before the
    // process ends, so "map.txt" is never cut short.
    pthread_join(eventThread, nullptr);
}

void drawMenu()
{
    SDL_RenderClear(renderer); // any colour: the white fill covers it
    drawBackground();
    drawTitle();
    drawPlayButton();
    drawMAPSIZE();
    SDL_RenderPresent(renderer);
}

void drawGame()
{
    // An opaque background image covers every pixel of the screen: the
    // clear and the white fill under it would never show.
    if (!backgroundOpaque) {
        SDL_RenderClear(renderer);
        drawBackground();
    }
    drawBackground2();
    drawMap();
    drawColumns();
    SDL_RenderPresent(renderer);
}

void drawBackground()
{
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    const SDL_Rect screen{0, 0, ScreenDimension.w, ScreenDimension.h};
    SDL_RenderFillRect(renderer, &screen);
}

// Width of the column image, or 0 without one: the strip for the legend then
// starts at the screen's left edge.
static int columnWidth()
{
    int w = 0;
    if (columnTexture != nullptr) {
        SDL_QueryTexture(columnTexture, nullptr, nullptr, &w, nullptr);
    }
    return w;
}

void drawBackground2()
{
    if (backgroundTexture == nullptr) {
        return;
    }
    const int w = ScreenDimension.w;
    const int h = ScreenDimension.h;
    const SDL_Rect screen{0, 0, w, h};
    SDL_RenderCopy(renderer, backgroundTexture, nullptr, &screen);
    coverLegendWhereItDoesNotFit(renderer, backgroundTexture, w, h, columnWidth(),
                                 boardLeft(w, h, MAPSIZE.load()));
}

// Height of the title image, or 0 without one, so the play button then
// stands on the centre line.
static int titleHeight()
{
    int h = 0;
    if (titleTexture != nullptr) {
        SDL_QueryTexture(titleTexture, nullptr, nullptr, nullptr, &h);
    }
    return h;
}

void drawTitle()
{
    if (titleTexture == nullptr) {
        return;
    }
    int tw = 0;
    int th = 0;
    SDL_QueryTexture(titleTexture, nullptr, nullptr, &tw, &th);
    const SDL_Rect dst{ScreenDimension.w / 2 - tw / 2, ScreenDimension.h / 2 - th, tw, th};
    SDL_RenderCopy(renderer, titleTexture, nullptr, &dst);
}

void drawPlayButton()
{
    if (playButtonTexture == nullptr) {
        return;
    }
    int bw = 0;
    int bh = 0;
    SDL_QueryTexture(playButtonTexture, nullptr, nullptr, &bw, &bh);
    const SDL_Rect dst{ScreenDimension.w / 2 - (bw / 2) / 2, ScreenDimension.h / 2 + titleHeight(),
                       bw / 2, bh / 2};
    SDL_RenderCopy(renderer, playButtonTexture, nullptr, &dst);
}

void drawMAPSIZE()
{
    if (RobotoFont == nullptr) {
        return;
    }
    char text[10];
    std::snprintf(text, sizeof text, "%d", MAPSIZE.load());
    // Alpha 0, like every colour this program passes. Solid text keeps only
    // the colour's red, green and blue (SDL_ttf 2.20 draws the glyphs opaque),
    // so the number shows black; should a later SDL_ttf honour the alpha and
    // hide it, 255 here brings it back.
    SDL_Surface* surface = TTF_RenderText_Solid(RobotoFont, text, SDL_Color{0, 0, 0, 0});
    if (surface == nullptr) {
        return;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (texture != nullptr) {
        int sw = 0;
        int sh = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &sw, &sh);
        // Five sixths of H in double precision, then cut toward zero.
        const int y = static_cast<int>(ScreenDimension.h / 1.2 - sh);
        const SDL_Rect dst{ScreenDimension.w / 2 - sw / 2, y, sw, sh};
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(surface);
}

void useRenderer(SDL_Renderer* made)
{
    renderer = made;
    forgetBoardTexture();
}

void drawMap()
{
    drawBoardFromCache(renderer, ScreenDimension.w, ScreenDimension.h);
}

void drawColumns()
{
    if (columnTexture == nullptr) {
        return;
    }
    const int cw = columnWidth();
    const int w = ScreenDimension.w;
    const int h = ScreenDimension.h;
    const int n = MAPSIZE.load();
    // The columns reach 50 pixels past the top and the bottom of the screen.
    const SDL_Rect leftColumn{0, -50, cw, h + 100};
    const SDL_Rect rightColumn{boardLeft(w, h, n) + boardWidth(h, n) + cw / 2, -50, cw, h + 100};
    SDL_RenderCopy(renderer, columnTexture, nullptr, &leftColumn);
    SDL_RenderCopy(renderer, columnTexture, nullptr, &rightColumn);
}
