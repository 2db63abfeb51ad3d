// rle.cpp: the RLE reader and writer.
#include "rle.h"

#include "placing.h"
#include "rule.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

// The longest line the writer makes, as Life programs expect.
static const std::size_t longestLine = 70;

// A count keeps growing only up to this, so that a 2 GB count is a large
// number and not an overflow; the message quotes the digits as written.
static const long long countCeiling = 1LL << 40;

// Longest piece of a count quoted in a message.
static const std::size_t longestQuote = 24;

static bool isLineEnd(int byte)
{
    return byte == '\n' || byte == '\r' || byte == -1;
}

// A count as written, for a message: its first digits, and how many there were.
struct Digits {
    char first[longestQuote];
    std::size_t count;
};

static std::string digitsText(const Digits& digits)
{
    const std::size_t kept = std::min(digits.count, longestQuote);
    return std::string(digits.first, kept) + (digits.count > longestQuote ? "..." : "");
}

// Digits at the source into value (stopping at countCeiling) and digits.
static void readDigits(Source& source, long long& value, Digits& digits)
{
    value = 0;
    digits.count = 0;
    int byte = peekByte(source);
    while (byte >= '0' && byte <= '9') {
        if (value < countCeiling) {
            value = value * 10 + (byte - '0');
        }
        if (digits.count < longestQuote) {
            digits.first[digits.count] = static_cast<char>(byte);
        }
        ++digits.count;
        skipByte(source);
        byte = peekByte(source);
    }
}

// Expects the byte wanted, after blanks, as part of the header.
static bool expectHeaderByte(Source& source, Failure& failure, char wanted)
{
    skipBlanks(source);
    if (peekByte(source) != wanted) {
        return refuseHere(source, failure,
                          std::string("the header must read \"x = W, y = H\": '") + wanted +
                              "' expected here");
    }
    skipByte(source);
    return true;
}

// One side of the header, "x = W" or "y = H".
static bool readHeaderSide(Source& source, Failure& failure, char name, int& side)
{
    if (!expectHeaderByte(source, failure, name) || !expectHeaderByte(source, failure, '=')) {
        return false;
    }
    skipBlanks(source);
    const long line = source.line;
    const long column = source.column;
    long long value = 0;
    Digits digits{};
    readDigits(source, value, digits);
    if (digits.count == 0) {
        return refuseHere(source, failure,
                          std::string("the header's ") + name + " must be a number of cells");
    }
    if (value > maximumSide) {
        return refuseAt(line, column, failure,
                        std::string("the header's ") + name + " = " + digitsText(digits) +
                            " is over " + std::to_string(maximumSide) + " cells");
    }
    side = static_cast<int>(value);
    return true;
}

// ", rule = ..." after the sides, up to the end of the line.
static bool readHeaderRule(Source& source, World& world, Failure& failure)
{
    skipBlanks(source);
    static const char word[] = "rule";
    for (const char* letter = word; *letter != '\0'; ++letter) {
        if (std::tolower(peekByte(source)) != *letter) {
            return refuseHere(source, failure, "the header's third part must be \"rule = ...\"");
        }
        skipByte(source);
    }
    return expectHeaderByte(source, failure, '=') && readRule(source, world, failure);
}

// What the lines before the header say: the rule of a "#r" line and the
// place of a "#CXRLE" line.
struct Preamble {
    World world;
    bool placed; // a Pos was given
    long long x; // Golly's column and row of the frame's top-left cell
    long long y;
};

// Golly's coordinates go far past any side; beyond this they are refused.
static const long long largestPosition = 1000000000;

// A signed number for Pos, within largestPosition.
static bool readPosition(Source& source, long long& value)
{
    const bool negative = peekByte(source) == '-';
    if (negative || peekByte(source) == '+') {
        skipByte(source);
    }
    Digits digits{};
    readDigits(source, value, digits);
    if (negative) {
        value = -value;
    }
    return digits.count > 0 && value >= -largestPosition && value <= largestPosition;
}

