// Start-up and shut-down report every step they take, by name, to a hook
// that tests install; without one nothing happens.
#pragma once

using StartupStepHook = void (*)(const char* step, void* user);

// Null removes the hook.
void SetStartupStepHook(StartupStepHook hook, void* user);
void TraceStartupStep(const char* step);
