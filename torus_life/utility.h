// utility: the rules of the torus world: the neighbour count and the
// generation step, as one write of the grid. Nothing here touches SDL.
#pragma once

#include "rule_tables.h"
#include "step_kernel.h"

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

// The vector path updateMap runs on sides from 16 (smaller boards are
// stepped cell by cell; AVX2 takes sides from 32, SSE2 the ones below);
// starts as fastestStepPath() (step_kernel.h): every path gives the same grid.
// Tests set it to each path in turn, and only to one where
// stepPathAvailable(). Written before the event thread starts.
extern StepPath stepLoopsPath;

// live[c] becomes 1 where row[c] holds exactly 1 and 0 elsewhere, for c from
// 0 to n-1: a grid row as the board drawing copies it, built like the step.
void liveCellsOfRow(const int* row, unsigned char* live, int n);
