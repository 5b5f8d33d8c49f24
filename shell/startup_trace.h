// Start-up and shut-down report every step they take, by name, to a hook
// that tests install, and the frame loop the end of each frame it runs
// ("FrameEnd"); without a hook nothing happens.
#pragma once

using StartupStepHook = void (*)(const char* step, void* user);

// Null removes the hook.
void SetStartupStepHook(StartupStepHook hook, void* user);
void TraceStartupStep(const char* step);
