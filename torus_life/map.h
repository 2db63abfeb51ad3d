// map: the torus grid of torus_life, its size and the map file writer.
// The grid is created on the event thread when the game starts and lives
// until the process ends; the main thread only reads it, under mapMutex.
#pragma once

#include "pattern.h"

#include <atomic>
#include <mutex>
#include <vector>

// Cells per side: 20 at start, kept from 1 to the display height. Written on
// the event thread only, and only on the menu (never while a grid exists).
extern std::atomic<int> MAPSIZE;

// The current grid, map[row][col]: row 0 at the top (screen y), col 0 at the
// left (screen x); MAPSIZE rows of MAPSIZE cells, each 0 (dead) or 1 (live).
// Null until initMap. Written on the event thread only.
extern int** map;

// Keeps the board drawing apart from the grid's writes: the event thread
// holds it around each initMap, step and toggle; the main thread holds it
// while drawMap reads the cells.
extern std::mutex mapMutex;

// Makes a new all-dead MAPSIZE x MAPSIZE grid the current one, releasing any
// previous grid, and counts as a change of the grid (markMapChanged). The
// caller holds mapMutex. Out of memory ends the process with a message and
// status 1.
void initMap();

// Makes a new grid as initMap does, with cells live in it: the cell in row r,
// column c goes to row (r + top) mod MAPSIZE and column (c + left) mod
// MAPSIZE, so a pattern across the wrap lies across it. One change of the
// grid for all of it; the caller holds mapMutex.
void initMapWithCells(const std::vector<Cell>& cells, int top, int left);

// The writes of the grid the event thread makes, each whole under mapMutex
// and marked as a change, so the board drawing never sees one part-way and
// never misses one; the step, stepMap, is utility's. createMap: initMap;
// createMapWithCells: initMapWithCells; toggleMapCell: the cell at row, col
// becomes 1 if it holds 0, else 0.
void createMap();
void createMapWithCells(const std::vector<Cell>& cells, int top, int left);
void toggleMapCell(int row, int col);

// The cell at row, col takes value, under mapMutex and marked as a change.
// The program itself stores only 0 and 1, through the writers above; tests
// store other values through this one, to hold the step and the drawing to
// taking only a 1 for a live cell.
void setMapCell(int row, int col, int value);

// Counts the changes of the grid, so the board drawing can tell a grid it
// has already drawn from a changed one without reading its cells. Raised by
// markMapChanged; read by the main thread under mapMutex.
extern unsigned long long mapVersion;

// Records that the grid changed. Called only by the grid's own writers, each
// once per write while it still holds mapMutex: initMap and initMapWithCells
// (every new grid), toggleMapCell, setMapCell, and the step (stepMap,
// utility.h). A write that is not marked is not drawn, so cells are written
// through these writers alone, by tests as by the program.
void markMapChanged();

// mapVersion as it is now, read under mapMutex: the frame loop's way to tell
// whether the grid changed since the last frame it presented.
unsigned long long readMapVersion();

// Ends the process when memory the program cannot go on without is refused:
// "Out of memory: cannot allocate <what>." on standard error, status 1.
[[noreturn]] void failOutOfMemory(const char* what);

// Points map at fresh storage for MAPSIZE rows of MAPSIZE cells, contents not
// set. Called only by initMap.
void allocateMap();

// Releases the grid, if there is one: map becomes null. initMap does so with
// the old grid; the program never runs without one once the game starts.
// Tests call it to start from no grid; the caller holds mapMutex or runs
// alone.
void releaseMap();

// Writes the grid to fileName: one line per row, each cell as "0 " or "1 ",
// through the patterns library's careful writer (safewrite.h): a link is
// followed to its target where the kernel would follow it, the map goes into
// a hidden temporary file with the old file's mode and owner and is renamed
// over the target, or the target is rewritten in place when it has other hard
// links or its folder takes no new file. Only a regular file is written.
// Returns false, with one line on standard error saying what failed, when the
// map was not saved.
[[nodiscard]] bool writeMap(const char* fileName);
