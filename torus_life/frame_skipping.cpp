#include "frame_skipping.h"

bool frameWanted(bool shownAny, const FrameContent& shown, const FrameContent& now,
                 bool windowEvent, long long sinceStartMicros)
{
    // A clock read backwards gives a negative time: settling, to be safe.
    if (!shownAny || windowEvent || sinceStartMicros < frameSettleMicros) {
        return true;
    }
    return shown.gameState != now.gameState || shown.mapSize != now.mapSize ||
           shown.mapVersion != now.mapVersion || shown.windowEvents != now.windowEvents;
}
