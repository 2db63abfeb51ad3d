// utility: the rules of the torus world: the neighbour count and the
// generation step, as one write of the grid. Nothing here touches SDL.
#pragma once

#include "rule_tables.h"

// Live neighbours (cells holding exactly 1) of map[row][col], wrapping at all
// four edges. The eight offsets count one by one, so on sides 1 and 2 one
// cell can be counted several times. row and col lie in 0..MAPSIZE-1.
int survivingNeighbors(int row, int col);

// Advances grid (the current map) one generation in place: the row array and
// the rows keep their storage, only the cell values change. The caller holds
// mapMutex. Out of memory for the scratch grid ends the process with a
// message and status 1.
void updateMap(int** grid);

// The step as the event thread makes it on Right: updateMap on map, whole
// under mapMutex and marked as a change of the grid (map.h), so the board
// drawing never sees it part-way and never misses it.
void stepMap();

// True when updateMap runs its AVX2 loops (on sides of 32 and more; sides
// from 16 take the baseline ones, smaller boards are stepped cell by cell);
// starts as stepAvx2Available() (step_kernel.h): the two builds of the loops
// give the same grid.
// Tests set it to false to run the baseline loops, and must set it to true
// only where stepAvx2Available(). Written before the event thread starts.
extern bool stepUsesAvx2;

// live[c] becomes 1 where row[c] holds exactly 1 and 0 elsewhere, for c from
// 0 to n-1: a grid row as the board drawing copies it, built like the step.
void liveCellsOfRow(const int* row, unsigned char* live, int n);