// "#CXRLE" and its words: Pos=X,Y places the frame, Gen=N and others are let by.
static bool readCxrleLine(Source& source, Preamble& preamble, Failure& failure)
{
    for (int i = 0; i < 6; ++i) {
        skipByte(source);
    }
    for (;;) {
        skipBlanks(source);
        if (isLineEnd(peekByte(source))) {
            return true;
        }
        if (peekAhead(source, 0) == 'P' && peekAhead(source, 1) == 'o' &&
            peekAhead(source, 2) == 's' && peekAhead(source, 3) == '=') {
            const long line = source.line;
            const long column = source.column;
            for (int i = 0; i < 4; ++i) {
                skipByte(source);
            }
            bool read = readPosition(source, preamble.x) && peekByte(source) == ',';
            if (read) {
                skipByte(source);
                read = readPosition(source, preamble.y);
            }
            if (!read) {
                return refuseAt(line, column, failure,
                                "the place must read Pos=X,Y, two whole numbers from -" +
                                    std::to_string(largestPosition) + " to " +
                                    std::to_string(largestPosition));
            }
            preamble.placed = true;
        }
        while (!isLineEnd(peekByte(source)) && !isBlank(peekByte(source))) {
            skipByte(source);
        }
    }
}

// A line starting with '#': a rule, a place, or a comment.
static bool readHashLine(Source& source, Preamble& preamble, Failure& failure)
{
    if (peekAhead(source, 1) == 'r') {
        skipByte(source);
        skipByte(source);
        return readRule(source, preamble.world, failure);
    }
    static const char cxrle[] = "#CXRLE";
    for (std::size_t i = 0; i < 6; ++i) {
        if (peekAhead(source, i) != cxrle[i]) {
            return true; // a comment: the caller skips the line
        }
    }
    return readCxrleLine(source, preamble, failure);
}

// Comment, rule and place lines and blank lines, then the header line.
static bool readHeader(Source& source, Pattern& pattern, Failure& failure)
{
    Preamble preamble{World{WORLD_NONE, 0, 0, 0}, false, 0, 0};
    for (;;) {
        skipBlanks(source);
        const int byte = peekByte(source);
        if (byte == '#') {
            if (!readHashLine(source, preamble, failure)) {
                return false;
            }
            skipLine(source);
        } else if (byte == '\r' || byte == '\n') {
            skipLine(source);
        } else {
            break;
        }
    }
    if (peekByte(source) != 'x') {
        return refuseHere(source, failure, "no header \"x = W, y = H\" before the pattern");
    }
    const long line = source.line;
    const long column = source.column;
    if (!readHeaderSide(source, failure, 'x', pattern.width) ||
        !expectHeaderByte(source, failure, ',') ||
        !readHeaderSide(source, failure, 'y', pattern.height)) {
        return false;
    }
    pattern.world = preamble.world;
    skipBlanks(source);
    if (peekByte(source) == ',') {
        skipByte(source);
        if (!readHeaderRule(source, pattern.world, failure)) {
            return false;
        }
    }
    std::string problem;
    if (pattern.world.kind != WORLD_NONE &&
        !placeInWorld(preamble.placed ? preamble.x : 0, preamble.placed ? preamble.y : 0, pattern,
                      problem)) {
        return refuseAt(line, column, failure, problem);
    }
    skipBlanks(source);
    if (peekByte(source) == '\r') {
        skipByte(source);
    }
    const int byte = peekByte(source);
    if (byte != '\n' && byte != -1) {
        return refuseHere(source, failure,
                          "unexpected " + describeByte(byte) + " at the end of the header");
    }
    if (byte == '\n') {
        skipByte(source);
    }
    return true;
}

