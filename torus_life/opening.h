// opening: the pattern file torus_life may be given on its command line. The
// command line itself, the read with its refusal lines, the side the menu
// starts at, the smallest side Down may reach, and where the pattern lies on
// the grid when the game starts. Nothing here touches SDL.
#pragma once

#include "pattern.h"
#include "source.h"

#include <cstdio>
#include <string>

// The pattern named on the command line, as read: no cell and no world when
// none was named. Written by main before the event thread starts; the event
// thread lays it on the new grid when the game starts, then releases it.
extern Pattern openedPattern;
// Whether a pattern was named. Written by main before the event thread starts.
extern bool patternGiven;

// The smallest cells per side Down may reach: the larger side of the box
// around the opened pattern's live cells, so no cell is ever cut; 1 without
// a pattern or a live cell. Written before the event thread starts.
extern int smallestMapSize;

// The usage line printed with a command-line error and for --help.
extern const char torusUsageLine[];

// torus_life's command line, read before any window opens: [--size N]
// [PATTERN], --size=N too. Returns -1 when the program is to go on
// (openedPattern and patternGiven set when a file was named, the side --size
// asks for kept for startMenuAtAskedSide), otherwise the exit status once the
// help or the version is on out (0; 1 with one line on err when out cannot
// take it), the usage after one line saying what is wrong on err (2: an
// unknown option, two patterns, a --size without a whole number from 1 up),
// or the refusal line of the pattern on err (1: it cannot be read, or its
// live cells need more cells per side than --size gives).
int readCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

// The line saying why the pattern at path is refused, without its line feed:
// "torus_life: PATH:LINE:COLUMN: message" when the failure has a place in the
// file, "torus_life: PATH: message" otherwise.
std::string refusalLine(const std::string& path, const Failure& failure);

// The side the menu starts at for pattern on a screen screenH pixels high
// (screenH at least liveExtent), as boardFor gives it: the side of the world
// its file names (a map's, a level's, an RLE's torus or bounded square),
// otherwise max(20, L + 2) for the larger side L of its live cells' box, so a
// ring of dead cells keeps it from touching itself across the wrap; at most
// screenH.
int patternSide(const Pattern& pattern, int screenH);

// Where pattern's cells go on a grid of side n (n at least liveExtent), as
// the square of side n: the cell in row r, column c of its frame goes to row
// (r + top) mod n and column (c + left) mod n. At the side of the world its
// file names, it lies at its place in that world; otherwise its live cells'
// box is centred, the box's top-left cell at ((n - height) / 2,
// (n - width) / 2).
Square patternPlace(const Pattern& pattern, int n);

// Measures the opened pattern against a display screenH pixels high once its
// mode is read, and starts the menu at the pattern's side, at most screenH;
// MAPSIZE is left as it is without a pattern. False, with the refusal line,
// when the pattern's live cells need more cells per side than screenH.
bool fitPatternToScreen(int screenH, std::string& refusal);

// Starts the menu at the side --size asks for, over the pattern's: called
// after fitPatternToScreen, whose refusal comes first. MAPSIZE is left as it
// is without --size. False, with the refusal line ("torus_life: --size N:
// ..."), when --size asks for more cells per side than screenH.
bool startMenuAtAskedSide(int screenH, std::string& refusal);

// Lets the opened pattern's memory go once it lies on the grid.
void releaseOpenedPattern();
