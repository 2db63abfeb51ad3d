/*
 * Scales a box from image to screen pixels, each axis by its own ratio, and tests the result
 * against the strip's two edges.
 */
#include "legend_geometry.h"

// v * screen / image rounded down or up, in 64 bits so that no display
// overflows it.
static int scaledDown(int v, int screen, int image)
{
    return static_cast<int>(static_cast<long long>(v) * screen / image);
}

static int scaledUp(int v, int screen, int image)
{
    // Adding image - 1 rounds a non-negative v up: 10 * 1080 / 1440 is 7.5, giving 8 here and 7 in
    // scaledDown.
    return static_cast<int>((static_cast<long long>(v) * screen + image - 1) / image);
}

PixelBox legendOnScreen(const PixelBox& inImage, int imageW, int imageH, int screenW, int screenH)
{
    if (inImage.right <= inImage.left || imageW <= 0 || imageH <= 0) {
        return PixelBox{};
    }
    return PixelBox{scaledDown(inImage.left, screenW, imageW) - 1,
                    scaledDown(inImage.top, screenH, imageH) - 1,
                    scaledUp(inImage.right, screenW, imageW) + 1,
                    scaledUp(inImage.bottom, screenH, imageH) + 1};
}

bool legendFitsBeside(const PixelBox& onScreen, int columnWidth, int boardLeft)
{
    return onScreen.left >= columnWidth && onScreen.right <= boardLeft;
}
