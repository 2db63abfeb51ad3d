// gest_event: the event thread. It takes the events that the main thread
// pumps into SDL's queue and applies the menu or the game bindings to them.
#include "gest_event.h"

#include "board_geometry.h"
#include "frame_pass.h"
#include "map.h"
#include "opening.h"
#include "render.h"
#include "utility.h"

#include <cstdio>

std::atomic<int> running{0};
std::atomic<int> game_state{0};
std::atomic<unsigned> windowEventsTaken{0};

// Up and Down keep the size from 1 to the display height, so the cell side
// H / MAPSIZE is always at least one pixel; with a pattern Down stops at the
// smallest side that holds it.
static void changeMapSize(int delta)
{
    const int next = MAPSIZE.load() + delta;
    if (next >= smallestMapSize && next <= ScreenDimension.h) {
        MAPSIZE.store(next);
    }
}

// The grid is complete, with the opened pattern on it, before game_state
// says 1; the release store makes it and the final MAPSIZE visible to the
// frame that reads game_state.
static void startGame()
{
    if (patternGiven) {
        const Square place = patternPlace(openedPattern, MAPSIZE.load());
        createMapWithCells(openedPattern.cells, place.top, place.left);
    } else {
        createMap();
    }
    releaseOpenedPattern();
    game_state.store(1, std::memory_order_release);
}

void gestMenuEvent(const SDL_Event& event)
{
    if (event.type == SDL_QUIT) {
        running.store(0);
        return;
    }
    if (event.type != SDL_KEYDOWN) {
        return;
    }
    const SDL_Keycode key = event.key.keysym.sym;
    if (key == SDLK_x) {
        running.store(0);
        return;
    }
    // Once a start key of this batch has created the grid, the size and the
    // grid stay as they are until the game handler takes over.
    if (game_state.load() != 0) {
        return;
    }
    if (key == SDLK_UP) {
        changeMapSize(+1);
    } else if (key == SDLK_DOWN) {
        changeMapSize(-1);
    } else {
        startGame();
    }
}

static void toggleCellAt(int x, int y)
{
    int row = 0;
    int col = 0;
    if (!pickCell(ScreenDimension.w, ScreenDimension.h, MAPSIZE.load(), x, y, &row, &col)) {
        return;
    }
    toggleMapCell(row, col);
}

void gestGameEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        running.store(0);
        break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_x:
            running.store(0);
            break;
        case SDLK_s:
            if (writeMap("map.txt")) {
                std::puts("Saved map to map.txt");
                std::fflush(stdout);
            }
            break;
        case SDLK_RIGHT:
            stepMap();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
            toggleCellAt(event.button.x, event.button.y);
        }
        break;
    default:
        break;
    }
}

// Takes every queued event, including those that arrive during the drain.
// The main thread pumps the queue: SDL must pump on the thread that made the
// window, so this thread only takes what is already queued. An event that may
// have spoilt the picture is counted, so that the frame loop draws it again
// even when it never saw the event queued.
static void drainEvents(void (*handle)(const SDL_Event&))
{
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (needsRedraw(event.type)) {
            windowEventsTaken.fetch_add(1, std::memory_order_release);
        }
        handle(event);
    }
    SDL_Delay(5);
}

void gestMenu()
{
    drainEvents(gestMenuEvent);
}

void gestGame()
{
    drainEvents(gestGameEvent);
}

void* EventLoop(void* /*unused*/)
{
    while (running.load() != 0) {
        if (game_state.load(std::memory_order_acquire) == 0) {
            gestMenu();
        } else {
            gestGame();
        }
    }
    return nullptr;
}
