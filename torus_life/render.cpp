// render: set-up of the window, renderer, font and images, the frame loop of
// the main thread, and the drawing of the menu and game screens. The board is
// drawn through the texture that board_texture keeps.
#include "render.h"

#include "board_geometry.h"
#include "board_texture.h"
#include "gest_event.h"
#include "map.h"
#include "opening.h"
#include "screen.h"
#include "torus_life_icon.h"
#include "window_icon.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
PixelBox backgroundLegend{};
bool backgroundOpaque = false;

static_assert((SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_GRABBED) ==
                  0x1105,
              "full-screen desktop window that is shown and grabs the pointer");
const Uint32 gameRendererFlags =
    SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE;

static_assert((SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE) ==
                  0x0E,
              "accelerated renderer, presents on vertical sync, can render to textures");

// The renderer flags SDL_CreateRenderer ends up asking its drivers for:
// flags, with vsync set or dropped as SDL_RENDER_VSYNC says when it is set.
static Uint32 flagsAfterVsyncHint(Uint32 flags)
{
    if (SDL_GetHint(SDL_HINT_RENDER_VSYNC) == nullptr) {
        return flags;
    }
    return SDL_GetHintBoolean(SDL_HINT_RENDER_VSYNC, SDL_TRUE) == SDL_TRUE
               ? flags | SDL_RENDERER_PRESENTVSYNC
               : flags & ~static_cast<Uint32>(SDL_RENDERER_PRESENTVSYNC);
}

GraphicsApi windowApiForRenderer(Uint32 rendererFlags)
{
    std::vector<RenderDriverFacts> drivers;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0) {
            drivers.push_back(RenderDriverFacts{info.name, info.flags});
        }
    }
    return windowGraphicsApi(drivers, SDL_GetHint(SDL_HINT_RENDER_DRIVER),
                             SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION),
                             flagsAfterVsyncHint(rendererFlags));
}

// Asks for the context that api's renderer makes and checks its window for
// (desktop OpenGL 2.1, OpenGL ES 2.0 or 1.1), so that it finds the window as
// it needs it and keeps it.
static void askContextFor(GraphicsApi api)
{
    const bool es = api == GraphicsApi::openGLES2 || api == GraphicsApi::openGLES;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, api == GraphicsApi::openGLES ? 1 : 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, api == GraphicsApi::openGLES2 ? 0 : 1);
}

