// frame_pass: the frame loop's readings through SDL, and its pause.
#include "frame_pass.h"

#include "frame_pacing.h"
#include "map.h"

#include <unistd.h>

long long microsSince(Uint64 start)
{
    const double ticksPerMicro = static_cast<double>(SDL_GetPerformanceFrequency()) / 1e6;
    return static_cast<long long>(static_cast<double>(SDL_GetPerformanceCounter() - start) /
                                  ticksPerMicro);
}

void paceFrame(Uint64 passStart, int refreshRate)
{
    const long long pause = framePauseMicros(microsSince(passStart), refreshRate);
    if (pause > 0) {
        usleep(static_cast<useconds_t>(pause));
    }
}

bool windowEventQueued()
{
    return SDL_HasEvents(SDL_DISPLAYEVENT, SDL_WINDOWEVENT) == SDL_TRUE ||
           SDL_HasEvents(SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET) == SDL_TRUE;
}

FrameContent frameContent(int state)
{
    return FrameContent{state, MAPSIZE.load(), state == 1 ? readMapVersion() : 0ULL};
}
