// icons: the drawing of torus_life's and bounded_life's icons, shared by resgen, which saves
// them as the installed PNGs, and icon_header, which builds them into the programs as their
// windows' icons, so that the menu entry and the window show one picture.
#pragma once

#include <SDL.h>

// torus_life's icon, side by side pixels, RGBA: the title's green glider on a deep blue tile.
SDL_Surface* drawTorusIcon(int side);

// bounded_life's icon, side by side pixels, RGBA: its own window in small, white squares on
// the dark blue grid, black for the live cells of a glider.
SDL_Surface* drawBoundedIcon(int side);
