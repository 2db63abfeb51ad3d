// screen: the decisions the set-up and the frame loop make about the display,
// apart from SDL so that they can be tested without one.
#pragma once

#include <vector>

// The message of a set-up that found nothing to show the game on: SDL picked
// by itself a video driver that shows no picture (chosenDriver "offscreen"
// or "dummy", as SDL does when no display can be opened), one that
// requestedDrivers (SDL_VIDEODRIVER, a comma-separated list, or null) does
// not name. display and waylandDisplay are DISPLAY and WAYLAND_DISPLAY (null
// when unset). Null when the driver shows a picture or was asked for.
const char* noDisplayMessage(const char* chosenDriver, const char* requestedDrivers,
                             const char* display, const char* waylandDisplay);

// How long the frame loop waits after presenting a frame that began
// sinceFrameStart microseconds ago, on a display refreshing refreshRate times
// a second (0 or less when unknown: 60). A present that waits for the screen
// comes back about a period after the last one and is not held up; one that
// comes back well before (no vertical sync: Xvfb, software rendering) is,
// until the period is over, so the loop draws one frame per refresh.
long long framePauseMicros(long long sinceFrameStart, int refreshRate);

// What a frame of the frame loop shows, as far as it can be told without
// drawing it: the screen (game_state), the cells per side and the count of
// the grid's changes (mapVersion; 0 while there is no grid). Two frames with
// the same content draw the same picture.
struct FrameContent {
    int gameState;
    int mapSize;
    unsigned long long mapVersion;
};

// The settle time and the backstop of frameWanted.
constexpr long long frameSettleMicros = 500000;
constexpr long long frameBackstopMicros = 300000;

// Whether a pass of the frame loop draws and presents a frame; asked on every
// pass that gets past MainLoop's clock gate (the millisecond clock moved on).
// It does when
// - nothing has been presented yet (shownAny false);
// - the program started less than frameSettleMicros ago (sinceStartMicros),
//   while the window settles;
// - the content differs from that of the last presented frame (shown);
// - a window event is queued (the window was shown, exposed, resized,
//   focused...);
// - the last frame was presented frameBackstopMicros ago or more
//   (sinceShownMicros): the backstop, which heals anything that spoilt the
//   picture unseen, such as a window event the event thread took before the
//   frame loop saw it;
// - or the clock reads backwards (sinceShownMicros negative), so the
//   picture's age is unknown.
// Otherwise the last picture is still the right one, and drawing it again
// would only cost time.
bool frameWanted(bool shownAny, const FrameContent& shown, const FrameContent& now,
                 bool windowEvent, long long sinceShownMicros, long long sinceStartMicros);

// A box of pixels, of an image or of the screen: [left, right) x [top, bottom).
// Empty when right <= left.
struct PixelBox {
    int left, top, right, bottom;
};

// The PNG text chunk by which a background image says that it carries the
// game's key legend: keyword "torus_life legend", text "left top width
// height", the legend's box in the image's own pixels. Such an image is the
// same left to right as mirrored outside that box, and the box lies in its
// left half, so the box's mirror image shows the background without the
// legend. (resgen writes it into the shipped background.)
extern const char legendMarkKeyword[];

// The legend's box that the PNG file starting with the size bytes at png
// declares, looked for among the chunks before the image data; an empty box
// when the file carries no such mark, or one that does not fit an image of
// the file's own size. png may hold just the start of the file.
PixelBox legendMarkOf(const unsigned char* png, long long size);

// The screen pixels the legend's box (inImage, in the pixels of an imageW x
// imageH background) may paint once the background is stretched to a screenW
// x screenH screen: scaled and rounded outwards, one pixel more on each side
// for a renderer that blends neighbouring image pixels.
PixelBox legendOnScreen(const PixelBox& inImage, int imageW, int imageH, int screenW, int screenH);

// Whether the legend's screen box lies whole in the strip between the left
// column (columnWidth wide; 0 without a column) and the board's left edge: a
// legend that does not is left out, so that it never lies on the board or is
// cut by the column.
bool legendFitsBeside(const PixelBox& onScreen, int columnWidth, int boardLeft);

// What a renderer driver draws with, as far as the window it draws on must be
// made for it: an OpenGL renderer needs a window made for OpenGL (or OpenGL
// ES), and SDL makes the window again, slowly, when it finds one that is not.
enum class GraphicsApi { none, openGL, openGLES2, openGLES };

// The graphics API of the renderer driver SDL calls driverName ("opengl",
// "opengles2", "opengles"); none for the others (the software renderer
// draws into the window's own surface) and for null.
GraphicsApi graphicsApiOf(const char* driverName);

// A renderer driver as SDL lists it: its name and the renderer flags it can
// give.
struct RenderDriverFacts {
    const char* name;
    unsigned flags;
};

// The graphics API the window must be made for so that SDL keeps it when
// SDL_CreateRenderer(window, -1, wantedFlags) makes its renderer, drivers
// being SDL's list in its order. SDL tries first the driver renderHint
// (SDL_RENDER_DRIVER, or null) names, case aside, else the first that gives
// every flag of wantedFlags. Its software renderer draws into the window's
// surface, which SDL itself makes a texture of another driver (the one
// framebufferHint, SDL_FRAMEBUFFER_ACCELERATION, names, else the first that
// is not "software"), unless that hint is "0", "false" or "software".
GraphicsApi windowGraphicsApi(const std::vector<RenderDriverFacts>& drivers, const char* renderHint,
                              const char* framebufferHint, unsigned wantedFlags);
