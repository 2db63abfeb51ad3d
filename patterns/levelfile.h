// levelfile.h: bounded_life's level file "niveau.txt", read and written. A level
// is integers separated by white space: the size S, then S*S cell values row
// by row from the top, each row from the left. Values other than 0 and 1 are
// kept; only a level can hold them.
#pragma once

#include "pattern.h"
#include "source.h"

#include <string>

// The smallest side bounded_life takes.
extern const int smallestLevelSide;

// Reads a level the way bounded_life does: each integer an optional sign then
// decimal digits within 32 bits, white space as isspace sees it between them,
// nothing read past the last cell value. Refuses a token that is no such
// integer, a size outside smallestLevelSide..maximumSide, and a level that ends
// before its last cell value. Without keepOtherValues a value other than 0 and
// 1 is refused too, naming its row, column and value.
bool readNiveau(Source& source, bool keepOtherValues, Pattern& pattern, Failure& failure);

// The level of pattern placed on square: the size on the first line, then one
// line per row of values separated by single spaces.
std::string formatLevelFile(const Pattern& pattern, const Square& square);
