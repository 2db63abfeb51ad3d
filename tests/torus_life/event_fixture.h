// Test helpers for the event thread's handlers: SDL's event queue without a
// window (SDL_INIT_EVENTS), events pushed as SDL would queue them, and a
// scratch working directory for "map.txt"; and the board as a frame shows it.
#pragma once

#include "gest_event.h"
#include "grid_picture.h"
#include "map.h"
#include "opening.h"
#include "render.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// What a frame shows: drawMap itself, taking the lock its own way, into a
// software renderer on a 1920x1080 surface, read back at every cell's centre.
inline Picture drawnBoard(SDL_Surface* screen, int n)
{
    // Starting from white makes every pixel drawMap leaves alone count as a dead cell, and wipes
    // the frame before.
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderClear(renderer);
    drawMap();
    // Whole pixels per cell, with the board centred on x 960: n 23 gives side 46 and left 960 -
    // 1058 / 2 = 431. Rows start at y 0, so the spare pixels lie below the board.
    const int side = 1080 / n;
    const int left = 960 - side * n / 2;
    Picture rows(static_cast<size_t>(n), std::string(static_cast<size_t>(n), '.'));
    const Uint32* pixels = static_cast<const Uint32*>(screen->pixels);
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            const int x = left + c * side + side / 2;
            const int y = r * side + side / 2;
            // pitch is in bytes and a pixel takes four, hence the division. The mask drops the
            // alpha byte, so black of any opacity is a live cell and any other colour a dead one.
            // The screen must be a 32-bit surface for this.
            if ((pixels[y * (screen->pitch / 4) + x] & 0xFFFFFFu) == 0) {
                rows[r][c] = '#';
            }
        }
    }
    return rows;
}

// The handlers work on global state, so SetUp and TearDown both put it back: an empty queue, the
// menu (game_state 0), side 20 and no pattern. The working directory belongs to the whole process
// too, so these tests cannot run side by side in one process.
class EventQueue : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite()
    {
        SDL_Quit();
    }

    std::string oldDir;
    std::string dir;

    void SetUp() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        running.store(1);
        game_state.store(0);
        MAPSIZE.store(20);
        forgetOpenedPattern();
        ScreenDimension = SDL_DisplayMode{};
        ScreenDimension.w = 1920;
        ScreenDimension.h = 1080;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        // mkdtemp writes the folder's real name over the X's, so it needs a string it may change.
        std::string pattern = ::testing::TempDir() + "torus_event_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }

    void TearDown() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Leave the folder before removing it, so the next test starts in a directory that still
        // exists.
        ASSERT_EQ(chdir(oldDir.c_str()), 0);
        std::filesystem::remove_all(dir);
        running.store(1);
        game_state.store(0);
        MAPSIZE.store(20);
        forgetOpenedPattern();
    }

    // A run with no pattern on its command line.
    static void forgetOpenedPattern()
    {
        releaseOpenedPattern();
        patternGiven = false;
        smallestMapSize = 1;
    }

    static void push(SDL_Event event)
    {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    static void pushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint32 type = SDL_KEYDOWN)
    {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        push(event);
    }

    static void pushClick(int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                          Uint32 type = SDL_MOUSEBUTTONDOWN)
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = button;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        push(event);
    }

    static void pushType(Uint32 type)
    {
        SDL_Event event{};
        event.type = type;
        push(event);
    }

    static int queued()
    {
        // With no buffer and SDL_PEEKEVENT this only counts; nothing leaves the queue.
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    static bool fileExists(const char* name)
    {
        return access(name, F_OK) == 0;
    }

    // A missing file reads as an empty string, just like an empty file; use fileExists to tell
    // them apart.
    static std::string readFile(const char* name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};
