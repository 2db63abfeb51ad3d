// display_check: whether the set-up found a display to show the game on,
// apart from SDL so that it can be tested without one.
#pragma once

// The message of a set-up that found nothing to show the game on: SDL picked
// by itself a video driver that shows no picture (chosenDriver "offscreen",
// as SDL does when no display can be opened, "dummy" or "evdev"), one that
// requestedDrivers (SDL_VIDEODRIVER, a comma-separated list, or null) does
// not name. display and waylandDisplay are DISPLAY and WAYLAND_DISPLAY (null
// when unset). Null when the driver shows a picture or was asked for.
const char* noDisplayMessage(const char* chosenDriver, const char* requestedDrivers,
                             const char* display, const char* waylandDisplay);
