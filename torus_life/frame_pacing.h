// frame_pacing: how long the frame loop waits after a frame, so that it
// draws one frame per refresh where the present does not wait for the screen.
#pragma once

// How long the frame loop waits after presenting a frame that began
// sinceFrameStart microseconds ago, on a display refreshing refreshRate times
// a second (0 or less when unknown: 60). A present that waits for the screen
// comes back about a period after the last one and is not held up; one that
// comes back well before (no vertical sync: Xvfb, software rendering) is,
// until the period is over, so the loop draws one frame per refresh.
long long framePauseMicros(long long sinceFrameStart, int refreshRate);
