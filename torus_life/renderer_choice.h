// renderer_choice: whether the game draws with SDL's software renderer where
// its OpenGL is itself drawn in software; apart from SDL so that it can be
// tested without one.
#pragma once

#include "graphics_api.h"

// Whether the OpenGL the renderer would draw with is worth asking what it
// runs on: nobody named a renderer driver (renderHint, SDL_RENDER_DRIVER from
// a hint or the environment, is null), the window was made for OpenGL
// (windowApi, the API it was made for, is not none) and the video driver
// (videoDriver, SDL's name of it) shows the software renderer's frames
// through a framebuffer of its own: only "x11" has one. On the others
// (Wayland) SDL would show them through OpenGL again, or fail to make the
// software renderer. A named driver is the one SDL makes, and nothing is
// asked or changed.
bool rendererChoiceIsOpen(const char* renderHint, GraphicsApi windowApi, const char* videoDriver);

// Whether glRenderer, OpenGL's GL_RENDERER string, names a rasterizer that
// draws on the processor: Mesa's llvmpipe, softpipe and swrast ("Software
// Rasterizer"), case aside, also behind a layer that names it (zink,
// virgl). There SDL's software renderer draws the same frame at a quarter of
// the processor time. False for null (no answer: OpenGL stays).
bool isSoftwareRasterizer(const char* glRenderer);
