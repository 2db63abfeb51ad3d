// gest_event: the event thread of torus_life and its two screens' bindings.
// From its start on this thread is the only writer of running, game_state,
// MAPSIZE and the grid; the main thread pumps SDL's queue and draws.
#pragma once

#include <SDL.h>
#include <atomic>

// 1 while the program runs; set to 1 by main before the event thread starts,
// then only ever set to 0, by the event thread (quit or x).
extern std::atomic<int> running;

// 0 menu, 1 game. Set to 0 by main; the event thread stores 1 (release) once
// the grid is complete, and the frame loop's acquire read makes it visible.
extern std::atomic<int> game_state;

// The count of the events the event thread has taken after which the window's
// picture may need drawing again (needsRedraw: an expose, a resize, a display
// change...). The frame loop draws a frame when it moves on; only the event
// thread writes it, and it wraps round.
extern std::atomic<unsigned> windowEventsTaken;

// The event thread's body: runs turns until running is 0. Returns null.
void* EventLoop(void* unused);

// One turn on each screen: take every queued event with that screen's
// bindings, then sleep 5 ms. The queue is pumped by the main thread.
void gestMenu();
void gestGame();

// The bindings for one event; the drains call them, tests may too.
void gestMenuEvent(const SDL_Event& event);
void gestGameEvent(const SDL_Event& event);