SDL_Window* openGameWindow(int w, int h, Uint32 rendererFlags)
{
    const Uint32 flags =
        SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_GRABBED;
    const GraphicsApi api = windowApiForRenderer(rendererFlags);
    if (api != GraphicsApi::none) {
        askContextFor(api);
        SDL_Window* made =
            SDL_CreateWindow("Game Of Life", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             flags | SDL_WINDOW_OPENGL);
        if (made != nullptr) {
            return made;
        }
    }
    // No OpenGL here (no library, no visual, a video driver without it): the
    // window as it is for any renderer, which SDL may still make again.
    return SDL_CreateWindow("Game Of Life", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                            flags);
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
    // SDL's software renderer draws into the window's surface, which SDL
    // would by default show through a texture of an OpenGL renderer: every
    // present then uploads and draws the whole screen once more (on Mesa's
    // software OpenGL, most of the program's time at 4K). The video
    // driver's own framebuffer shows the same pixels for a copy. An
    // SDL_FRAMEBUFFER_ACCELERATION set in the environment still decides.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_GetCurrentDisplayMode(0, &ScreenDimension); // on failure W and H stay 0; nothing checks
    // A pattern is measured against the screen before any window shows.
    std::string refusal;
    if (!fitPatternToScreen(ScreenDimension.h, refusal)) {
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
    if (TTF_Init() == -1) {
        std::exit(1);
    }
    loadFont();
}

// Opens a resource for SDL to read only when it is a regular file, a link to
// one included. A FIFO, a device, a socket, a directory or a link loop counts
// as a missing file: start-up neither blocks on it nor reads it without end.
// The first look keeps devices from being opened at all; the open does not
// block, and what was opened is looked at again before anything is read.
static SDL_RWops* openResource(const char* path)
{
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        return nullptr;
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromFP(file, SDL_TRUE);
    if (source == nullptr) {
        std::fclose(file);
    }
    return source;
}

void loadFont()
{
    SDL_RWops* source = openResource("Res/Roboto-Black.ttf");
    // The font reads its file as it goes: it keeps the source and frees it.
    RobotoFont = source != nullptr ? TTF_OpenFontRW(source, 1, 50) : nullptr; // null: no size text
}

// The legend mark of the image that source reads, from the start of the file,
// which is then read again from its first byte. The mark comes before the
// image data, right after the header where resgen puts it, well inside the
// first 4 KiB.
static PixelBox legendMarkAtStart(SDL_RWops* source)
{
    std::vector<unsigned char> start(4096);
    const size_t got = SDL_RWread(source, start.data(), 1, start.size());
    const PixelBox mark = legendMarkOf(start.data(), static_cast<long long>(got));
    return SDL_RWseek(source, 0, RW_SEEK_SET) == 0 ? mark : PixelBox{};
}

// The image's file name extension is passed on as the type hint, as
// IMG_Load gives it. With legend set, the image's legend mark goes there.
static SDL_Surface* loadImage(const char* path, PixelBox* legend = nullptr)
{
    SDL_RWops* source = openResource(path);
    if (source == nullptr) {
        return nullptr;
    }
    if (legend != nullptr) {
        *legend = legendMarkAtStart(source);
    }
    const char* dot = std::strrchr(path, '.');
    return IMG_LoadTyped_RW(source, 1, dot != nullptr ? dot + 1 : nullptr);
}

// A surface that failed to load gives a null texture, which is never drawn.
static SDL_Texture* textureOf(SDL_Surface* surface)
{
    return surface != nullptr ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
}

// Whether every pixel of a 32-bit surface without a colour key has all the
// bits of its alpha mask set.
static bool allAlphaSet(SDL_Surface* image)
{
    const Uint32 alpha = image->format->Amask;
    if (SDL_LockSurface(image) != 0) {
        return false;
    }
    Uint32 all = alpha;
    for (int y = 0; y < image->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) +
                                                          static_cast<size_t>(y) * image->pitch);
        for (int x = 0; x < image->w; ++x) {
            all &= row[x];
        }
    }
    SDL_UnlockSurface(image);
    return all == alpha;
}

bool imageIsOpaque(SDL_Surface* image)
{
    if (image->format->BytesPerPixel == 4 && SDL_HasColorKey(image) == SDL_FALSE) {
        return image->format->Amask == 0 || allAlphaSet(image);
    }
    // Any other layout, a palette's alpha or a colour key included, as it
    // shows once made ARGB8888.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
    const bool opaque = argb != nullptr && allAlphaSet(argb);
    SDL_FreeSurface(argb);
    return opaque;
}

// Whether the renderer is SDL's software renderer.
static bool softwareRenderer()
{
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && std::strcmp(info.name, "software") == 0;
}

// The texture of an opaque image, copied without blending: blending an
// opaque pixel gives that pixel. For SDL's software renderer its pixels are
// those of a window without alpha (XRGB8888, what X11 shows), so that the
// image is stretched over such a window by SDL's plain nearest-pixel copy,
// not pixel by pixel from another format; other renderers take the image as
// it is, without the conversion's time at start-up.
static SDL_Texture* opaqueTextureOf(SDL_Surface* image)
{
    SDL_Surface* xrgb =
        softwareRenderer() ? SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGB888, 0) : nullptr;
    SDL_Texture* texture = textureOf(xrgb != nullptr ? xrgb : image);
    SDL_FreeSurface(xrgb);
    if (texture != nullptr) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    }
    return texture;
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
    backgroundTexture =
        backgroundOpaque ? opaqueTextureOf(backgroundSurface) : textureOf(backgroundSurface);

    // SDL_FreeSurface takes null; the pointers are not used again.
    SDL_FreeSurface(titleSurface);
    SDL_FreeSurface(playButtonSurface);
    SDL_FreeSurface(columnSurface);
    SDL_FreeSurface(backgroundSurface);
}

