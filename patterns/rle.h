// rle.h: the RLE pattern format of Life programs, read and written.
// A file is # comment lines, a header "x = W, y = H" with an optional
// ", rule = B3/S23", then runs of b (dead), o (live) and $ (end of row), each
// with an optional count, up to a closing !.
#pragma once

#include "pattern.h"
#include "source.h"

#include <string>

// Reads an RLE from source into pattern, whose frame is the header's W by H.
// Refuses, with the place: a missing or malformed header, a side over
// maximumSide, a rule other than B3/S23, a state other than b and o, a count
// of 0, a run past the width or height, a missing !. Bytes after ! are
// never read.
bool readRle(Source& source, Pattern& pattern, Failure& failure);

// True when rule, as an RLE header writes it, means B3/S23: "B3/S23" in either
// case and either order, or "23/3" (survival/birth).
bool ruleIsLife(const std::string& rule);

// The canonical RLE of pattern's live cells (every cell must be 1): cropped to
// their bounds, header "x = W, y = H, rule = B3/S23", no dead cells at the end
// of a row, lines of at most 70 characters, ending with "!" and a line feed.
std::string writeRle(const Pattern& pattern);
