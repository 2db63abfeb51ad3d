// click_cases: pixels of a 1920x1080 display and the cell each lies on, or
// none, shared by the geometry test (pickCell) and the handler test (a click
// toggles that cell and no other). On side 20 cells are 54 pixels from x 420;
// on side 23 they are 46 pixels from x 431, with a 22-pixel strip below the
// board.
#pragma once

struct ClickCase {
    int n, x, y;
    bool onBoard;
    int row, col; // set when onBoard
};

inline const ClickCase clickCases1920x1080[] = {
    {20, 420, 0, true, 0, 0},     {20, 1499, 1079, true, 19, 19},
    {20, 419, 500, false, 0, 0},  {20, 1500, 500, false, 0, 0},
    {20, 473, 53, true, 0, 0},    {20, 474, 54, true, 1, 1},
    {20, 960, 540, true, 10, 10}, {20, 0, 0, false, 0, 0},
    {23, 431, 0, true, 0, 0},     {23, 1488, 1057, true, 22, 22},
    {23, 431, 1058, false, 0, 0}, {23, 1000, 1079, false, 0, 0},
    {23, 430, 10, false, 0, 0},   {23, 1489, 10, false, 0, 0},
    {1080, 420, 0, true, 0, 0},   {1080, 1499, 1079, true, 1079, 1079},
    {1, 420, 1079, true, 0, 0},   {1, 1500, 0, false, 0, 0},
};
