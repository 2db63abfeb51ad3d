// legend: where the game background carries its key legend, in the background image's own
// pixels, and where that box lands on a screen once torus_life stretches the image to the
// whole screen. resgen paints the legend inside this box; the clearance test checks the box
// against the left column and the board. No SDL here.
#pragma once

// The sizes resgen draws the background and the column at. The background is stretched to
// the screen; the column keeps its own width on every screen.
extern const int backgroundImageWidth;  // 1920
extern const int backgroundImageHeight; // 1080
extern const int columnImageWidth;      // 150

// The legend's box in background-image pixels: every pixel of its ink lies in
// [legendLeft, legendLeft + legendWidth) x [legendTop, legendTop + legendHeight). Its left
// edge clears a 150-pixel column on a 1366-wide screen, its right edge the board on 16:10.
extern const int legendLeft;
extern const int legendTop;
extern const int legendWidth;
extern const int legendHeight;
// The point size of its lettering in image pixels (the em, at 72 dpi), so a test can tell
// how tall the letters come out on a given screen.
extern const int legendFontPoints;

// The screen pixels a screenW x screenH display may paint from the legend's box when the
// image is stretched to the whole screen: [*left, *right) x [*top, *bottom). The box's edges
// are scaled and rounded outwards, so whatever pixel a renderer samples, nothing of the
// legend falls outside.
void legendOnScreen(int screenW, int screenH, int* left, int* top, int* right, int* bottom);
