// window_icon: gives torus_life's window the icon its menu entry shows, from pixels built into the
// program, so no file is looked for and none can be missing.
#pragma once

#include <SDL.h>

// Sets window's icon (window managers and task bars show it) from side * side pixels of bytes
// r, g, b, a, rows from the top. An icon SDL cannot make or a video driver that shows none
// leaves the window as it is: the icon is never worth stopping the program for.
void setWindowIcon(SDL_Window* window, const unsigned char* pixels, int side);
