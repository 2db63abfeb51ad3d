// game_window: asks SDL's renderer drivers and hints which graphics API the
// renderer will draw with, sets up the context it needs and makes the window;
// where that OpenGL is drawn in software, makes SDL's software renderer the
// default.
#include "game_window.h"

#include "renderer_choice.h"

#include <SDL_opengl.h>

#include <string>
#include <vector>

static_assert((SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_GRABBED) ==
                  0x1105,
              "full-screen desktop window that is shown and grabs the pointer");

// SDL's software renderer draws into the window's surface, which SDL would by
// default show through a texture of an OpenGL renderer: every present then
// uploads and draws the whole screen once more (on Mesa's software OpenGL,
// most of the program's time at 4K). The video driver's own framebuffer
// shows the same pixels for a copy.
void preferDriverFramebuffer()
{
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

// The renderer flags SDL_CreateRenderer ends up asking its drivers for:
// flags, with vsync set or dropped as SDL_RENDER_VSYNC says when it is set.
static Uint32 flagsAfterVsyncHint(Uint32 flags)
{
    if (SDL_GetHint(SDL_HINT_RENDER_VSYNC) == nullptr) {
        return flags;
    }
    return SDL_GetHintBoolean(SDL_HINT_RENDER_VSYNC, SDL_TRUE) == SDL_TRUE
               ? flags | SDL_RENDERER_PRESENTVSYNC
               : flags & ~static_cast<Uint32>(SDL_RENDERER_PRESENTVSYNC);
}

GraphicsApi windowApiForRenderer(Uint32 rendererFlags)
{
    std::vector<RenderDriverFacts> drivers;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0) {
            drivers.push_back(RenderDriverFacts{info.name, info.flags});
        }
    }
    return windowGraphicsApi(drivers, SDL_GetHint(SDL_HINT_RENDER_DRIVER),
                             SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION),
                             flagsAfterVsyncHint(rendererFlags));
}

// Asks for the context that api's renderer makes and checks its window for
// (desktop OpenGL 2.1, OpenGL ES 2.0 or 1.1), so that it finds the window as
// it needs it and keeps it.
static void askContextFor(GraphicsApi api)
{
    const bool es = api == GraphicsApi::openGLES2 || api == GraphicsApi::openGLES;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, api == GraphicsApi::openGLES ? 1 : 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, api == GraphicsApi::openGLES2 ? 0 : 1);
}

// OpenGL's GL_RENDERER on window, made for OpenGL, from a context made for
// the asking and deleted again (the OpenGL renderer makes its own); empty
// where no context can be made there or it gives no answer.
static std::string glRendererOn(SDL_Window* window)
{
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        return "";
    }
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* answer = getString != nullptr ? getString(GL_RENDERER) : nullptr;
    std::string name = answer != nullptr ? reinterpret_cast<const char*>(answer) : "";
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    return name;
}

// Where nobody named a renderer driver and the OpenGL of window on X11 is
// drawn on the processor (Mesa's llvmpipe, as under Xvfb), SDL's software
// renderer becomes the default: the same frame at about a quarter of the
// processor time, shown through the video driver's framebuffer
// (preferDriverFramebuffer) on the window as it is. At default priority, so
// SDL_RENDER_DRIVER in the environment still decides.
static void preferSoftwareOnSoftwareGL(SDL_Window* window, GraphicsApi api)
{
    if (!rendererChoiceIsOpen(SDL_GetHint(SDL_HINT_RENDER_DRIVER), api,
                              SDL_GetCurrentVideoDriver())) {
        return;
    }
    if (isSoftwareRasterizer(glRendererOn(window).c_str())) {
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    }
}

SDL_Window* openGameWindow(int w, int h, Uint32 rendererFlags)
{
    const Uint32 flags =
        SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_GRABBED;
    const GraphicsApi api = windowApiForRenderer(rendererFlags);
    if (api != GraphicsApi::none) {
        askContextFor(api);
        SDL_Window* made =
            SDL_CreateWindow("Game Of Life", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             flags | SDL_WINDOW_OPENGL);
        if (made != nullptr) {
            preferSoftwareOnSoftwareGL(made, api);
            return made;
        }
    }
    // No OpenGL here (no library, no visual, a video driver without it): the
    // window as it is for any renderer, which SDL may still make again.
    return SDL_CreateWindow("Game Of Life", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                            flags);
}
