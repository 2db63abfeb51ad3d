// lif.h: the Life 1.05 and Life 1.06 pattern formats, read only.
// Life 1.05: a "#Life 1.05" line; "#D" (and other #) comment lines, "#N"
// (the normal rule, Life) and "#R RULE"; blocks of rows of '.' (dead) and
// '*' (live), each block after a "#P X Y" line that places its top-left cell
// ("#P" alone, or rows before any #P: at 0 0). Life 1.06: a "#Life 1.06" line,
// then one live cell a line, "X Y". Coordinates are signed, x to the right
// and y down; the frame is the box of the live cells.
#pragma once

#include "pattern.h"
#include "source.h"

// Reads a Life 1.05 file. Refuses, with the place: a rule other than Life, a
// malformed #P, a byte in a row other than '.' and '*' (blanks may end a row);
// and, with no place, live cells whose box passes maximumSide on a side,
// naming its size.
bool readLife105(Source& source, Pattern& pattern, Failure& failure);

// Reads a Life 1.06 file. Refuses, with the place, a line that is not two
// whole numbers; with no place, live cells whose box passes maximumSide.
bool readLife106(Source& source, Pattern& pattern, Failure& failure);
