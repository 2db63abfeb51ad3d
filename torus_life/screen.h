// screen: the decisions the set-up and the frame loop make about the display,
// apart from SDL so that they can be tested without one.
#pragma once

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
