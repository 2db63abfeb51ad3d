// frame_skipping: which passes of the frame loop draw a frame, so that an
// idle screen costs a pump per refresh period, not a frame.
#pragma once

// What a frame of the frame loop shows, as far as it can be told without
// drawing it: the screen (game_state), the cells per side, the count of the
// grid's changes (mapVersion; 0 while there is no grid) and the count of the
// window events the event thread has taken (windowEventsTaken: each may have
// spoilt the picture unseen, an expose say). Two frames with the same content
// draw the same picture, and the window still shows it.
struct FrameContent {
    int gameState;
    int mapSize;
    unsigned long long mapVersion;
    unsigned windowEvents;
};

// The settle time of frameWanted.
constexpr long long frameSettleMicros = 500000;

// Whether a pass of the frame loop draws and presents a frame; asked on every
// pass that gets past MainLoop's clock gate (the millisecond clock moved on).
// It does when
// - nothing has been presented yet (shownAny false);
// - the program started less than frameSettleMicros ago (sinceStartMicros),
//   while the window settles;
// - the content differs from that of the last presented frame (shown);
// - or a window event is queued (the window was shown, exposed, resized,
//   focused...).
// Otherwise the last picture is still the right one, and drawing it again
// would only cost time: an idle screen draws nothing at all. A window event
// the event thread takes before the frame loop sees it queued still counts
// in the content.
bool frameWanted(bool shownAny, const FrameContent& shown, const FrameContent& now,
                 bool windowEvent, long long sinceStartMicros);
