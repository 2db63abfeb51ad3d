// The frame loop's pause after a frame.
#include "frame_pacing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

} // namespace
