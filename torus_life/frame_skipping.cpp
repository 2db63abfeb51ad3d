#include "frame_skipping.h"

bool frameWanted(bool shownAny, const FrameContent& shown, const FrameContent& now,
                 bool windowEvent, long long sinceShownMicros, long long sinceStartMicros)
{
    if (!shownAny || windowEvent || sinceStartMicros < frameSettleMicros) {
        return true;
    }
    const bool sameContent = shown.gameState == now.gameState && shown.mapSize == now.mapSize &&
                             shown.mapVersion == now.mapVersion;
    return !sameContent || sinceShownMicros < 0 || sinceShownMicros >= frameBackstopMicros;
}
