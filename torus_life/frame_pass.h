// frame_pass: what a pass of the frame loop reads besides the screen it
// draws (the performance clock, the queue's window events, the content of
// the frame it would draw) and its wait to the end of the refresh period.
#pragma once

#include "frame_skipping.h"

#include <SDL.h>

// Microseconds since a performance counter reading.
long long microsSince(Uint64 start);

// Waits as long as framePauseMicros says after the pass that began at
// passStart (a performance counter reading), on a display refreshing
// refreshRate times a second: the rest of the period when the pass ended
// well before it (a present that did not wait for the screen, or no frame
// drawn at all).
void paceFrame(Uint64 passStart, int refreshRate);

// Whether an event of this type may leave the window's picture needing to be
// drawn again although nothing it shows has changed: a window event (shown,
// exposed, resized, focus...), a display event, or the renderer's targets or
// device lost. The event thread counts those it takes (windowEventsTaken).
bool needsRedraw(Uint32 eventType);

// Whether the queue holds an event that needsRedraw. Looked at right after
// the pump, before the event thread takes them.
bool windowEventQueued();

// What a frame of the screen state shows; the grid's count is read only in
// the game, where the board is drawn.
FrameContent frameContent(int state);
