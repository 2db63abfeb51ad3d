#include "frame_pacing.h"

long long framePauseMicros(long long sinceFrameStart, int refreshRate)
{
    const long long period = 1000000LL / (refreshRate > 0 ? refreshRate : 60);
    // Less than three quarters of a period: the present did not wait.
    if (sinceFrameStart < 0 || sinceFrameStart >= period * 3 / 4) {
        return 0;
    }
    return period - sinceFrameStart;
}
