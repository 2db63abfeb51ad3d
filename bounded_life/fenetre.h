// fenetre.h: everything of bounded_life that touches SDL: start-up and
// shutdown, the picture of the world, the action for one event and the
// single-threaded event loop that redraws after every event (leaving out the
// frames that a quick event behind them covers at once).
#pragma once

#include <SDL.h>

#include <vector>

// null until initSDL2; null for good if creation failed.
extern SDL_Window* window;
// null until initSDL2 or if creation failed; drawing on it then does nothing.
extern SDL_Renderer* renderer;
// The window's size in pixels, 700 by 700 at start; they take every size
// change. The picture does not depend on them.
extern int width;
extern int height;
// 1 while the loop runs; only SDL_QUIT sets it to 0.
extern int running;
// The event the last poll filled.
extern SDL_Event event;
// The square of the cell being drawn.
extern SDL_Rect rect;

// Starts SDL video and opens the resizable, centred width by height window
// and its accelerated renderer. A failure prints "Erreur d'initialisation de
// la SDL : ..." on stderr and start-up goes on without it. A video driver that
// shows nothing, taken by SDL by itself for want of a display
// (piloteInvisibleNonDemande), counts as a failed window, with the reason.
void initSDL2();

// True when the video driver pilote shows nothing ("offscreen", "dummy",
// "evdev") and demande, the SDL_VIDEODRIVER asked for (null when unset; it
// may list several names, separated by commas), does not name it.
bool piloteInvisibleNonDemande(const char* pilote, const char* demande);

// Releases the renderer, then the window, then SDL.
void destroySDL2();

// One whole frame: afficheMonde, then present.
void afficherEcran(const std::vector<int>& monde);

// Prints "Problème valeur tableau monde." once for every cell of the world
// holding a value other than 0 and 1 (cellulesAutres lines), in large blocks,
// then flushes stdout: the report of one redraw, drawn or left out.
void signaleValeursAutres();

// The whole picture, without presenting it: the background (grid lines and
// margins) and cell (x, y) as a 28-pixel square at (30x, 30y), white for 0,
// black for 1. Any other value prints "Problème valeur tableau monde." and
// takes the colour of the square before it in column order (the background
// for the first). Squares wholly outside the renderer's output are not drawn.
void afficheMonde(const std::vector<int>& monde);

// The action and trace for one event: quit, window events (size change,
// close), the keys c (load "niveau.txt"), Right (one generation) and any
// other, and every mouse button (toggle). Other events do nothing.
void traiteEvenement(const SDL_Event& e, std::vector<int>& monde);

// True for the events whose handling can take long: the keys c (a level
// load) and Right (a step), and a change of the window's size.
bool evenementLong(const SDL_Event& e);

// One drain of SDL's queue: each event is handled, then the window redrawn.
// A redraw with a quick event (not evenementLong) already queued behind it is
// not drawn (nobody could see it) but prints its report lines all the same,
// so the trace is the one of a redraw after every event and the last picture
// the same. Before a long event the frame is drawn, and shows while it runs.
void videFileEvenements(std::vector<int>& monde);

// While running: one drain, then wait 10 ms.
void boucleEvenements(std::vector<int>& monde);
