/*
 * Prints prefixed lines on the error output and collects frame times, both only while the log is
 * on. CountRunLogFrame files each time under the scene set last; LogFrameRates reduces the two
 * lists to rates and empties them.
 */
#include "shell/run_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

bool g_on = false;
int32_t g_frame = 0;
RunLogScene g_scene = RunLogScene::Other;
std::vector<uint32_t> g_frame_micro[2];  // of the title and the game scene

// "48.2 frames/s (28 frames)", or "- (0 frames)".
void FormatRate(std::vector<uint32_t>& micro, char* out, size_t size) {
  if (micro.empty()) {
    std::snprintf(out, size, "- (0 frames)");
    return;
  }
  // An even count takes the upper middle value: 16000, 17000, 20000 and 21000 give 20000, so 50.0
  // frames/s. This reorders the list, which the caller clears afterwards.
  auto middle = micro.begin() + static_cast<std::ptrdiff_t>(micro.size() / 2);
  std::nth_element(micro.begin(), middle, micro.end());
  const double rate = 1e6 / std::max<uint32_t>(*middle, 1);
  std::snprintf(out, size, "%.1f frames/s (%zu frames)", rate, micro.size());
}

}  // namespace

void SetRunLog(bool on) { g_on = on; }
bool RunLogOn() { return g_on; }
void SetRunLogFrame(int32_t frame) { g_frame = frame; }

void RunLog(const char* format, ...) {
  if (!g_on) return;
  // Text beyond 511 characters is cut.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  std::fprintf(stderr, "quilmarion: frame %d: %s\n", static_cast<int>(g_frame), text);
}

void SetRunLogScene(RunLogScene scene) { g_scene = scene; }

void CountRunLogFrame(uint64_t micro) {
  if (!g_on || g_scene == RunLogScene::Other) return;
  // Clamped, because a plain cast would wrap a very long frame to a short one.
  g_frame_micro[g_scene == RunLogScene::Title ? 0 : 1].push_back(
      static_cast<uint32_t>(std::min<uint64_t>(micro, UINT32_MAX)));
}

void LogFrameRates() {
  char title[64], game[64];
  FormatRate(g_frame_micro[0], title, sizeof title);
  FormatRate(g_frame_micro[1], game, sizeof game);
  RunLog("frame rates: title %s, game %s", title, game);
  for (std::vector<uint32_t>& micro : g_frame_micro) micro.clear();
}
