// mapfile.h: torus_life's save file "map.txt", read and written. A map of
// side N is N lines of N fields, each "0 " (dead) or "1 " (live), every line
// ended by a line feed: N * (2N + 1) bytes, with no size line.
#pragma once

#include "pattern.h"
#include "source.h"

#include <string>

// Reads a map; its side comes from the first line's fields. A carriage return
// before a line feed and a last line without its line feed are let by.
// Refuses a field other than "0 " or "1 ", lines of unequal length, a count of
// lines other than the side, and a side over maximumSide.
bool readMap(Source& source, Pattern& pattern, Failure& failure);

// The map of pattern (every cell 1) placed on square.
std::string formatMapFile(const Pattern& pattern, const Square& square);
