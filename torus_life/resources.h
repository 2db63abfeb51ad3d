// resources: the files torus_life loads at start-up, opened only when they
// are regular files.
#pragma once

#include "pixel_box.h"

#include <SDL.h>

// Opens a resource for SDL to read only when it is a regular file, a link to
// one included; null otherwise. A FIFO, a device, a socket, a directory or a
// link loop counts as a missing file: start-up neither blocks on it nor
// reads it without end.
SDL_RWops* openResource(const char* path);

// The image at path, loaded with its file name extension as the type hint
// as IMG_Load gives it; null when it is missing or cannot be read. With
// legend set, the image's legend mark (legendMarkOf) goes there.
SDL_Surface* loadImage(const char* path, PixelBox* legend = nullptr);
