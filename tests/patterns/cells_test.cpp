// cells_test.cpp: the plaintext reader on fixtures and refusals, and its
// writer.
#include "cells.h"

#include "pictures.h"

#include <gtest/gtest.h>

namespace {

// Binds readCells to a one-argument call, the shape in which expectReads and expectRefusals are
// handed a parser here.
Parsed parseCells(const std::string& text)
{
    return parseText(text, readCells);
}

// A picture as plaintext rows.
std::string cellsText(const Picture& picture)
{
    std::string text;
    // The row is a copy because its characters are rewritten in place; the picture passed in stays
    // as it was.
    for (std::string row : picture) {
        for (char& c : row) {
            c = c == '#' ? 'O' : '.';
        }
        text += row + "\n";
    }
    return text;
}

TEST(ReadCells, Fixtures)
{
    // The longest row sets the width, so with "..O" present a lone "O" reads as "#..". A blank
    // line between rows is a dead row, while blank lines at the end add nothing.
    const ReadCase cases[] = {
        {"glider", "!Name: Glider\n.O.\n..O\nOOO\n", {".#.", "..#", "###"}},
        {"blinker with stars", "***\n", {"###"}},
        {"gosper gun", "!Name: Gosper glider gun\n!\n" + cellsText(gosperGun()), gosperGun()},
        {"ragged rows padded", "O\n\n..O\n.O\n", {"#..", "...", "..#", ".#."}},
        {"crlf and trailing blanks", "!c\r\n.O. \r\nO\t\r\n", {".#.", "#.."}},
        {"blank lines after the last row are not rows", ".O\n..\n\n\n", {".#", ".."}},
        {"comment between rows", "O\n!between\n.O\n", {"#.", ".#"}},
        {"no final line feed", "O.O", {"#.#"}},
        {"comments only", "!Name: nothing\n", {}},
    };
    expectReads(parseCells, cases);
}

TEST(ReadCells, Refusals)
{
    const RefusalCase cases[] = {
        {".O.\n.o.\n", "2:2: 'o' is not a cell: '.' is dead, 'O' or '*' live"},
        {".O\x01\n", "1:3: \\x01 is not a cell: '.' is dead, 'O' or '*' live"},
        {"O O\n", "1:2: white space inside a row: dead cells are '.'"},
        {std::string(4097, '.') + "\n", "1:4097: a row longer than 4096 cells"},
    };
    expectRefusals(parseCells, cases);
}

TEST(ReadCells, RowsUpToTheLargestSide)
{
    std::string rows;
    for (int i = 0; i < 4096; ++i) {
        rows += "O\n";
    }
    const Parsed full = parseCells(rows + "\n\n");
    ASSERT_TRUE(full.ok) << placeOf(full.failure);
    EXPECT_EQ(full.pattern.height, 4096);
    const Parsed over = parseCells(rows + "\n.\n");
    ASSERT_FALSE(over.ok);
    EXPECT_EQ(placeOf(over.failure), "4098:1: more than 4096 rows");
}

TEST(WriteCells, CroppedWholeRowsWithName)
{
    // The live cells sit at row 1, column 1 and row 2, column 3, so the crop is 2 rows by 3
    // columns and the dead cells ending a row are written out.
    EXPECT_EQ(writeCells(patternOf({"....", ".#..", "...#", "...."}), "two"),
              "!Name: two\nO..\n..O\n");
    EXPECT_EQ(writeCells(patternOf(gosperGun()), "gun"), "!Name: gun\n" + cellsText(gosperGun()));
    EXPECT_EQ(writeCells(Pattern{3, 3, {}, {}}, "empty"), "!Name: empty\n");
}

} // namespace
