// legend: where the game background carries its key legend, in the background image's own
// pixels. resgen paints the legend inside this box and marks the image with it, so that
// torus_life knows where the legend lies; the clearance test checks where the box lands on
// the screens players have. No SDL here.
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
