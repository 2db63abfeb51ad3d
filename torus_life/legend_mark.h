// legend_mark: the PNG text chunk by which a background image says where it
// carries the game's key legend.
#pragma once

#include "pixel_box.h"

// The mark's keyword: the chunk is keyword "torus_life legend", text "left
// top width height", the legend's box in the image's own pixels. Such an
// image is the same left to right as mirrored outside that box, and the box
// lies in its left half, so the box's mirror image shows the background
// without the legend. (resgen writes it into the shipped background.)
extern const char legendMarkKeyword[];

// The legend's box that the PNG file starting with the size bytes at png
// declares, looked for among the chunks before the image data; an empty box
// when the file carries no such mark, or one that does not fit an image of
// the file's own size. png may hold just the start of the file.
PixelBox legendMarkOf(const unsigned char* png, long long size);
