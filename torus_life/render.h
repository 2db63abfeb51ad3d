// render: the window, the images and the font, the frame loop and the
// drawing of the menu and game screens. Everything here runs on the main
// thread, which alone touches the window, the renderer and the textures.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

// Set once during set-up on the main thread and not changed afterwards.
extern SDL_Window* window;
extern SDL_Renderer* renderer;
extern SDL_DisplayMode ScreenDimension; // display 0's mode: w is W, h is H; read by both threads
extern TTF_Font* RobotoFont;            // "Res/Roboto-Black.ttf" at 50 points; null if missing

// The four images; a null texture is simply not drawn.
extern SDL_Texture* titleTexture;
extern SDL_Texture* playButtonTexture;
extern SDL_Texture* columnTexture;
extern SDL_Texture* backgroundTexture;
// The images as loaded; freed as soon as their textures exist.
extern SDL_Surface* titleSurface;
extern SDL_Surface* playButtonSurface;
extern SDL_Surface* columnSurface;
extern SDL_Surface* backgroundSurface;

// SDL, display mode, full-screen window, renderer, text library and font.
// Ends the process with status 1 on failure.
void CreateWindow();

// The flags of the game's renderer: accelerated, presents on vertical sync,
// can render to textures.
extern const Uint32 gameRendererFlags;

// Set-up, images, event thread, then frames until running falls to 0; joins
// the event thread before it returns, so a save in progress is never cut.
void MainLoop();

// Loads the four images (openResource: only regular files) and makes their
// textures (the renderer must exist), and reads the background's legend mark
// (backgroundLegend) and whether it is opaque (backgroundOpaque).
void loadImages();

// Opens "Res/Roboto-Black.ttf" at 50 points into RobotoFont, after TTF_Init;
// a font openResource does not open leaves it null.
void loadFont();

// Whole frames: clear, layers, present.
void drawMenu();
void drawGame();

// Layers: they draw into the frame under way and never present it.
void drawBackground();  // white fill of the whole screen
void drawBackground2(); // background image stretched to W x H (legend_cover)
void drawTitle();       // title image, bottom edge on the centre line
void drawPlayButton();  // play button at half size, one title height below the centre
void drawMAPSIZE();     // the cells-per-side number, black, at 50 points
void drawMap();         // one black square per live cell
void drawColumns();     // the two column images, left one first

// Makes `made` the renderer all drawing goes through. Every renderer the
// drawing is given comes through here (CreateWindow's, and those of tests and
// benchmarks), so that drawMap never uses a board texture made for an
// earlier renderer, even one that had the same address.
void useRenderer(SDL_Renderer* made);
