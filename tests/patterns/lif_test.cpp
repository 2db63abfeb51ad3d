// lif_test.cpp: the Life 1.05 and 1.06 readers on small fixtures, their
// refusals with the place, and boxes too large named by their size.
#include "lif.h"

#include "pictures.h"

#include <gtest/gtest.h>

namespace {

// Life 1.05 and 1.06 have separate readers, so each gets its own wrapper; the "#Life" line stays
// in the text handed to them.
Parsed parse105(const std::string& text)
{
    return parseText(text, readLife105);
}

Parsed parse106(const std::string& text)
{
    return parseText(text, readLife106);
}

// The picture expected from several fixtures of both formats, whatever place or order their cells
// are given in.
const Picture glider = {".#.", "..#", "###"};

TEST(ReadLife105, Fixtures)
{
    // The frame is the box of the live cells, wherever the blocks lie. In the case of blocks
    // apart, the cells are at x -3, y -2 and x 3, y 1, which gives 7 columns and 4 rows.
    // Overlapping blocks cover x 0 to 1 and 1 to 2, so three cells remain.
    const ReadCase cases[] = {
        {"acorn, #P alone",
         "#Life 1.05\n#D Acorn\n#P\n.*\n...*\n**..***\n",
         {".#.....", "...#...", "##..###"}},
        {"rows before any #P", "#Life 1.05\n.*\n..*\n***\n", glider},
        {"#N and #R Life, CRLF, blanks ending a row",
         "#Life 1.05\r\n#N\r\n#R 23/3\r\n#P -1 -1\r\n.*  \r\n..*\r\n***\r\n", glider},
        {"blocks at negative places, apart",
         "#Life 1.05\n#P -3 -2\n*\n#P 2 1\n.*\n",
         {"#......", ".......", ".......", "......#"}},
        {"a blank line is a dead row", "#Life 1.05\n#P 0 0\n*\n\n*\n", {"#", ".", "#"}},
        {"overlapping blocks count each cell once",
         "#Life 1.05\n#P 0 0\n**\n#P 1 0\n**\n",
         {"###"}},
        {"no cell", "#Life 1.05\n#D nothing\n#P 4 4\n...\n", {}},
    };
    expectReads(parse105, cases);
}

TEST(ReadLife105, Refusals)
{
    // Errors in a line point at the offending text, such as column 4 for what follows "#R " or "#P
    // ". A box too large belongs to no single line, so its place is 0:0. Its size counts both
    // ends: x from 0 to 4096 is 4097 columns.
    const RefusalCase cases[] = {
        {"#Life 1.05\n#R B36/S23\n*\n", "2:4: the rule \"B36/S23\" is not Conway's Life (B3/S23)"},
        {"#Life 1.05\n#R 23/36\n*\n", "2:4: the rule \"23/36\" is not Conway's Life (B3/S23)"},
        {"#Life 1.05\n#P 1\n*\n", "2:4: a block's place must read \"#P X Y\", two whole numbers "
                                  "from -1000000000 to 1000000000"},
        {"#Life 1.05\n#P 1 2 3\n*\n", "2:4: a block's place must read \"#P X Y\", two whole "
                                      "numbers from -1000000000 to 1000000000"},
        {"#Life 1.05\n#P 1 99999999999\n*\n", "2:4: a block's place must read \"#P X Y\", two "
                                              "whole numbers from -1000000000 to 1000000000"},
        {"#Life 1.05\n#P 0 0\n.*\n.x\n", "4:2: 'x' is not a cell: '.' is dead, '*' live"},
        {"#Life 1.05\n#P 0 0\n.O\n", "3:2: 'O' is not a cell: '.' is dead, '*' live"},
        {"#Life 1.05\n*. *\n", "2:3: white space inside a row: dead cells are '.'"},
        {"#Life 1.05\n#P 0 0\n*\n#P 4096 0\n*\n",
         "0:0: the live cells span 4097 by 1 cells, over the largest side 4096"},
        {"#Life 1.05\n#P -1000000000 -1000000000\n*\n#P 1000000000 1000000000\n*\n",
         "0:0: the live cells span 2000000001 by 2000000001 cells, over the largest side 4096"},
    };
    expectRefusals(parse105, cases);
}

TEST(ReadLife105, TheLargestBoxFits)
{
    // Both spans are exactly 4096: x from -2048 to 2047 and y from 7 to 4102. The second cell
    // therefore lands at row and column 4095, the last index of the largest side.
    const Parsed parsed = parse105("#Life 1.05\n#P -2048 7\n*\n#P 2047 4102\n*\n");
    ASSERT_TRUE(parsed.ok) << placeOf(parsed.failure);
    EXPECT_EQ(parsed.pattern.width, 4096);
    EXPECT_EQ(parsed.pattern.height, 4096);
    ASSERT_EQ(parsed.pattern.cells.size(), 2U);
    EXPECT_EQ(parsed.pattern.cells[1].row, 4095);
    EXPECT_EQ(parsed.pattern.cells[1].column, 4095);
}

TEST(ReadLife106, Fixtures)
{
    // The second case lists the cell 2 2 twice and gives signs to 0 and 2, yet reads as the plain
    // glider. Far from 0, places are taken relative to the smallest x and y, so -1000000000 500
    // becomes row 0, column 0.
    const ReadCase cases[] = {
        {"glider", "#Life 1.06\n1 0\n2 1\n0 2\n1 2\n2 2\n", glider},
        {"any order, negative, duplicates, blanks and comments",
         "#Life 1.06\r\n2 2\r\n# a comment\r\n\r\n  1 0\n-0 2\n+2 1\n1 2\n2 2\n", glider},
        {"far from 0", "#Life 1.06\n-1000000000 500\n-999999999 501\n", {"#.", ".#"}},
        {"no cell", "#Life 1.06\n", {}},
    };
    expectReads(parse106, cases);
}

TEST(ReadLife106, Refusals)
{
    // One message serves a missing number, an extra one, a word and a number out of range; the
    // place tells the cases apart.
    const std::string message = "a Life 1.06 line holds one cell, \"X Y\", two whole numbers "
                                "from -1000000000 to 1000000000";
    // The place is the first character of the line that is not blank, so "  x 2" fails at column
    // 3. In the last case x runs from 0 to 3 and y from -1 to 5000, which makes 4 by 5002.
    const RefusalCase cases[] = {
        {"#Life 1.06\n1\n", "2:1: " + message},
        {"#Life 1.06\n0 0\n1 2 3\n", "3:1: " + message},
        {"#Life 1.06\n0 0\n  x 2\n", "3:3: " + message},
        {"#Life 1.06\n1000000001 0\n", "2:1: " + message},
        {"#Life 1.06\n0 0\n0 5000\n3 -1\n",
         "0:0: the live cells span 4 by 5002 cells, over the largest side 4096"},
    };
    expectRefusals(parse106, cases);
}

} // namespace
