// board_geometry: where the board lies on the display and which cell a pixel
// falls on, the one place both the drawing and the click handler take them
// from. Nothing here touches SDL.
#pragma once

// Board geometry on a screenW x screenH display with n cells per side (n >= 1).
// The board is square, at the top of the screen, centred horizontally.
int cellSide(int screenH, int n);               // H / n
int boardWidth(int screenH, int n);             // cellSide * n, never more than H
int boardLeft(int screenW, int screenH, int n); // W/2 - boardWidth/2

// Finds the cell under pixel (x, y). Returns false when the pixel lies beside
// the board or in the strip below it; otherwise sets row and col.
bool pickCell(int screenW, int screenH, int n, int x, int y, int* row, int* col);
