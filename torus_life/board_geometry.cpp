// board_geometry: the board's cell side, width and left edge, and the cell
// under a pixel, in integer divisions that truncate.
#include "board_geometry.h"

int cellSide(int screenH, int n)
{
    return screenH / n;
}

int boardWidth(int screenH, int n)
{
    return cellSide(screenH, n) * n;
}

int boardLeft(int screenW, int screenH, int n)
{
    return screenW / 2 - boardWidth(screenH, n) / 2;
}

bool pickCell(int screenW, int screenH, int n, int x, int y, int* row, int* col)
{
    const int side = cellSide(screenH, n);
    const int width = boardWidth(screenH, n);
    const int left = boardLeft(screenW, screenH, n);
    if (x < left || x >= left + width || y < 0 || y >= width) {
        return false;
    }
    *col = (x - left) / side;
    *row = y / side;
    return true;
}
