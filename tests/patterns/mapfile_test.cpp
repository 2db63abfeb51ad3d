// mapfile_test.cpp: torus_life's map file, read and written byte for byte.
#include "mapfile.h"

#include "pictures.h"

#include <gtest/gtest.h>

namespace {

// Map texts go through readMap and come out as pictures or placed refusals, then formatMapFile is
// held to exact bytes. No size is written in a map: the first line's cell count sets the side, and
// the lines must match it in length and number. Each cell is 0 or 1 followed by one space, even at
// the end of a line.
Parsed parseMap(const std::string& text)
{
    return parseText(text, readMap);
}

TEST(ReadMap, Fixtures)
{
    const ReadCase cases[] = {
        {"side 1 live", "1 \n", {"#"}},
        {"side 3, one cell", "0 1 0 \n0 0 0 \n0 0 0 \n", {".#.", "...", "..."}},
        {"glider on 4",
         "0 1 0 0 \n0 0 1 0 \n1 1 1 0 \n0 0 0 0 \n",
         {".#..", "..#.", "###.", "...."}},
        {"crlf", "1 0 \r\n0 1 \r\n", {"#.", ".#"}},
        {"no last line feed", "1 0 \n0 1 ", {"#.", ".#"}},
    };
    expectReads(parseMap, cases);
}

TEST(ReadMap, Refusals)
{
    // After a cell's own space a second one is read as the next cell, and so refused as one;
    // missing lines are reported on the line after the last.
    const RefusalCase cases[] = {
        {"0 2 \n0 0 \n", "1:3: '2' is not a cell of a map: \"0 \" or \"1 \""},
        {"0 1\n0 0 \n", "1:4: each cell of a map is followed by one space"},
        {"0 1  \n0 0 \n", "1:5: ' ' is not a cell of a map: \"0 \" or \"1 \""},
        {"0 1 \n0 \n", "2:1: this line has 1 cells, the first 2"},
        {"0 1 \n\n", "2:1: this line has 0 cells, the first 2"},
        {"0 1 \n0 0 \n1 1 \n", "3:1: more lines than the 2 cells of the first: a map is square"},
        {"0 1 0 \n0 0 0 \n", "3:1: the map ends after 2 of its 3 lines"},
        {"0 1 \r0 0 \n", "1:6: a carriage return not followed by a line feed"},
    };
    expectRefusals(parseMap, cases);
}

TEST(ReadMap, LineOverTheLargestSide)
{
    std::string line;
    for (int i = 0; i < 4097; ++i) {
        line += "0 ";
    }
    const Parsed parsed = parseMap(line + "\n");
    ASSERT_FALSE(parsed.ok);
    // At two characters a cell, 4096 cells fill columns 1 to 8192, so the first cell too many
    // starts at 8193.
    EXPECT_EQ(placeOf(parsed.failure), "1:8193: a line of more than 4096 cells");
}

TEST(WriteMap, ByteForByte)
{
    EXPECT_EQ(formatMapFile(patternOf({"#"}), Square{1, 0, 0}), "1 \n");
    // Square holds the side, then the row and column where the frame's top-left cell goes: here
    // row 0, column 1.
    EXPECT_EQ(formatMapFile(patternOf({"#"}), Square{3, 0, 1}), "0 1 0 \n0 0 0 \n0 0 0 \n");
    const std::string empty20 = formatMapFile(Pattern{0, 0, {}, {}}, Square{20, 0, 0});
    // 20 rows of 20 two-byte cells and a line feed: 20 * 41 = 820.
    EXPECT_EQ(empty20.size(), 820U);
    std::string row;
    for (int i = 0; i < 20; ++i) {
        row += "0 ";
    }
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        expected += row + "\n";
    }
    EXPECT_EQ(empty20, expected);
}

} // namespace
