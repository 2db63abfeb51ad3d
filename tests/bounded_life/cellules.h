// cellules.h: test helpers for the bounded world: a world described by the
// cells that are not 0, which GoogleTest prints as { ((x, y), value), ... }.
#pragma once

#include "monde.h"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

// (x, y) -> value, for the cells of the N by N world that are not 0.
using Cellules = std::map<std::pair<int, int>, int>;

// Cell (x, y) of the current world, through the layout x * N + y. Read only:
// the tests write the world through its own functions, as the program does.
inline int cellule(const std::vector<int>& monde, int x, int y)
{
    return monde[static_cast<std::size_t>(x) * taille_monde_delimitee + y];
}

// Sets the size to n and the first n*n cells of the block to the given cells,
// 0 elsewhere.
inline void metCellules(std::vector<int>& monde, int n, const Cellules& cellules)
{
    taille_monde_delimitee = n;
    initMonde(monde);
    for (const auto& [position, valeur] : cellules) {
        ecritCellule(monde, position.first, position.second, valeur);
    }
}

// The cells of the current world that are not 0.
inline Cellules cellulesNonNulles(const std::vector<int>& monde)
{
    Cellules cellules;
    for (int x = 0; x < taille_monde_delimitee; ++x) {
        for (int y = 0; y < taille_monde_delimitee; ++y) {
            if (cellule(monde, x, y) != 0) {
                cellules[{x, y}] = cellule(monde, x, y);
            }
        }
    }
    return cellules;
}

// The cells of the current world holding neither 0 nor 1, counted here cell
// by cell, to hold the world's own count against.
inline long long autresComptees(const std::vector<int>& monde)
{
    long long autres = 0;
    for (int x = 0; x < taille_monde_delimitee; ++x) {
        for (int y = 0; y < taille_monde_delimitee; ++y) {
            autres += (cellule(monde, x, y) != 0 && cellule(monde, x, y) != 1) ? 1 : 0;
        }
    }
    return autres;
}

// Live cells (value 1) at the given positions.
inline Cellules vivantes(const std::vector<std::pair<int, int>>& positions)
{
    Cellules cellules;
    for (const auto& position : positions) {
        cellules[position] = 1;
    }
    return cellules;
}
