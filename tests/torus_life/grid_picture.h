// Test helpers: torus grids written as pictures, one string per row, '#' for
// a live cell and '.' for a dead one, so a failure prints two pictures.
#pragma once

#include "map.h"

#include <string>
#include <vector>

using Picture = std::vector<std::string>;

// Makes a fresh grid of the picture's side and fills it.
inline void loadPicture(const Picture& rows)
{
    MAPSIZE.store(static_cast<int>(rows.size()));
    initMap();
    for (size_t r = 0; r < rows.size(); r++) {
        for (size_t c = 0; c < rows[r].size(); c++) {
            map[r][c] = rows[r][c] == '#' ? 1 : 0;
        }
    }
    markMapChanged();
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
