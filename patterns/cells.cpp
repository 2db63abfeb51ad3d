// cells.cpp: the plaintext reader and writer.
#include "cells.h"

#include <algorithm>

// One row, up to and with its line feed: live cells into pattern at row.
// width gets the number of cells written on the line.
static bool readRow(Source& source, Pattern& pattern, int row, int& width, Failure& failure)
{
    width = 0;
    // Where trailing white space started: nothing but more of it may follow.
    long blankLine = 0;
    long blankColumn = 0;
    // The line feed is consumed with its row. End of input ends a row just as well, so a last line
    // without one still counts.
    for (;;) {
        const int byte = peekByte(source);
        if (byte == -1) {
            return true;
        }
        if (byte == '\n') {
            skipByte(source);
            return true;
        }
        if (isBlankOrReturn(byte)) {
            // Only the first blank of a run is recorded, so the refusal points at where the run
            // began: "O O" is refused at the space, not at the second O.
            if (blankLine == 0) {
                blankLine = source.line;
                blankColumn = source.column;
            }
            skipByte(source);
            continue;
        }
        if (byte != '.' && byte != 'O' && byte != '*') {
            return refuseHere(source, failure,
                              describeByte(byte) + " is not a cell: '.' is dead, 'O' or '*' live");
        }
        if (blankLine != 0) {
            return refuseAt(blankLine, blankColumn, failure,
                            "white space inside a row: dead cells are '.'");
        }
        // width is also the column of the next cell, so testing before the cell is added keeps
        // columns within 0 to maximumSide - 1. Dead cells count too.
        if (width == maximumSide) {
            return refuseHere(source, failure,
                              "a row longer than " + std::to_string(maximumSide) + " cells");
        }
        if (byte != '.') {
            addLiveCell(pattern, row, width);
        }
        ++width;
        skipByte(source);
    }
}

// Cells go straight into pattern as rows are read, so after a refusal it holds what came before.
bool readCells(Source& source, Pattern& pattern, Failure& failure)
{
    pattern = Pattern{0, 0, {}, {}};
    int row = 0;
    while (peekByte(source) != -1) {
        if (peekByte(source) == '!') {
            skipLine(source);
            continue;
        }
        if (row == maximumSide) {
            // Only a row holding a cell would count; blank lines past the limit are let by.
            const long line = source.line;
            int width = 0;
            // A scratch pattern takes these cells, leaving the caller's untouched, while readRow
            // still refuses bad bytes. row stays at maximumSide, so later rows come here too.
            Pattern beyond{0, 0, {}, {}};
            if (!readRow(source, beyond, 0, width, failure)) {
                return false;
            }
            if (width > 0) {
                return refuseAt(line, 1, failure,
                                "more than " + std::to_string(maximumSide) + " rows");
            }
            continue;
        }
        int width = 0;
        if (!readRow(source, pattern, row, width, failure)) {
            return false;
        }
        // Blank lines advance row but not height, which a later row with cells then catches up:
        // "O", "", "O.", "" gives height 3 and width 2. A row of only '.' extends the frame as
        // well.
        ++row;
        if (width > 0) {
            pattern.height = row;
            pattern.width = std::max(pattern.width, width);
        }
    }
    return true;
}

std::string writeCells(const Pattern& pattern, const std::string& name)
{
    const Bounds bounds = liveBounds(pattern);
    std::string text = "!Name: " + name + "\n";
    // The line feed counts in the stride: with 3 columns it is 4, so row 1, column 2 lands at
    // start + 6.
    const std::size_t rowLength = static_cast<std::size_t>(bounds.width) + 1;
    const std::size_t start = text.size();
    std::string rowText(bounds.width, '.');
    rowText += '\n';
    text.reserve(start + rowLength * bounds.height);
    for (int row = 0; row < bounds.height; ++row) {
        text += rowText;
    }
    // The text is already full of dead cells, so each live one overwrites a single character and
    // no line feed moves.
    CellWalk walk{&pattern};
    Cell cell{0, 0};
    while (nextCell(walk, cell)) {
        const std::size_t row = static_cast<std::size_t>(cell.row - bounds.top);
        const std::size_t column = static_cast<std::size_t>(cell.column - bounds.left);
        text[start + row * rowLength + column] = 'O';
    }
    return text;
}
