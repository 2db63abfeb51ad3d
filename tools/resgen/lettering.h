// lettering: the keys as the pictures letter them, "key: words" with the key's name in green
// (after its arrow for an arrow key) and its words in blue, in the words of keys.h, so that
// the menu's prompt and the game's legend tell the keys alike.
#pragma once

#include "keys.h"

#include <SDL.h>
#include <SDL_ttf.h>

// One line of the menu's prompt, its keys from left to right (up to promptLineKeys, or a
// null): "key: words" parted by dots, and keys that share their words told together,
// "Up / Down: cells per side". Draws it with its top at (x, top) when draw is set; returns
// its width either way, so a line can be measured before it is drawn.
int drawPromptLine(SDL_Surface* s, TTF_Font* font, const KeyWords* const* keys, int x, int top,
                   bool draw);

// The game's keys, gameKeys, one per line of pitch pixels from top. A line wider than room
// breaks before its last word, which goes on under the words ("save to" over "map.txt"), so
// the legend's box stays narrow. Draws them when draw is set; returns the widest line and
// counts the lines either way, so the caller can check the fit before anything is drawn.
int drawGameKeys(SDL_Surface* s, TTF_Font* font, int x, int top, int pitch, int room, bool draw,
                 int* lines);
