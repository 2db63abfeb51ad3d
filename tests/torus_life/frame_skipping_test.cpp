// Which passes of the frame loop draw a frame.
#include "frame_skipping.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FrameCase {
    const char* what;
    bool shownAny;
    FrameContent shown;
    FrameContent now;
    bool windowEvent;
    long long sinceShown; // microseconds
    long long sinceStart;
    bool wanted;
};

TEST(FrameSkipping, DrawsOnlyWhatMayDifferFromTheLastPicture)
{
    const FrameContent menu{0, 20, 0};
    const FrameContent game{1, 20, 7};
    const long long settled = 5000000; // long after start-up
    const long long justShown = 16666; // one period at 60 Hz
    const long long nearBackstop = frameBackstopMicros - 1;
    const FrameCase cases[] = {
        {"the first frame", false, {}, menu, false, 0, 0, true},
        {"the first frame, late", false, {}, menu, false, 0, settled, true},
        {"settling after start-up", true, menu, menu, false, justShown, 0, true},
        {"the last pass of the settling", true, menu, menu, false, justShown, frameSettleMicros - 1,
         true},
        {"an idle menu", true, menu, menu, false, justShown, frameSettleMicros, false},
        {"an idle menu, just before the backstop", true, menu, menu, false, nearBackstop, settled,
         false},
        {"an idle menu at the backstop", true, menu, menu, false, frameBackstopMicros, settled,
         true},
        {"an idle game", true, game, game, false, justShown, settled, false},
        {"an idle game long after the backstop", true, game, game, false, 10000000, settled, true},
        {"Up on the menu", true, menu, {0, 21, 0}, false, justShown, settled, true},
        {"Down on the menu", true, menu, {0, 19, 0}, false, justShown, settled, true},
        {"the first game frame", true, menu, {1, 20, 1}, false, justShown, settled, true},
        {"the first game frame, same count",
         true,
         {0, 20, 1},
         {1, 20, 1},
         false,
         justShown,
         settled,
         true},
        {"a click or a step", true, game, {1, 20, 8}, false, justShown, settled, true},
        {"the count wrapped round",
         true,
         {1, 20, ~0ULL},
         {1, 20, 0},
         false,
         justShown,
         settled,
         true},
        {"a window event on the menu", true, menu, menu, true, justShown, settled, true},
        {"a window event in the game", true, game, game, true, 0, settled, true},
        {"a clock read backwards", true, game, game, false, -1, settled, true},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            frameWanted(c.shownAny, c.shown, c.now, c.windowEvent, c.sinceShown, c.sinceStart),
            c.wanted);
    }
}

} // namespace
