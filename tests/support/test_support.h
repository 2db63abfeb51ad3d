// test_support: what the SDL tests and the benchmarks both need to find:
// the repository root (for Res/) and the index of one of SDL's render drivers.
#pragma once

#include <SDL.h>

#include <cstring>
#include <string>

// The repository root, three folders up from this file
// (tests/support/test_support.h).
inline std::string repositoryRoot()
{
    std::string path = __FILE__;
    for (int up = 0; up < 3; ++up) {
        const size_t slash = path.find_last_of('/');
        path = slash == std::string::npos ? "." : path.substr(0, slash);
    }
    return path;
}

// The index SDL_CreateRenderer takes for the render driver called name
// ("opengl", "software"), or -1 when this SDL has no such driver. Needs the
// video subsystem for drivers that depend on the display.
inline int renderDriverIndex(const char* name)
{
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) {
            return i;
        }
    }
    return -1;
}
