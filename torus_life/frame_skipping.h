// frame_skipping: which passes of the frame loop draw a frame, so that an
// idle screen costs a pump per refresh period, not a frame.
#pragma once

// What a frame of the frame loop shows, as far as it can be told without
// drawing it: the screen (game_state), the cells per side and the count of
// the grid's changes (mapVersion; 0 while there is no grid). Two frames with
// the same content draw the same picture.
struct FrameContent {
    int gameState;
    int mapSize;
    unsigned long long mapVersion;
};

// The settle time and the backstop of frameWanted.
constexpr long long frameSettleMicros = 500000;
constexpr long long frameBackstopMicros = 300000;

// Whether a pass of the frame loop draws and presents a frame; asked on every
// pass that gets past MainLoop's clock gate (the millisecond clock moved on).
// It does when
// - nothing has been presented yet (shownAny false);
// - the program started less than frameSettleMicros ago (sinceStartMicros),
//   while the window settles;
// - the content differs from that of the last presented frame (shown);
// - a window event is queued (the window was shown, exposed, resized,
//   focused...);
// - the last frame was presented frameBackstopMicros ago or more
//   (sinceShownMicros): the backstop, which heals anything that spoilt the
//   picture unseen, such as a window event the event thread took before the
//   frame loop saw it;
// - or the clock reads backwards (sinceShownMicros negative), so the
//   picture's age is unknown.
// Otherwise the last picture is still the right one, and drawing it again
// would only cost time.
bool frameWanted(bool shownAny, const FrameContent& shown, const FrameContent& now,
                 bool windowEvent, long long sinceShownMicros, long long sinceStartMicros);
