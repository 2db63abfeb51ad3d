// rle.h: the RLE pattern format of Life programs, read and written.
// A file is # comment lines, a header "x = W, y = H" with an optional
// ", rule = B3/S23", then runs of b (dead), o (live) and $ (end of row), each
// with an optional count, up to a closing !.
#pragma once

#include "pattern.h"
#include "rule.h"
#include "source.h"

#include <string>

// Reads an RLE from source into pattern, whose frame is the header's W by H.
// Before the header, "#r RULE" lines give the rule too, and a "#CXRLE" line
// may give Pos=X,Y, Golly's coordinates of the frame's top-left cell. A rule
// whose suffix names a world (rule.h) puts the frame in it: at Pos, where the
// world's top-left cell is (-(N/2), -(N/2)), or without Pos with its top-left
// at (0, 0), the world's row and column N/2. Refuses, with the place: a
// missing or malformed header, a side over maximumSide, a rule other than
// Life or a world that is not a square torus or plane, a frame outside its
// world, a malformed Pos, a state other than b and o, a count of 0, a run
// past the width or height, a missing !. Bytes after ! are never read.
bool readRle(Source& source, Pattern& pattern, Failure& failure);

// The canonical RLE of pattern's live cells (every cell must be 1): cropped to
// their bounds, header "x = W, y = H, rule = B3/S23", no dead cells at the end
// of a row, lines of at most 70 characters, ending with "!" and a line feed.
// A pattern in a world gets its suffix on the rule and, when it has cells, a
// "#CXRLE Pos=X,Y" line before the header with the place of their box.
std::string writeRle(const Pattern& pattern);
