// legend: the legend's box on the game background and its place on a stretched screen.
#include "legend.h"

const int backgroundImageWidth = 1920;
const int backgroundImageHeight = 1080;
const int columnImageWidth = 150;

const int legendLeft = 214;
const int legendTop = 430;
const int legendWidth = 144;
const int legendHeight = 170;
const int legendFontPoints = 22;

// v * screen / image, rounded down or up, in 64 bits so no display size can overflow it.
static int scaledDown(int v, int screen, int image)
{
    return static_cast<int>(static_cast<long long>(v) * screen / image);
}

static int scaledUp(int v, int screen, int image)
{
    return static_cast<int>((static_cast<long long>(v) * screen + image - 1) / image);
}

void legendOnScreen(int screenW, int screenH, int* left, int* top, int* right, int* bottom)
{
    // One pixel more on each side: a renderer that filters blends a screen pixel from the
    // image pixels around the one it lands on.
    *left = scaledDown(legendLeft, screenW, backgroundImageWidth) - 1;
    *top = scaledDown(legendTop, screenH, backgroundImageHeight) - 1;
    *right = scaledUp(legendLeft + legendWidth, screenW, backgroundImageWidth) + 1;
    *bottom = scaledUp(legendTop + legendHeight, screenH, backgroundImageHeight) + 1;
}
