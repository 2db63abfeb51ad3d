// The set-up's check for a display and the frame loop's pacing.
#include "screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DisplayCase {
    const char* what;
    const char* chosen;
    const char* requested;
    const char* display;
    const char* wayland;
    const char* message; // null: the set-up goes on
};

TEST(NoDisplay, OnlyADriverSdlFellBackToThatShowsNothingFails)
{
    const char* unset = "No display found: DISPLAY is not set";
    const char* unusable = "No display found: cannot open the display";
    const DisplayCase cases[] = {
        {"X11", "x11", nullptr, ":0", nullptr, nullptr},
        {"Wayland", "wayland", nullptr, nullptr, "wayland-0", nullptr},
        {"a console's KMS/DRM", "KMSDRM", nullptr, nullptr, nullptr, nullptr},
        {"offscreen, nothing set", "offscreen", nullptr, nullptr, nullptr, unset},
        {"offscreen, empty variables", "offscreen", nullptr, "", "", unset},
        {"offscreen, DISPLAY names no server", "offscreen", nullptr, ":99", nullptr, unusable},
        {"offscreen, Wayland socket gone", "offscreen", nullptr, nullptr, "wayland-9", unusable},
        {"dummy, not asked for", "dummy", nullptr, nullptr, nullptr, unset},
        {"dummy, asked for", "dummy", "dummy", nullptr, nullptr, nullptr},
        {"offscreen, asked for in another case", "offscreen", "OffScreen", nullptr, nullptr,
         nullptr},
        {"offscreen, in a list", "offscreen", "x11,offscreen", nullptr, nullptr, nullptr},
        {"offscreen, only x11 asked for", "offscreen", "x11", nullptr, nullptr, unset},
        {"offscreen, a longer name asked for", "offscreen", "offscreens", nullptr, nullptr, unset},
        {"no driver at all", nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        const char* got = noDisplayMessage(c.chosen, c.requested, c.display, c.wayland);
        if (c.message == nullptr) {
            EXPECT_EQ(got, nullptr) << got;
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(std::string(got), c.message);
        }
    }
}

struct PauseCase {
    long long sinceFrameStart; // microseconds
    int refreshRate;
    long long pause;
};

TEST(FramePacing, WaitsOutThePeriodOnlyAfterAPresentThatDidNotWait)
{
    const PauseCase cases[] = {
        // 60 Hz: a period of 16666 us; a present back before three quarters
        // of it (12499 us) did not wait.
        {0, 60, 16666},
        {2000, 60, 14666},
        {12498, 60, 4168},
        {12499, 60, 0},
        {16000, 60, 0},
        {40000, 60, 0},
        // Unknown rates count as 60 Hz.
        {2000, 0, 14666},
        {2000, -1, 14666},
        // 144 Hz: 6944 us.
        {1000, 144, 5944},
        {6000, 144, 0},
        // A clock read backwards waits nothing.
        {-5, 60, 0},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.sinceFrameStart) + " us at " + std::to_string(c.refreshRate) +
                     " Hz");
        EXPECT_EQ(framePauseMicros(c.sinceFrameStart, c.refreshRate), c.pause);
    }
}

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
