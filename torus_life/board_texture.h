// board_texture: how drawMap draws the board, strip by strip through one
// small texture kept from frame to frame. Main thread only, like all drawing.
#pragma once

#include <SDL.h>

// Draws the live cells of the board into the frame under way on `on`, the
// current renderer, for a screenW x screenH screen, as one black square per
// live cell would: reads the grid under mapMutex only when it was written
// since the last frame.
void drawBoardFromCache(SDL_Renderer* on, int screenW, int screenH);

// Forgets the strip texture: the renderer it was made for is being replaced
// (SDL destroys a renderer's textures with it, and a new renderer may get the
// old one's address), so the next frame makes a new one.
void forgetBoardTexture();
