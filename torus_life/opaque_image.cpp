// opaque_image: the alpha of every pixel looked at once, at start-up.
#include "opaque_image.h"

#include <cstring>

bool backgroundOpaque = false;

// Whether every pixel of a 32-bit surface without a colour key has all the
// bits of its alpha mask set.
static bool allAlphaSet(SDL_Surface* image)
{
    const Uint32 alpha = image->format->Amask;
    if (SDL_LockSurface(image) != 0) {
        return false;
    }
    Uint32 all = alpha;
    for (int y = 0; y < image->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) +
                                                          static_cast<size_t>(y) * image->pitch);
        for (int x = 0; x < image->w; ++x) {
            all &= row[x];
        }
    }
    SDL_UnlockSurface(image);
    return all == alpha;
}

bool imageIsOpaque(SDL_Surface* image)
{
    if (image->format->BytesPerPixel == 4 && SDL_HasColorKey(image) == SDL_FALSE) {
        return image->format->Amask == 0 || allAlphaSet(image);
    }
    // Any other layout, a palette's alpha or a colour key included, as it
    // shows once made ARGB8888.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
    const bool opaque = argb != nullptr && allAlphaSet(argb);
    SDL_FreeSurface(argb);
    return opaque;
}

// Whether the renderer is SDL's software renderer.
static bool softwareRenderer(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && std::strcmp(info.name, "software") == 0;
}

// Blending an opaque pixel gives that pixel. For SDL's software renderer the
// texture's pixels are those of a window without alpha (XRGB8888, what X11
// shows), so that the image is stretched over such a window by SDL's plain
// nearest-pixel copy, not pixel by pixel from another format; other
// renderers take the image as it is, without the conversion's time at
// start-up.
SDL_Texture* opaqueTextureOf(SDL_Renderer* on, SDL_Surface* image)
{
    SDL_Surface* xrgb =
        softwareRenderer(on) ? SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGB888, 0) : nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(on, xrgb != nullptr ? xrgb : image);
    SDL_FreeSurface(xrgb);
    if (texture != nullptr) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    }
    return texture;
}
