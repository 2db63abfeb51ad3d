// lif.cpp: the Life 1.05 and 1.06 readers.
#include "lif.h"

#include "cellbox.h"
#include "rule.h"

// Coordinates are refused past this many cells from 0: far beyond any box
// that could be read, still far from overflow.
static const long long largestCoordinate = 1000000000;

// A signed whole number after blanks; false when there is none or it passes
// largestCoordinate.
static bool readCoordinate(Source& source, long long& value)
{
    // Blanks are skipped only here, before the sign, so a sign must touch its first digit: "- 5"
    // fails with no digit counted.
    skipBlanksAndReturns(source);
    const bool negative = peekByte(source) == '-';
    if (negative || peekByte(source) == '+') {
        skipByte(source);
    }
    int digits = 0;
    value = 0;
    for (int byte = peekByte(source); byte >= '0' && byte <= '9'; byte = peekByte(source)) {
        // Growth stops once value passes the limit, so the largest it can reach is 1000000000 * 10
        // + 9 = 10000000009, which fits a long long and still fails the range test below. The
        // remaining digits are consumed all the same.
        if (value <= largestCoordinate) {
            value = value * 10 + (byte - '0');
        }
        ++digits;
        skipByte(source);
    }
    if (negative) {
        value = -value;
    }
    return digits > 0 && value >= -largestCoordinate && value <= largestCoordinate;
}

// Moves past the blanks it looks through but leaves the line feed for skipLine. A caller that
// wants to report where the blanks began must save the place first.
static bool atLineEnd(Source& source)
{
    skipBlanksAndReturns(source);
    return peekByte(source) == '\n' || peekByte(source) == -1;
}

// The pattern of the box, or the refusal naming its size.
static bool finishBox(const CellBox& box, Pattern& pattern, Failure& failure)
{
    std::string problem;
    // A box belongs to no single line, so the refusal carries place 0, 0.
    if (!patternOfBox(box, pattern, problem)) {
        return refuseAt(0, 0, failure, problem);
    }
    return true;
}

// "#P X Y" (after the "#P"), or "#P" alone for 0 0.
static bool readBlockPlace(Source& source, long long& x, long long& y, Failure& failure)
{
    x = 0;
    y = 0;
    if (atLineEnd(source)) {
        return true;
    }
    // atLineEnd has already passed the blanks, so this is the place of the first number, kept
    // because the reads below move on before a refusal is known.
    const long line = source.line;
    const long column = source.column;
    if (!readCoordinate(source, x) || !readCoordinate(source, y) || !atLineEnd(source)) {
        return refuseAt(line, column, failure,
                        "a block's place must read \"#P X Y\", two whole numbers from -" +
                            std::to_string(largestCoordinate) + " to " +
                            std::to_string(largestCoordinate));
    }
    return true;
}

// One row of a block at (x, y), up to and without its line feed.
static bool readBlockRow(Source& source, CellBox& box, long long x, long long y, Failure& failure)
{
    long long column = 0;
    for (int byte = peekByte(source); byte != '\n' && byte != -1; byte = peekByte(source)) {
        // Blanks may only end a row. The place is saved before atLineEnd passes them, so that a
        // refusal points at the first blank and not at the byte after it.
        if (isBlankOrReturn(byte)) {
            const long line = source.line;
            const long at = source.column;
            if (!atLineEnd(source)) {
                return refuseAt(line, at, failure, "white space inside a row: dead cells are '.'");
            }
            return true;
        }
        if (byte == '*') {
            // Dead cells only advance column: the row ".*" of a block at (5, 2) adds the single
            // cell (6, 2).
            addToBox(box, x + column, y);
        } else if (byte != '.') {
            return refuseHere(source, failure,
                              describeByte(byte) + " is not a cell: '.' is dead, '*' live");
        }
        ++column;
        skipByte(source);
    }
    return true;
}

bool readLife105(Source& source, Pattern& pattern, Failure& failure)
{
    // Cells of all blocks gather in one box, since a later block may lie left of or above an
    // earlier one; the frame is known only at the end of the input.
    CellBox box;
    startCellBox(box);
    skipLine(source); // "#Life 1.05"
    long long blockX = 0;
    long long blockY = 0;
    long long row = 0;
    while (peekByte(source) != -1) {
        if (peekByte(source) == '#') {
            // Only P and R are acted on. For any other letter, #N and #D included, the rest of the
            // line is dropped by the skipLine below.
            const int kind = peekAhead(source, 1);
            skipByte(source);
            if (kind == 'P') {
                skipByte(source);
                if (!readBlockPlace(source, blockX, blockY, failure)) {
                    return false;
                }
                // Rows count from the top of their own block, so a new place restarts them.
                row = 0;
            } else if (kind == 'R') {
                skipByte(source);
                World world{WORLD_NONE, 0, 0, 0};
                if (!readRule(source, world, failure)) {
                    return false;
                }
            }
            skipLine(source);
            continue;
        }
        if (!readBlockRow(source, box, blockX, blockY + row, failure)) {
            return false;
        }
        // An empty line counts as a row of dead cells: rows before and after one, in a block at y
        // = 0, land at y = 0 and y = 2.
        ++row;
        skipLine(source);
    }
    return finishBox(box, pattern, failure);
}

bool readLife106(Source& source, Pattern& pattern, Failure& failure)
{
    CellBox box;
    startCellBox(box);
    skipLine(source); // "#Life 1.06"
    while (peekByte(source) != -1) {
        // The '#' test comes before atLineEnd skips blanks, so a comment must start in the first
        // column; a number may be indented.
        if (peekByte(source) == '#' || atLineEnd(source)) {
            skipLine(source);
            continue;
        }
        const long line = source.line;
        const long column = source.column;
        long long x = 0;
        long long y = 0;
        if (!readCoordinate(source, x) || !readCoordinate(source, y) || !atLineEnd(source)) {
            return refuseAt(line, column, failure,
                            "a Life 1.06 line holds one cell, \"X Y\", two whole numbers from -" +
                                std::to_string(largestCoordinate) + " to " +
                                std::to_string(largestCoordinate));
        }
        addToBox(box, x, y);
        skipLine(source);
    }
    return finishBox(box, pattern, failure);
}
