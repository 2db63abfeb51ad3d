// Test helpers: torus grids written as pictures, one string per row, '#' for
// a live cell and '.' for a dead one, so a failure prints two pictures.
#pragma once

#include "map.h"

#include <cstdint>
#include <string>
#include <vector>

using Picture = std::vector<std::string>;

// The cell in row, col (each 0..65535), as the grid's writers take it.
inline Cell cellAt(int row, int col)
{
    return Cell{static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col)};
}

// Makes a fresh grid of the picture's side with its live cells, through the
// grid's own writer (createMapWithCells), so it is marked as a change like
// any grid the program makes. Takes mapMutex.
inline void loadPicture(const Picture& rows)
{
    MAPSIZE.store(static_cast<int>(rows.size()));
    std::vector<Cell> live;
    for (size_t r = 0; r < rows.size(); r++) {
        for (size_t c = 0; c < rows[r].size(); c++) {
            if (rows[r][c] == '#') {
                live.push_back(cellAt(static_cast<int>(r), static_cast<int>(c)));
            }
        }
    }
    createMapWithCells(live, 0, 0);
}

inline Picture currentPicture()
{
    const int n = MAPSIZE.load();
    Picture rows(static_cast<size_t>(n), std::string(static_cast<size_t>(n), '.'));
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            if (map[r][c] == 1) {
                rows[r][c] = '#';
            } else if (map[r][c] != 0) {
                rows[r][c] = '?';
            }
        }
    }
    return rows;
}
