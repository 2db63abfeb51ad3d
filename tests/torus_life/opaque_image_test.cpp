// opaque_image_test: which images count as opaque throughout, in every pixel
// layout a PNG loads as or SDL converts to.
#include "opaque_image.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

struct OpacityCase {
    const char* what;
    Uint32 format;
    Uint32 second; // the pixel beside one opaque white pixel, in the format's own layout
    int colourKey; // -1: none
    bool opaque;
};

TEST(ImageIsOpaque, OnlyWhereEveryPixelShowsWhole)
{
    const OpacityCase cases[] = {
        {"ARGB, all alpha 255", SDL_PIXELFORMAT_ARGB8888, 0xFF102030, -1, true},
        {"ARGB, one pixel alpha 254", SDL_PIXELFORMAT_ARGB8888, 0xFE102030, -1, false},
        {"ARGB, one pixel transparent", SDL_PIXELFORMAT_ARGB8888, 0x00000000, -1, false},
        {"RGB without alpha", SDL_PIXELFORMAT_RGB888, 0x00102030, -1, true},
        {"RGB, colour key on a pixel", SDL_PIXELFORMAT_RGB888, 0x00102030, 0x102030, false},
        {"RGB, colour key on no pixel", SDL_PIXELFORMAT_RGB888, 0x00102030, 0x405060, true},
        {"ABGR, as PNG images load, all alpha 255", SDL_PIXELFORMAT_ABGR8888, 0xFF302010, -1, true},
        {"ABGR, one pixel alpha 127", SDL_PIXELFORMAT_ABGR8888, 0x7F302010, -1, false},
        {"RGBA, alpha in the low byte, one pixel 254", SDL_PIXELFORMAT_RGBA8888, 0x102030FE, -1,
         false},
        {"ARGB, colour key on an opaque pixel", SDL_PIXELFORMAT_ARGB8888, 0xFF102030, 0x102030,
         false},
        {"24-bit RGB", SDL_PIXELFORMAT_RGB24, 0x00102030, -1, true},
    };
    for (const OpacityCase& c : cases) {
        // The layout comes from c.format; the depth stays 32 even for the 24-bit case. Two pixels
        // are enough: the first is opaque in every case, so the second pixel and the colour key
        // alone decide the answer.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, c.format);
        ASSERT_NE(s, nullptr) << SDL_GetError();
        const SDL_Rect first{0, 0, 1, 1};
        const SDL_Rect second{1, 0, 1, 1};
        // SDL_FillRect writes the raw value without blending, so alpha arrives as given. All bits
        // set is opaque white in each of these layouts, wherever the alpha byte sits; in RGBA8888,
        // 0x102030FE ends in alpha 0xFE, which is 254.
        SDL_FillRect(s, &first, 0xFFFFFFFF);
        SDL_FillRect(s, &second, c.second);
        // The key carries no alpha: 0x102030 is expected to match the pixel 0xFF102030, so that
        // image is not opaque, while 0x405060 matches neither pixel and changes nothing.
        if (c.colourKey >= 0) {
            SDL_SetColorKey(s, SDL_TRUE, static_cast<Uint32>(c.colourKey));
        }
        EXPECT_EQ(imageIsOpaque(s), c.opaque) << c.what;
        SDL_FreeSurface(s);
    }
}

} // namespace