// Microseconds since a performance counter reading.
static long long microsSince(Uint64 start)
{
    const double ticksPerMicro = static_cast<double>(SDL_GetPerformanceFrequency()) / 1e6;
    return static_cast<long long>(static_cast<double>(SDL_GetPerformanceCounter() - start) /
                                  ticksPerMicro);
}

// Waits out the rest of the display's refresh period when the pass that
// began at passStart (a performance counter reading) ended well before it:
// a present that did not wait for the screen, or no frame drawn at all.
static void paceFrame(Uint64 passStart)
{
    const long long pause = framePauseMicros(microsSince(passStart), ScreenDimension.refresh_rate);
    if (pause > 0) {
        usleep(static_cast<useconds_t>(pause));
    }
}

// Whether the queue holds an event after which the window's picture may need
// drawing again although nothing it shows has changed: a window event (shown,
// exposed, resized, focus...), a display event, or the renderer's targets or
// device lost. Looked at right after the pump, before the event thread takes
// them.
static bool windowEventQueued()
{
    return SDL_HasEvents(SDL_DISPLAYEVENT, SDL_WINDOWEVENT) == SDL_TRUE ||
           SDL_HasEvents(SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET) == SDL_TRUE;
}

// What a frame of the screen state shows; the grid's count is read only in
// the game, where the board is drawn.
static FrameContent frameContent(int state)
{
    return FrameContent{state, MAPSIZE.load(), state == 1 ? readMapVersion() : 0ULL};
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

    // The last presented frame: what it showed and when its pass began, which
    // frameWanted holds the pass against, so an idle screen costs a pump per
    // refresh period, not a frame.
    const Uint64 loopStart = SDL_GetPerformanceCounter();
    bool shownAny = false;
    FrameContent shown{};
    Uint64 shownAt = loopStart;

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
            if (frameWanted(shownAny, shown, content, windowEvent, microsSince(shownAt),
                            microsSince(loopStart))) {
                if (state == 0) {
                    drawMenu();
                } else if (state == 1) {
                    drawGame();
                }
                shownAny = true;
                shown = content;
                shownAt = passStart;
            }
            paceFrame(passStart);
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

// Covers the background's legend, where the strip left of the board cannot
// hold it, with the box's mirror image across the background's vertical
// centre line, flipped back: the sky the legend was painted on. Nothing
// changes for a background without a mark.
static void coverLegendWhereItDoesNotFit()
{
    if (backgroundLegend.right <= backgroundLegend.left) {
        return;
    }
    int iw = 0;
    int ih = 0;
    SDL_QueryTexture(backgroundTexture, nullptr, nullptr, &iw, &ih);
    const int w = ScreenDimension.w;
    const int h = ScreenDimension.h;
    const PixelBox onScreen = legendOnScreen(backgroundLegend, iw, ih, w, h);
    if (legendFitsBeside(onScreen, columnWidth(), boardLeft(w, h, MAPSIZE.load()))) {
        return;
    }
    const PixelBox& box = backgroundLegend;
    const SDL_Rect mirror{iw - box.right, box.top, box.right - box.left, box.bottom - box.top};
    const SDL_Rect cover{onScreen.left, onScreen.top, onScreen.right - onScreen.left,
                         onScreen.bottom - onScreen.top};
    SDL_RenderCopyEx(renderer, backgroundTexture, &mirror, &cover, 0.0, nullptr,
                     SDL_FLIP_HORIZONTAL);
}

void drawBackground2()
{
    if (backgroundTexture == nullptr) {
        return;
    }
    const SDL_Rect screen{0, 0, ScreenDimension.w, ScreenDimension.h};
    SDL_RenderCopy(renderer, backgroundTexture, nullptr, &screen);
    coverLegendWhereItDoesNotFit();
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
    drawBoardFromCache();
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
