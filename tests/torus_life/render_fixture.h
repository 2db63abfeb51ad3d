// render_fixture: the fixture of the drawing tests (render's screens, the
// board texture, the resources' loading): the render module's globals pointed
// at a software renderer over a surface, images made of colour bands, and
// pixels read back.
#pragma once

#include "grid_picture.h"
#include "legend_cover.h"
#include "map.h"
#include "opaque_image.h"
#include "render.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

inline constexpr Uint32 white = 0xFFFFFFFF;
inline constexpr Uint32 black = 0xFF000000;
inline constexpr Uint32 backdrop = 0xFF3060A0; // painted under a layer that is drawn alone
inline constexpr Uint32 red = 0xFFE02020;
inline constexpr Uint32 blue = 0xFF2040E0;
inline constexpr Uint32 green = 0xFF20C040;
inline constexpr Uint32 yellow = 0xFFE0E020;

inline std::string hex(Uint32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

// Points the render module's globals at a software renderer over a W x H
// surface, with no images, no font and no grid, and puts them back after
// (the grid a test made is released).
class Render : public ::testing::Test {
  protected:
    void SetUp() override
    {
        savedRenderer = renderer;
        savedScreen = ScreenDimension;
        savedTextures = {titleTexture, playButtonTexture, columnTexture, backgroundTexture};
        savedFont = RobotoFont;
        savedSize = MAPSIZE.load();
        savedLegend = backgroundLegend;
        backgroundLegend = PixelBox{};
        savedOpaque = backgroundOpaque;
        backgroundOpaque = false;
        titleTexture = playButtonTexture = columnTexture = backgroundTexture = nullptr;
        RobotoFont = nullptr;
        releaseMap();
    }

    void TearDown() override
    {
        closeScreen();
        renderer = savedRenderer;
        ScreenDimension = savedScreen;
        titleTexture = savedTextures[0];
        playButtonTexture = savedTextures[1];
        columnTexture = savedTextures[2];
        backgroundTexture = savedTextures[3];
        RobotoFont = savedFont;
        releaseMap();
        MAPSIZE.store(savedSize);
        backgroundLegend = savedLegend;
        backgroundOpaque = savedOpaque;
    }

    // Releases the test's images, the renderer (and with it the board
    // texture) and its surface or window, so a test can open another screen.
    void closeScreen()
    {
        for (SDL_Texture* t : made) {
            SDL_DestroyTexture(t);
        }
        made.clear();
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        renderer = nullptr;
        SDL_FreeSurface(target);
        target = nullptr;
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        window = nullptr;
    }

    void screen(int w, int h, Uint32 format = SDL_PIXELFORMAT_ARGB8888)
    {
        target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
        ASSERT_NE(target, nullptr) << SDL_GetError();
        useRenderer(SDL_CreateSoftwareRenderer(target));
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        ScreenDimension.w = w;
        ScreenDimension.h = h;
    }

    // A w x h image made of horizontal bands: {rows, colour} from the top.
    SDL_Texture* image(int w, const std::vector<std::pair<int, Uint32>>& bands)
    {
        int h = 0;
        for (const auto& band : bands) {
            h += band.first;
        }
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        int y = 0;
        for (const auto& band : bands) {
            const SDL_Rect r{0, y, w, band.first};
            SDL_FillRect(s, &r, band.second);
            y += band.first;
        }
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        made.push_back(t);
        return t;
    }
    SDL_Texture* image(int w, int h, Uint32 colour)
    {
        return image(w, {{h, colour}});
    }

    void paint(Uint32 colour)
    {
        SDL_SetRenderDrawColor(renderer, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF,
                               colour >> 24);
        SDL_RenderFillRect(renderer, nullptr);
    }

    // The whole picture as ARGB8888, row by row; flushes what is queued.
    std::vector<Uint32> readScreen()
    {
        std::vector<Uint32> pixels(static_cast<size_t>(ScreenDimension.w) * ScreenDimension.h);
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                       ScreenDimension.w * 4),
                  0)
            << SDL_GetError();
        return pixels;
    }
    Uint32 at(const std::vector<Uint32>& pixels, int x, int y)
    {
        return pixels[static_cast<size_t>(y) * ScreenDimension.w + x];
    }

    // A new n x n grid, live at the given cells, made by the grid's own
    // writer as the program makes one; cells change between frames through
    // toggleMapCell, so every change is drawn as the program's are.
    static void grid(int n, const std::vector<Cell>& live = {})
    {
        MAPSIZE.store(n);
        createMapWithCells(live, 0, 0);
    }

    struct Probe {
        int x, y;
        Uint32 colour;
    };
    void expectPixels(const std::vector<Probe>& probes)
    {
        const std::vector<Uint32> pixels = readScreen();
        for (const Probe& p : probes) {
            EXPECT_EQ(hex(at(pixels, p.x, p.y)), hex(p.colour))
                << "at (" << p.x << ", " << p.y << ")";
        }
    }

    SDL_Surface* target = nullptr;
    SDL_Window* window = nullptr; // only the OpenGL comparison opens one
    std::vector<SDL_Texture*> made;

  private:
    SDL_Renderer* savedRenderer = nullptr;
    SDL_DisplayMode savedScreen{};
    std::vector<SDL_Texture*> savedTextures;
    TTF_Font* savedFont = nullptr;
    int savedSize = 0;
    PixelBox savedLegend{};
    bool savedOpaque = false;
};
