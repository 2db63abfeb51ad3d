// mapfile.cpp: the map reader and writer.
#include "mapfile.h"

// One line of fields into pattern at row; fields gets their number. The line
// feed is consumed.
static bool readMapLine(Source& source, Pattern& pattern, int row, int& fields, Failure& failure)
{
    fields = 0;
    for (;;) {
        int byte = peekByte(source);
        // A carriage return passes only directly before a line feed; one that ends the input is
        // refused too, since the next peek gives -1.
        if (byte == '\r') {
            skipByte(source);
            byte = peekByte(source);
            if (byte != '\n') {
                return refuseHere(source, failure, "a carriage return not followed by a line feed");
            }
        }
        if (byte == '\n') {
            skipByte(source);
            return true;
        }
        // The end of the input closes the line as a line feed would, so the last line may lack its
        // own.
        if (byte == -1) {
            return true;
        }
        if (byte != '0' && byte != '1') {
            return refuseHere(source, failure,
                              describeByte(byte) + " is not a cell of a map: \"0 \" or \"1 \"");
        }
        // Tested before the cell is stored, so a column stays below maximumSide while a line of
        // exactly maximumSide cells still passes.
        if (fields == maximumSide) {
            return refuseHere(source, failure,
                              "a line of more than " + std::to_string(maximumSide) + " cells");
        }
        if (byte == '1') {
            addLiveCell(pattern, row, fields);
        }
        ++fields;
        skipByte(source);
        if (peekByte(source) != ' ') {
            return refuseHere(source, failure, "each cell of a map is followed by one space");
        }
        skipByte(source);
    }
}

bool readMap(Source& source, Pattern& pattern, Failure& failure)
{
    pattern = Pattern{0, 0, {}, {}};
    int side = 0;
    int row = 0;
    while (peekByte(source) != -1) {
        // Kept now because readMapLine consumes the line feed, after which the source stands on
        // the following line.
        const long line = source.line;
        // Until the first line is read side is 0, so without row > 0 that line would be refused.
        // With side 3, rows 0 to 2 are read and any byte after them, even a blank line, is
        // refused.
        if (row > 0 && row == side) {
            return refuseAt(line, 1, failure,
                            "more lines than the " + std::to_string(side) +
                                " cells of the first: a map is square");
        }
        int fields = 0;
        if (!readMapLine(source, pattern, row, fields, failure)) {
            return false;
        }
        if (row == 0) {
            side = fields;
        }
        if (fields != side) {
            return refuseAt(line, 1, failure,
                            "this line has " + std::to_string(fields) + " cells, the first " +
                                std::to_string(side));
        }
        ++row;
    }
    if (row != side) {
        return refuseHere(source, failure,
                          "the map ends after " + std::to_string(row) + " of its " +
                              std::to_string(side) + " lines");
    }
    // Set only once the map is known to be square; a refusal leaves width and height 0, though
    // cells may already have been added.
    pattern.width = side;
    pattern.height = side;
    pattern.world = World{WORLD_TORUS, side, 0, 0};
    return true;
}

std::string formatMapFile(const Pattern& pattern, const Square& square)
{
    std::string rowText;
    for (int column = 0; column < square.side; ++column) {
        rowText += "0 ";
    }
    rowText += '\n';
    std::string text;
    // A row is two bytes a cell and a line feed: side 3 gives 7 bytes a row, 21 in all.
    text.reserve(rowText.size() * square.side);
    appendMarkedRows(pattern, square, rowText, text);
    return text;
}
