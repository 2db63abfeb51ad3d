// cells.h: the plaintext pattern format (.cells), read and written.
// Lines starting with ! are comments; every other line is a row of the
// pattern, '.' for a dead cell and 'O' (or '*') for a live one. Short rows are
// padded with dead cells.
#pragma once

#include "pattern.h"
#include "source.h"

#include <string>

// Reads a plaintext pattern. The frame is as wide as the longest row and as
// high as the rows up to the last one holding a cell; blank lines after it are
// not part of it. Spaces and tabs may end a row. Refuses any other byte in a
// row, and a row or a count of rows over maximumSide.
bool readCells(Source& source, Pattern& pattern, Failure& failure);

// The plaintext of pattern's live cells (every cell must be 1), cropped to
// their bounds, every row written whole: a "!Name: name" line, then one line
// of '.' and 'O' per row.
std::string writeCells(const Pattern& pattern, const std::string& name);
