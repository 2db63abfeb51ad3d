// legend_cover: the mirror image of the legend's box, across the background's
// vertical centre line, flipped back: the sky the legend was painted on.
#include "legend_cover.h"

#include "legend_geometry.h"

PixelBox backgroundLegend{};

void coverLegendWhereItDoesNotFit(SDL_Renderer* on, SDL_Texture* background, int screenW,
                                  int screenH, int columnWidth, int boardLeft)
{
    if (backgroundLegend.right <= backgroundLegend.left) {
        return;
    }
    int iw = 0;
    int ih = 0;
    SDL_QueryTexture(background, nullptr, nullptr, &iw, &ih);
    const PixelBox onScreen = legendOnScreen(backgroundLegend, iw, ih, screenW, screenH);
    if (legendFitsBeside(onScreen, columnWidth, boardLeft)) {
        return;
    }
    const PixelBox& box = backgroundLegend;
    const SDL_Rect mirror{iw - box.right, box.top, box.right - box.left, box.bottom - box.top};
    const SDL_Rect cover{onScreen.left, onScreen.top, onScreen.right - onScreen.left,
                         onScreen.bottom - onScreen.top};
    SDL_RenderCopyEx(on, background, &mirror, &cover, 0.0, nullptr, SDL_FLIP_HORIZONTAL);
}
