// board_texture: how drawMap draws the board, through a texture kept from
// frame to frame: strip by strip through a small one on SDL's software
// renderer, a texture of the whole board on the others. Main thread only,
// like all drawing.
#pragma once

#include <SDL.h>

#include <optional>

// The two ways the board reaches the frame: strip by strip through a texture
// of about 64K pixels, each strip built, uploaded and copied in turn (every
// frame); or through a texture of the whole board, whose changed rows alone
// are uploaded, copied once.
enum class BoardPath { strips, wholeBoard };

// The path for a renderer SDL calls rendererName: the strips on SDL's
// software renderer ("software"), which copies a strip at once and holds
// less memory so; the whole board on every other (OpenGL, OpenGL ES,
// Direct3D, Metal...), which would otherwise wait for its drawing to finish
// before each strip's upload. Null takes the whole board too.
BoardPath boardPathFor(const char* rendererName);

// Whether a board width pixels wide fits in one texture of a renderer whose
// textures are at most maxTextureHeight pixels tall (0: SDL gives no limit).
// One that does not takes the strips on any renderer: OpenGL ES 2.0 promises
// only 2048 pixels a side.
bool boardFitsOneTexture(int width, int maxTextureHeight);

// When set, the path every renderer takes (the tests draw both paths on the
// software renderer); unset, each takes boardPathFor its name. A renderer that
// cannot make a texture of the whole board takes the strips all the same.
extern std::optional<BoardPath> forcedBoardPath;

// Draws the live cells of the board into the frame under way on `on`, the
// current renderer, for a screenW x screenH screen, as one black square per
// live cell would: reads the grid under mapMutex only when it was written
// since the last frame.
void drawBoardFromCache(SDL_Renderer* on, int screenW, int screenH);

// Forgets the board texture: the renderer it was made for is being replaced
// (SDL destroys a renderer's textures with it, and a new renderer may get the
// old one's address), so the next frame makes a new one.
void forgetBoardTexture();
