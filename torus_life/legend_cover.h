// legend_cover: leaving the background's key legend out where the strip
// between the left column and the board cannot hold it whole.
#pragma once

#include "pixel_box.h"

#include <SDL.h>

// The key legend the background image carries by its own mark (legendMarkOf),
// in the image's pixels; empty for a background without one. Set by
// loadImages.
extern PixelBox backgroundLegend;

// Covers backgroundLegend, once background is stretched to a screenW x
// screenH screen, where it does not fit between a left column columnWidth
// wide and the board's left edge (legendFitsBeside): the box's mirror image,
// the same sky, is drawn over it. Nothing changes for a background without a
// mark.
void coverLegendWhereItDoesNotFit(SDL_Renderer* on, SDL_Texture* background, int screenW,
                                  int screenH, int columnWidth, int boardLeft);
