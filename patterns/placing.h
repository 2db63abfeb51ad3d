// placing.h: where a pattern lies: in the world its file names, as the
// readers place it, and on the board it is opened on, for both programs that
// open one on a square: torus_life's grid and life_convert's map or level.
// The board's side and where the pattern lies on it; each program brings its
// own limits (the screen's height, --size, --at, the largest side a file
// takes).
#pragma once

#include "pattern.h"

#include <string>

// The side of a board that no pattern decides: bounded_life's world without
// an argument, torus_life's menu at start, and the least side a pattern
// naming no world is given.
extern const int defaultSide;

// L: the larger side of the box around pattern's live cells, 0 without one.
int liveExtent(const Pattern& pattern);

// The board for pattern, as a Placement decided: its side, and the row and
// column of the board where the frame has its top-left cell (on a torus they
// may lie off the board and wrap); placed is false when kept is centred.
// asked is what the program's command line asks for: a side (0 for none) and
// a place (placed false for none). kept is the box that must lie whole on the
// board and is centred: the frame for a file, the live cells' box for a
// torus, where the frame's dead edge means nothing.
// - The side: asked's; else the side of the world the pattern's file names;
//   else max(defaultSide, L + 2), so that a small pattern has room to run and
//   does not touch itself across a wrap, and at least what kept needs at the
//   place asked. Never past largestSide, the program's own limit; 0 when kept
//   needs more than that, for the program to refuse.
// - The place: asked's; else, at the side of the world the file names, the
//   frame's place in that world; else kept centred, any odd cell left over
//   below and to the right.
Placement boardFor(const Pattern& pattern, const Placement& asked, const Bounds& kept,
                   int largestSide);

// Puts pattern's frame, whose top-left cell is at Golly's (x, y), into the
// world of its rule (pattern.world, WORLD_NONE excepted), where the world's
// top-left cell is (-(N/2), -(N/2)): sets its top and left. False with
// problem when the frame does not lie inside the world.
bool placeInWorld(long long x, long long y, Pattern& pattern, std::string& problem);
