// levelfile.cpp: the level reader and writer.
#include "levelfile.h"

#include "message.h"

#include <charconv>

const int smallestLevelSide = 2;

// Longest piece of a bad token quoted in a message.
static const std::size_t longestQuote = 40;

// The next token into value, line and column its place. False at the end of
// the input (end set) or, with the failure, for a token that is not a 32-bit
// integer. bounded_life/niveau.cpp has its twin, lireEntier.
static bool readInteger(Source& source, int& value, bool& end, long& line, long& column,
                        Failure& failure)
{
    int byte = peekByte(source);
    while (isWhiteSpace(byte)) {
        skipByte(source);
        byte = peekByte(source);
    }
    end = byte == -1;
    if (end) {
        return false;
    }
    line = source.line;
    column = source.column;
    bool negative = false;
    bool digitsOnly = true;
    int digits = 0;
    long long magnitude = 0;
    // The start of the token, for a message; kept in place, as most tokens are one digit.
    char quote[longestQuote];
    std::size_t quoted = 0;
    std::size_t position = 0;
    for (; byte != -1 && !isWhiteSpace(byte); ++position) {
        if (quoted < longestQuote) {
            quote[quoted++] = printableByte(byte);
        }
        if (position == 0 && (byte == '-' || byte == '+')) {
            negative = byte == '-';
        } else if (byte >= '0' && byte <= '9') {
            ++digits;
            // Past 2^31 the value is out of range whatever follows: stop growing.
            if (magnitude <= 2147483648LL) {
                magnitude = magnitude * 10 + (byte - '0');
            }
        } else {
            digitsOnly = false;
        }
        skipByte(source);
        byte = peekByte(source);
    }
    const auto token = [&]() {
        return std::string(quote, quoted) + (position > longestQuote ? "..." : "");
    };
    if (!digitsOnly || digits == 0) {
        return refuseAt(line, column, failure, "\"" + token() + "\" is not an integer");
    }
    if (magnitude > (negative ? 2147483648LL : 2147483647LL)) {
        return refuseAt(line, column, failure, token() + " does not fit in 32 bits");
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

// Where the next cell value goes: its number k in reading order, and its row
// and column, counted along so that no cell costs a division.
struct NextCell {
    long long k;
    int row;
    int column;
};

static void stepCell(NextCell& next, int size)
{
    ++next.k;
    if (++next.column == size) {
        next.column = 0;
        ++next.row;
    }
}

// The common case at full speed: values 0 and 1, each followed by white space,
// read straight from the buffered bytes. Stops, having consumed only whole
// values, at anything else or at the end of the buffer; the general reader
// takes it from there.
static void readPlainValues(Source& source, Pattern& pattern, NextCell& next, int size,
                            long long cells)
{
    const unsigned char* const bytes = source.bytes;
    std::size_t position = source.position;
    const std::size_t end = source.end;
    long line = source.line;
    long column = source.column;
    while (next.k < cells) {
        std::size_t at = position;
        long atLine = line;
        long atColumn = column;
        while (at < end && isWhiteSpace(bytes[at])) {
            if (bytes[at] == '\n') {
                ++atLine;
                atColumn = 1;
            } else {
                ++atColumn;
            }
            ++at;
        }
        if (at + 1 >= end || (bytes[at] != '0' && bytes[at] != '1') ||
            !isWhiteSpace(bytes[at + 1])) {
            break;
        }
        if (bytes[at] == '1') {
            addLiveCell(pattern, next.row, next.column);
        }
        stepCell(next, size);
        position = at + 1;
        line = atLine;
        column = atColumn + 1;
    }
    source.position = position;
    source.line = line;
    source.column = column;
}

// bounded_life/niveau.cpp has its twin, litNiveau.
bool readNiveau(Source& source, bool keepOtherValues, Pattern& pattern, Failure& failure)
{
    pattern = Pattern{0, 0, {}, {}};
    int size = 0;
    bool end = false;
    long sizeLine = 0;
    long sizeColumn = 0;
    if (!readInteger(source, size, end, sizeLine, sizeColumn, failure)) {
        return end ? refuseHere(source, failure, "the level is empty") : false;
    }
    if (size < smallestLevelSide || size > maximumSide) {
        return refuseAt(sizeLine, sizeColumn, failure,
                        "the size " + std::to_string(size) + " is not between " +
                            std::to_string(smallestLevelSide) + " and " +
                            std::to_string(maximumSide));
    }
    const long long cells = static_cast<long long>(size) * size;
    NextCell next{0, 0, 0};
    while (next.k < cells) {
        readPlainValues(source, pattern, next, size, cells);
        if (next.k == cells) {
            break;
        }
        int value = 0;
        long line = 0;
        long column = 0;
        if (!readInteger(source, value, end, line, column, failure)) {
            if (!end) {
                return false;
            }
            return refuseHere(source, failure,
                              "the level ends after " + std::to_string(next.k) + " of its " +
                                  std::to_string(cells) + " cell values");
        }
        if (value != 0 && value != 1 && !keepOtherValues) {
            return refuseAt(line, column, failure,
                            "the cell at row " + std::to_string(next.row) + ", column " +
                                std::to_string(next.column) + " holds " + std::to_string(value) +
                                ": only a level (--to niveau) keeps values other than 0 and 1");
        }
        if (value == 1) {
            addLiveCell(pattern, next.row, next.column);
        } else if (value != 0) {
            addCell(pattern, next.row, next.column, value);
        }
        stepCell(next, size);
    }
    pattern.width = size;
    pattern.height = size;
    pattern.world = World{WORLD_BOUNDED, size, 0, 0};
    return true;
}

// The rows of a level whose cells all hold 1: all 0 first, "0 0 ... 0" and a
// line feed a row, then a '1' over each live cell.
static void writeLiveRows(const Pattern& pattern, const Square& square, std::string& text)
{
    std::string rowText;
    for (int column = 0; column < square.side; ++column) {
        rowText += column == 0 ? "0" : " 0";
    }
    rowText += '\n';
    appendMarkedRows(pattern, square, rowText, text);
}

// The rows of a level with values of any width, one value after the other.
static void writeValueRows(const Pattern& pattern, const Square& square, std::string& text)
{
    std::size_t next = 0;
    const std::vector<Cell>& cells = pattern.cells;
    char number[16];
    for (int row = 0; row < square.side; ++row) {
        for (int column = 0; column < square.side; ++column) {
            if (column > 0) {
                text += ' ';
            }
            if (next < cells.size() && cells[next].row + square.top == row &&
                cells[next].column + square.left == column) {
                const int value = cellValue(pattern, next);
                ++next;
                text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
            } else {
                text += '0';
            }
        }
        text += '\n';
    }
}

std::string formatLevelFile(const Pattern& pattern, const Square& square)
{
    std::string text = std::to_string(square.side) + "\n";
    text.reserve(text.size() + 2 * static_cast<std::size_t>(square.side) * square.side);
    if (pattern.values.empty()) {
        writeLiveRows(pattern, square, text);
    } else {
        writeValueRows(pattern, square, text);
    }
    return text;
}
