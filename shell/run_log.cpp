#include "shell/run_log.h"

#include <cstdarg>
#include <cstdio>

namespace {

bool g_on = false;
int32_t g_frame = 0;

}  // namespace

void SetRunLog(bool on) { g_on = on; }
bool RunLogOn() { return g_on; }
void SetRunLogFrame(int32_t frame) { g_frame = frame; }

void RunLog(const char* format, ...) {
  if (!g_on) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  std::fprintf(stderr, "quilmarion: frame %d: %s\n", static_cast<int>(g_frame), text);
}
