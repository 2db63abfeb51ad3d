// Which passes of the frame loop draw a frame.
#include "frame_skipping.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds frameWanted the last picture's content, the present content, a window event flag and the
// time since start-up, and checks whether a frame is drawn. A frame is wanted when none has been
// shown, while the start-up time settles, after a window event, or when the two contents differ in
// some field. Otherwise the pass is skipped, however long the screen has been idle.
struct FrameCase {
    const char* what;
    bool shownAny;
    FrameContent shown;
    FrameContent now;
    bool windowEvent;
    long long sinceStart; // microseconds
    bool wanted;
};

TEST(FrameSkipping, DrawsOnlyWhatMayDifferFromTheLastPicture)
{
    // Judging by the rows below, the fields are the screen (0 menu, 1 game), the side, a count of
    // grid changes and a count of window events taken.
    const FrameContent menu{0, 20, 0, 3};
    const FrameContent game{1, 20, 7, 3};
    const long long settled = 5000000; // long after start-up
    // An hour in microseconds does not fit in 32 bits, so these rows would also show a time cut
    // short on its way into frameWanted.
    const long long hourLater = 3600000000LL;
    // The settling time excludes its end: frameSettleMicros - 1 still draws and frameSettleMicros
    // does not. Counts are compared for difference, not for order, so a wrap from ~0 to 0 still
    // draws. A negative time draws too, as it falls before the end of settling.
    const FrameCase cases[] = {
        {"the first frame", false, {}, menu, false, 0, true},
        {"the first frame, late", false, {}, menu, false, settled, true},
        {"settling after start-up", true, menu, menu, false, 0, true},
        {"the last pass of the settling", true, menu, menu, false, frameSettleMicros - 1, true},
        {"an idle menu", true, menu, menu, false, frameSettleMicros, false},
        {"an idle menu an hour on", true, menu, menu, false, hourLater, false},
        {"an idle game", true, game, game, false, settled, false},
        {"an idle game an hour on", true, game, game, false, hourLater, false},
        {"Up on the menu", true, menu, {0, 21, 0, 3}, false, settled, true},
        {"Down on the menu", true, menu, {0, 19, 0, 3}, false, settled, true},
        {"the first game frame", true, menu, {1, 20, 1, 3}, false, settled, true},
        {"the first game frame, same count",
         true,
         {0, 20, 1, 3},
         {1, 20, 1, 3},
         false,
         settled,
         true},
        {"a click or a step", true, game, {1, 20, 8, 3}, false, settled, true},
        {"the count wrapped round", true, {1, 20, ~0ULL, 3}, {1, 20, 0, 3}, false, settled, true},
        {"a window event on the menu", true, menu, menu, true, settled, true},
        {"a window event in the game", true, game, game, true, settled, true},
        {"a window event taken unseen, menu", true, menu, {0, 20, 0, 4}, false, settled, true},
        {"a window event taken unseen, game", true, game, {1, 20, 7, 4}, false, hourLater, true},
        {"the window events' count wrapped round",
         true,
         {1, 20, 7, ~0U},
         {1, 20, 7, 0},
         false,
         settled,
         true},
        {"a clock read backwards", true, game, game, false, -1, true},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(frameWanted(c.shownAny, c.shown, c.now, c.windowEvent, c.sinceStart), c.wanted);
    }
}

} // namespace
