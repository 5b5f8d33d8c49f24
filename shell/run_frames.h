// The run's frame bookkeeping around each frame step, shared by the run
// loop and by loops that draw frames of their own while the run waits on
// them (the system dialog): the manual clock and the due timers before a
// frame, the frame count and the quit request of "--frames N" after it.
#pragma once

#include <cstdint>

// At the start of the run's frames; a limit of 0 asks to quit at once.
void StartRunFrames();
// Before a frame: a headless run on the manual clock lets the frame take
// exactly one frame time; the headless mix follows and due timers run.
void BeginRunFrame();
// After a frame: counts it, raising the quit request when the count reaches
// the limit of "--frames", or, without it, once the scripted input's last
// line lies 120 polls back.
void EndRunFrame();
// Frames ended since the start.
int32_t RunFrameCount();
