// icons.cpp: the two programs' icons, drawn from a 256-pixel design scaled to the side asked.
#include "icons.h"

#include "paint.h"

#include <algorithm>
#include <cmath>

// The side the icons' measures are given for; every other side scales them.
static const float iconDesignSide = 256.0f;

// A new icon image of the given side holding the tile's soft shadow; tile gets the tile's
// mask, for the caller to paint in its own colours.
static SDL_Surface* newIcon(int side, Mask& tile)
{
    const float k = side / iconDesignSide;
    tile = roundRectMask(side, side, side / 2.0f, side / 2.0f, side / 2.0f - 8 * k,
                         side / 2.0f - 8 * k, 40.0f * k);
    SDL_Surface* s = newImage(side, side);
    const int blur = std::max(1, static_cast<int>(std::lround(3 * k)));
    const int drop = std::max(1, static_cast<int>(std::lround(4 * k)));
    paintMask(s, blurred(tile, side, blur), 0, drop, SDL_Color{0, 0, 0, 80}, SDL_Color{0, 0, 0, 80},
              0, side);
    return s;
}

static const char* const iconGlider[5] = {".....", "..#..", "...#.", ".###.", "....."};

SDL_Surface* drawTorusIcon(int side)
{
    const float k = side / iconDesignSide;
    Mask tile;
    SDL_Surface* s = newIcon(side, tile);
    const int inset = static_cast<int>(8 * k);
    paintMask(s, tile, 0, 0, SDL_Color{48, 78, 120, 255}, SDL_Color{14, 26, 46, 255}, inset,
              side - inset);
    const float cell = 40.0f * k, origin = side / 2.0f - 2.5f * cell;
    for (int r = 0; r < 5; r++) {
        for (int c = 0; c < 5; c++) {
            Mask square =
                roundRectMask(side, side, origin + cell * (c + 0.5f), origin + cell * (r + 0.5f),
                              cell * 0.42f, cell * 0.42f, cell * 0.12f);
            if (iconGlider[r][c] == '#') {
                paintMask(s, square, 0, 0, SDL_Color{80, 196, 118, 255},
                          SDL_Color{28, 128, 68, 255}, static_cast<int>(origin + cell * r),
                          static_cast<int>(origin + cell * (r + 1)));
            } else {
                paintMask(s, square, 0, 0, SDL_Color{255, 255, 255, 28},
                          SDL_Color{255, 255, 255, 28}, 0, side);
            }
        }
    }
    return s;
}

SDL_Surface* drawBoundedIcon(int side)
{
    const float k = side / iconDesignSide;
    Mask tile;
    SDL_Surface* s = newIcon(side, tile);
    const SDL_Color grid{0, 16, 158, 255};
    paintMask(s, tile, 0, 0, grid, grid, 0, side);
    const float pitch = 40.0f * k, square = 34.0f * k, origin = side / 2.0f - 2.5f * pitch;
    for (int r = 0; r < 5; r++) {
        for (int c = 0; c < 5; c++) {
            Mask m = roundRectMask(side, side, origin + pitch * (c + 0.5f),
                                   origin + pitch * (r + 0.5f), square / 2, square / 2, 2.0f * k);
            const SDL_Color colour =
                iconGlider[r][c] == '#' ? SDL_Color{0, 0, 0, 255} : SDL_Color{255, 255, 255, 255};
            paintMask(s, m, 0, 0, colour, colour, 0, side);
        }
    }
    return s;
}
