// opaque_image: telling whether an image is opaque throughout, and the
// texture such an image is drawn with, copied without blending.
#pragma once

#include <SDL.h>

// Whether the background image is opaque throughout, so that it covers the
// whole game screen: it is then copied without blending, over nothing. Set by
// loadImages.
extern bool backgroundOpaque;

// Whether every pixel of the image is opaque: its copy in ARGB8888 has alpha
// 255 throughout (a colour key or a palette's alpha counts as it shows).
bool imageIsOpaque(SDL_Surface* image);

// A texture of the opaque image for the renderer on, copied without
// blending; null when it cannot be made.
SDL_Texture* opaqueTextureOf(SDL_Renderer* on, SDL_Surface* image);
