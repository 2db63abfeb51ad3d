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
