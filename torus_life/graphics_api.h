// graphics_api: which graphics API the game's window must be made for, so
// that SDL keeps it when the renderer is made; apart from SDL so that it can
// be tested without one.
#pragma once

#include <vector>

// What a renderer driver draws with, as far as the window it draws on must be
// made for it: an OpenGL renderer needs a window made for OpenGL (or OpenGL
// ES), and SDL makes the window again, slowly, when it finds one that is not.
enum class GraphicsApi { none, openGL, openGLES2, openGLES };

// The graphics API of the renderer driver SDL calls driverName ("opengl",
// "opengles2", "opengles"); none for the others (the software renderer
// draws into the window's own surface) and for null.
GraphicsApi graphicsApiOf(const char* driverName);

// A renderer driver as SDL lists it: its name and the renderer flags it can
// give.
struct RenderDriverFacts {
    const char* name;
    unsigned flags;
};

// The graphics API the window must be made for so that SDL keeps it when
// SDL_CreateRenderer(window, -1, wantedFlags) makes its renderer, drivers
// being SDL's list in its order. SDL tries first the driver renderHint
// (SDL_RENDER_DRIVER, or null) names, case aside, else the first that gives
// every flag of wantedFlags. Its software renderer draws into the window's
// surface, which SDL itself makes a texture of another driver (the one
// framebufferHint, SDL_FRAMEBUFFER_ACCELERATION, names, else the first that
// is not "software"), unless that hint is "0", "false" or "software".
GraphicsApi windowGraphicsApi(const std::vector<RenderDriverFacts>& drivers, const char* renderHint,
                              const char* framebufferHint, unsigned wantedFlags);
