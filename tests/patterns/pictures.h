// pictures.h: patterns as pictures for the pattern tests, one string per
// row, '#' live and '.' dead (a digit or '-' stands for another level value),
// and parsing from text held in memory with the checks on what it gives.
#pragma once

#include "pattern.h"
#include "source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using Picture = std::vector<std::string>;

// The pattern's frame as a picture; values other than 1 are drawn as their
// last digit ('-' for negatives), enough for the small levels here.
inline Picture pictureOf(const Pattern& pattern)
{
    Picture rows(pattern.height, std::string(pattern.width, '.'));
    for (std::size_t i = 0; i < pattern.cells.size(); ++i) {
        const int value = cellValue(pattern, i);
        char mark = '#';
        if (value < 0) {
            mark = '-';
        } else if (value != 1) {
            mark = static_cast<char>('0' + value % 10);
        }
        rows.at(pattern.cells[i].row).at(pattern.cells[i].column) = mark;
    }
    return rows;
}

// A pattern of live cells from a picture; its frame is the picture's.
inline Pattern patternOf(const Picture& picture)
{
    Pattern pattern{0, static_cast<int>(picture.size()), {}, {}};
    for (std::size_t row = 0; row < picture.size(); ++row) {
        pattern.width = std::max(pattern.width, static_cast<int>(picture[row].size()));
        for (std::size_t column = 0; column < picture[row].size(); ++column) {
            if (picture[row][column] == '#') {
                addLiveCell(pattern, static_cast<int>(row), static_cast<int>(column));
            }
        }
    }
    return pattern;
}

// The picture of pattern placed on square.
inline Picture pictureOn(const Pattern& pattern, const Square& square)
{
    Picture rows(square.side, std::string(square.side, '.'));
    for (const Cell& cell : pattern.cells) {
        rows.at(cell.row + square.top).at(cell.column + square.left) = '#';
    }
    return rows;
}

// A picture widened and heightened with dead cells to side by side.
inline Picture padded(Picture picture, int side)
{
    picture.resize(side);
    for (std::string& row : picture) {
        row.resize(side, '.');
    }
    return picture;
}

// The outcome of one parse of text: the pattern or where and why it failed.
struct Parsed {
    bool ok;
    Pattern pattern;
    Failure failure;
};

template <typename Reader> Parsed parseText(const std::string& text, Reader reader)
{
    Source source;
    openMemorySource(source, text.data(), text.size());
    Parsed parsed{false, Pattern{0, 0, {}, {}}, Failure{0, 0, ""}};
    parsed.ok = reader(source, parsed.pattern, parsed.failure);
    return parsed;
}

// "LINE:COLUMN: message", the way a failure reads in the error line.
inline std::string placeOf(const Failure& failure)
{
    return std::to_string(failure.line) + ":" + std::to_string(failure.column) + ": " +
           failure.message;
}

// A text a reader takes and the picture it reads to.
struct ReadCase {
    const char* name;
    std::string text;
    Picture picture;
};

// A text a reader refuses and where and why.
struct RefusalCase {
    std::string text;
    std::string place; // "LINE:COLUMN: message"
};

// How GoogleTest shows a case in a test's listing and its failures: by what it
// is, not by the bytes of the struct (pointers that change from run to run).
inline void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

inline void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.place;
}

inline void expectReadAs(const Parsed& parsed, const Picture& picture)
{
    ASSERT_TRUE(parsed.ok) << placeOf(parsed.failure);
    EXPECT_EQ(pictureOf(parsed.pattern), picture);
}

inline void expectRefusedAt(const Parsed& parsed, const std::string& place)
{
    ASSERT_FALSE(parsed.ok) << place;
    EXPECT_EQ(placeOf(parsed.failure), place);
}

// Each ReadCase's text, through parse (text to Parsed), gives its picture.
template <typename Parse, typename Cases> void expectReads(Parse parse, const Cases& cases)
{
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectReadAs(parse(c.text), c.picture);
    }
}

// Each RefusalCase's text, through parse, is refused at its place.
template <typename Parse, typename Cases> void expectRefusals(Parse parse, const Cases& cases)
{
    for (const RefusalCase& c : cases) {
        expectRefusedAt(parse(c.text), c.place);
    }
}

// The Gosper glider gun, 36 by 9.
inline Picture gosperGun()
{
    return {
        "........................#...........", "......................#.#...........",
        "............##......##............##", "...........#...#....##............##",
        "##........#.....#...##..............", "##........#...#.##....#.#...........",
        "..........#.....#.......#...........", "...........#...#....................",
        "............##......................",
    };
}
