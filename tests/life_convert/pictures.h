// pictures.h: patterns as pictures for the life_convert tests, one string per
// row, '#' live and '.' dead (a digit or '-' stands for another level value),
// and parsing from text held in memory.
#pragma once

#include "pattern.h"
#include "source.h"

#include <string>
#include <vector>

using Picture = std::vector<std::string>;

// The pattern's frame as a picture; values other than 1 are drawn as their
// last digit ('-' for negatives), enough for the small levels here.
inline Picture pictureOf(const Pattern& pattern)
{
    Picture rows(pattern.height, std::string(pattern.width, '.'));
    for (const Cell& cell : pattern.cells) {
        char mark = '#';
        if (cell.value < 0) {
            mark = '-';
        } else if (cell.value != 1) {
            mark = static_cast<char>('0' + cell.value % 10);
        }
        rows.at(cell.row).at(cell.column) = mark;
    }
    return rows;
}

// A pattern of live cells from a picture; its frame is the picture's.
inline Pattern patternOf(const Picture& picture)
{
    Pattern pattern{0, static_cast<int>(picture.size()), {}};
    for (std::size_t row = 0; row < picture.size(); ++row) {
        pattern.width = std::max(pattern.width, static_cast<int>(picture[row].size()));
        for (std::size_t column = 0; column < picture[row].size(); ++column) {
            if (picture[row][column] == '#') {
                pattern.cells.push_back(
                    Cell{static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column), 1});
            }
        }
    }
    return pattern;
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
    Parsed parsed{false, Pattern{0, 0, {}}, Failure{0, 0, ""}};
    parsed.ok = reader(source, parsed.pattern, parsed.failure);
    return parsed;
}

// "LINE:COLUMN: message", the way a failure reads in the error line.
inline std::string placeOf(const Failure& failure)
{
    return std::to_string(failure.line) + ":" + std::to_string(failure.column) + ": " +
           failure.message;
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
