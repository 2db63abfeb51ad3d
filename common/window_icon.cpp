// window_icon.cpp: the window's icon, handed to SDL as a surface over the built-in pixels.
#include "window_icon.h"

// bounded_life/fenetre.cpp has its twin, poserIcone.
void setWindowIcon(SDL_Window* window, const unsigned char* pixels, int side)
{
    // SDL only reads the pixels (SDL_SetWindowIcon copies them), so the const can go.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(pixels), side, side, 32, side * 4, SDL_PIXELFORMAT_RGBA32);
    if (window == nullptr || icon == nullptr) {
        SDL_FreeSurface(icon);
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}
