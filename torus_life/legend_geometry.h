// legend_geometry: where the background's key legend lands on the screen and
// whether it is shown there.
#pragma once

#include "pixel_box.h"

// The screen pixels the legend's box (inImage, in the pixels of an imageW x
// imageH background) may paint once the background is stretched to a screenW
// x screenH screen: scaled and rounded outwards, one pixel more on each side
// for a renderer that blends neighbouring image pixels.
PixelBox legendOnScreen(const PixelBox& inImage, int imageW, int imageH, int screenW, int screenH);

// Whether the legend's screen box lies whole in the strip between the left
// column (columnWidth wide; 0 without a column) and the board's left edge: a
// legend that does not is left out, so that it never lies on the board or is
// cut by the column.
bool legendFitsBeside(const PixelBox& onScreen, int columnWidth, int boardLeft);
