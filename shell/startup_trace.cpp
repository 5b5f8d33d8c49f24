/*
 * Holds one hook and its user pointer, and passes each step name straight on.
 */
#include "shell/startup_trace.h"

namespace {

StartupStepHook g_hook = nullptr;
void* g_user = nullptr;

}  // namespace

void SetStartupStepHook(StartupStepHook hook, void* user) {
  g_hook = hook;
  g_user = user;
}

void TraceStartupStep(const char* step) {
  if (g_hook != nullptr) g_hook(step, g_user);
}
