// The set-up's check for a display.
#include "display_check.h"

#include "video_drivers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs noDisplayMessage over rows of what SDL chose, what was asked for and the two display
// variables, then over the driver table shared with the other test. A row whose message is null
// expects a null result; otherwise the text must match exactly. Both tests pass everything in as
// arguments, so neither the real environment nor a real display matters here.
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
    // This text is expected when neither variable names a display, and an empty string counts as
    // unset.
    const char* unset = "No display found: DISPLAY is not set";
    // This one is expected when a variable does name a display, such as ":99" or "wayland-9", and
    // SDL still ended on a driver that shows nothing.
    const char* unusable = "No display found: cannot open the display";
    // The request is matched by whole names, ignoring case, within a comma-separated list:
    // "OffScreen" and "x11,offscreen" both ask for offscreen, while "offscreens" does not.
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
            // The text is streamed only when the check fails, and then got is not null.
            EXPECT_EQ(got, nullptr) << got;
        } else {
            // Ends the test on null, since building a std::string from a null pointer is
            // undefined.
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(std::string(got), c.message);
        }
    }
}

// Each driver of the table both programs share: one that shows nothing is a failure when SDL
// took it unasked, and never when SDL_VIDEODRIVER names it.
TEST(NoDisplay, EveryDriverThatShowsNothingFailsUnlessAskedFor)
{
    for (const VideoDriverCase& d : videoDriverCases) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(noDisplayMessage(d.name, nullptr, nullptr, nullptr) != nullptr, d.showsNothing);
        EXPECT_EQ(noDisplayMessage(d.name, d.name, nullptr, nullptr), nullptr);
    }
}

} // namespace
