// frame_pass: the frame loop's readings through SDL, and its pause.
#include "frame_pass.h"

#include "frame_pacing.h"
#include "gest_event.h"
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

// The two ranges of event types that needsRedraw takes: display and window
// events (nothing lies between them), and the renderer's losses.
static const Uint32 redrawRanges[2][2] = {{SDL_DISPLAYEVENT, SDL_WINDOWEVENT},
                                          {SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET}};

bool needsRedraw(Uint32 eventType)
{
    for (const auto& range : redrawRanges) {
        if (eventType >= range[0] && eventType <= range[1]) {
            return true;
        }
    }
    return false;
}

bool windowEventQueued()
{
    for (const auto& range : redrawRanges) {
        if (SDL_HasEvents(range[0], range[1]) == SDL_TRUE) {
            return true;
        }
    }
    return false;
}

FrameContent frameContent(int state)
{
    return FrameContent{state, MAPSIZE.load(), state == 1 ? readMapVersion() : 0ULL,
                        windowEventsTaken.load(std::memory_order_acquire)};
}
