// The headless backend: the mix advances only when a test or a replay run
// says so, which makes every cursor and sample reproducible.
#include <atomic>
#include <mutex>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"

namespace platform::audio {
namespace {

std::mutex g_capture_lock;
bool g_capturing = false;
std::vector<int16_t> g_capture;
std::atomic<bool> g_adpcm{true};

}  // namespace

bool HeadlessAdpcm() { return g_adpcm.load(std::memory_order_relaxed); }
void HeadlessSetAdpcm(bool available) { g_adpcm.store(available, std::memory_order_relaxed); }

void HeadlessAdvance(uint32_t frames) {
  Device* device = OpenHeadlessDevice();
  if (!device) return;
  constexpr uint32_t kPiece = 4096;
  int16_t mix[kPiece * 2];
  while (frames > 0) {
    const uint32_t n = frames < kPiece ? frames : kPiece;
    device->mixer.Mix(mix, n);
    {
      std::lock_guard<std::mutex> guard(g_capture_lock);
      if (g_capturing) g_capture.insert(g_capture.end(), mix, mix + n * 2);
    }
    frames -= n;
  }
}

void HeadlessCapture(bool on) {
  std::lock_guard<std::mutex> guard(g_capture_lock);
  g_capturing = on;
}

std::vector<int16_t> HeadlessTakeCapture() {
  std::lock_guard<std::mutex> guard(g_capture_lock);
  std::vector<int16_t> out;
  out.swap(g_capture);
  return out;
}

void HeadlessLoseBuffers() {
  Device* device = OpenHeadlessDevice();
  if (!device) return;
  std::lock_guard<std::mutex> guard(device->mixer.Lock());
  for (Buffer* b : device->mixer.Buffers()) {
    b->lost = true;
    b->playing = false;
  }
}

}  // namespace platform::audio
