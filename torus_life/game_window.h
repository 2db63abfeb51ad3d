// game_window: the game's window, made for the graphics API its renderer will
// draw with, and made again without it where that cannot be; SDL's software
// renderer taken where that API is drawn in software.
#pragma once

#include "graphics_api.h"

#include <SDL.h>

// Makes the video driver's own framebuffer, not a texture of an OpenGL
// renderer, SDL's default way to show the software renderer's frames
// (SDL_FRAMEBUFFER_ACCELERATION=0); one set in the environment still decides.
// Called before the window is made: windowApiForRenderer reads the hint.
void preferDriverFramebuffer();

// The graphics API a window must be made for so that SDL_CreateRenderer(window,
// -1, rendererFlags) keeps it (windowGraphicsApi), with SDL's drivers and its
// hints as they are now.
GraphicsApi windowApiForRenderer(Uint32 rendererFlags);

// The game's w x h window, full screen on the desktop, shown, keeping the
// pointer: made once for the renderer it will hold. Where the renderer SDL
// tries first for rendererFlags draws with OpenGL, the window is made for it
// (SDL would otherwise destroy it and make it again when the renderer is
// made); where such a window cannot be made, it is made without, as for any
// renderer. Null when neither can be made. Where no renderer driver is named
// and the OpenGL the window was made for on X11 draws on the processor, SDL's
// software renderer is made the default (SDL_RENDER_DRIVER at default
// priority) for the renderer made next on this window.
SDL_Window* openGameWindow(int w, int h, Uint32 rendererFlags);