// The body after the header, up to and with the closing !.
static bool readBody(Source& source, Pattern& pattern, Failure& failure)
{
    int row = 0;
    int column = 0;
    Digits digits{};
    for (;;) {
        int byte = peekByte(source);
        if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n') {
            skipByte(source);
            continue;
        }
        if (byte == '!') {
            skipByte(source);
            return true;
        }
        if (byte == -1) {
            return refuseHere(source, failure, "the pattern ends without its closing !");
        }
        const long line = source.line;
        const long at = source.column;
        long long count = 1;
        bool counted = false;
        if (byte >= '0' && byte <= '9') {
            readDigits(source, count, digits);
            counted = true;
            byte = peekByte(source);
        }
        const auto countText = [&]() { return counted ? digitsText(digits) : std::string("1"); };
        if (byte != 'b' && byte != 'o' && byte != '$') {
            if (byte == -1 || byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' ||
                byte == '!') {
                return refuseHere(source, failure,
                                  "the count " + countText() + " has no state after it");
            }
            return refuseHere(source, failure,
                              "the state " + describeByte(byte) + " is not b (dead) or o (live)");
        }
        if (count == 0) {
            return refuseAt(line, at, failure, "a run count of 0");
        }
        if (byte == '$') {
            if (count > pattern.height) {
                return refuseAt(line, at, failure,
                                "the count " + countText() + " is larger than the height " +
                                    std::to_string(pattern.height));
            }
            if (row + count > pattern.height) {
                return refuseAt(line, at, failure,
                                "this run goes past the height " + std::to_string(pattern.height));
            }
            row += static_cast<int>(count);
            column = 0;
            skipByte(source);
            continue;
        }
        if (count > pattern.width) {
            return refuseAt(line, at, failure,
                            "the count " + countText() + " is larger than the width " +
                                std::to_string(pattern.width));
        }
        if (row >= pattern.height) {
            return refuseAt(line, at, failure,
                            "this run goes past the height " + std::to_string(pattern.height));
        }
        if (column + count > pattern.width) {
            return refuseAt(line, at, failure,
                            "this run goes past the width " + std::to_string(pattern.width));
        }
        if (byte == 'o') {
            for (int i = 0; i < count; ++i) {
                addLiveCell(pattern, row, column + i);
            }
        }
        column += static_cast<int>(count);
        skipByte(source);
    }
}

bool readRle(Source& source, Pattern& pattern, Failure& failure)
{
    pattern = Pattern{0, 0, {}, {}, World{WORLD_NONE, 0, 0, 0}};
    return readHeader(source, pattern, failure) && readBody(source, pattern, failure);
}

// Appends the run of count times tag to text, starting a new line first when
// the run would pass the longest line.
static void appendRun(std::string& text, std::size_t& lineStart, long long count, char tag)
{
    if (count == 1) {
        // Most runs of a busy pattern are single cells: no number to format.
        if (text.size() - lineStart + 1 > longestLine) {
            text += '\n';
            lineStart = text.size();
        }
        text += tag;
        return;
    }
    char token[24];
    char* end = std::to_chars(token, token + sizeof token - 1, count).ptr;
    *end++ = tag;
    const std::size_t length = static_cast<std::size_t>(end - token);
    if (text.size() - lineStart + length > longestLine) {
        text += '\n';
        lineStart = text.size();
    }
    text.append(token, length);
}

std::string writeRle(const Pattern& pattern)
{
    const Bounds bounds = liveBounds(pattern);
    const World& world = pattern.world;
    std::string text;
    const std::size_t count = cellCount(pattern);
    if (world.kind != WORLD_NONE && count > 0) {
        const int half = world.side / 2;
        text = "#CXRLE Pos=" + std::to_string(world.left + bounds.left - half) + "," +
               std::to_string(world.top + bounds.top - half) + "\n";
    }
    text += "x = " + std::to_string(bounds.width) + ", y = " + std::to_string(bounds.height) +
            ", rule = B3/S23" + worldSuffix(world) + "\n";
    // Room for what a busy pattern takes, about two bytes a cell, so that the
    // text is seldom copied as it grows.
    text.reserve(text.size() + 3 * count + 2 * static_cast<std::size_t>(bounds.height));
    std::size_t lineStart = text.size();
    // Rows and columns of the pattern's frame; the crop is the start at the bounds.
    int row = bounds.top;
    int column = bounds.left;
    CellWalk walk{&pattern};
    Cell cell{0, 0};
    bool more = nextCell(walk, cell);
    while (more) {
        if (cell.row != row) {
            appendRun(text, lineStart, cell.row - row, '$');
            row = cell.row;
            column = bounds.left;
        }
        if (cell.column > column) {
            appendRun(text, lineStart, cell.column - column, 'b');
        }
        // The live run: cells of this row in consecutive columns.
        const int first = cell.column;
        int end = first + 1;
        while ((more = nextCell(walk, cell)) && cell.row == row && cell.column == end) {
            ++end;
        }
        appendRun(text, lineStart, end - first, 'o');
        column = end;
    }
    appendRun(text, lineStart, 1, '!');
    text += '\n';
    return text;
}
