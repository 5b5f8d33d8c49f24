// The headless backend: the mix advances only when a test or a replay run
// says so, which makes every cursor and sample reproducible.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/os.h"

namespace platform::audio {
namespace {

std::mutex g_capture_lock;
bool g_capturing = false;
std::vector<int16_t> g_capture;
std::atomic<bool> g_adpcm{true};

// The mix written to a WAV file while a headless device is open. Its header
// is completed when the device closes.
constexpr uint32_t kWavHeaderBytes = 44;
constexpr uint32_t kFrameBytes = kMixChannels * kMixBits / 8;
// The RIFF size word must hold 36 + the data size.
constexpr uint64_t kMaxWavData = (0xFFFFFFFFull - 36) / kFrameBytes * kFrameBytes;

struct CaptureFile {
  std::FILE* file = nullptr;
  uint64_t data_bytes = 0;
};
CaptureFile g_file;  // under g_capture_lock

// Frames mixed by HeadlessFollowClock since the device opened, and the clock
// then.
uint64_t g_follow_start = 0;
uint64_t g_follow_frames = 0;

void PutLe(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteWavHeader(std::FILE* file, uint64_t data_bytes) {
  uint8_t h[kWavHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  PutLe(h + 4, static_cast<uint32_t>(36 + data_bytes), 4);
  PutLe(h + 16, 16, 4);
  PutLe(h + 20, kFormatPcm, 2);
  PutLe(h + 22, kMixChannels, 2);
  PutLe(h + 24, kMixRate, 4);
  PutLe(h + 28, kMixRate * kFrameBytes, 4);
  PutLe(h + 32, kFrameBytes, 2);
  PutLe(h + 34, kMixBits, 2);
  h[36] = 'd';
  h[37] = 'a';
  h[38] = 't';
  h[39] = 'a';
  PutLe(h + 40, static_cast<uint32_t>(data_bytes), 4);
  std::fseek(file, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, file);
}

void AppendToFile(const int16_t* mix, uint32_t frames) {
  if (!g_file.file) return;
  uint8_t bytes[4096 * kFrameBytes];
  const uint64_t room = (kMaxWavData - g_file.data_bytes) / kFrameBytes;
  const uint32_t n = static_cast<uint32_t>(frames < room ? frames : room);
  for (uint32_t i = 0; i < n * kMixChannels; ++i) PutLe(bytes + 2 * i, static_cast<uint16_t>(mix[i]), 2);
  g_file.data_bytes += std::fwrite(bytes, 1, n * kFrameBytes, g_file.file);
}

uint64_t ClockFrames() {
  uint64_t count = 0;
  uint64_t frequency = 0;
  if (!QueryPerfCounter(&count) || !QueryPerfFrequency(&frequency) || frequency == 0) return 0;
  return count / frequency * kMixRate + count % frequency * kMixRate / frequency;
}

}  // namespace

void HeadlessDeviceOpened() {
  g_follow_start = ClockFrames();
  g_follow_frames = 0;
  const char* path = std::getenv("KESTROVA_AUDIO_CAPTURE");
  std::lock_guard<std::mutex> guard(g_capture_lock);
  if (g_file.file || !path || !*path) return;
  g_file.file = std::fopen(path, "wb");
  g_file.data_bytes = 0;
  if (g_file.file) WriteWavHeader(g_file.file, 0);
}

void HeadlessDeviceClosed() {
  std::lock_guard<std::mutex> guard(g_capture_lock);
  if (!g_file.file) return;
  WriteWavHeader(g_file.file, g_file.data_bytes);
  std::fclose(g_file.file);
  g_file = CaptureFile{};
}

void HeadlessFollowClock() {
  if (!OpenHeadlessDevice()) return;
  const uint64_t due = ClockFrames() - g_follow_start;
  if (due <= g_follow_frames) return;
  // A long pause (a debugger, a slow start) is not made up beyond a second.
  const uint64_t frames = due - g_follow_frames;
  HeadlessAdvance(static_cast<uint32_t>(frames < kMixRate ? frames : kMixRate));
  g_follow_frames = due;
}

bool HeadlessAdpcm() { return g_adpcm.load(std::memory_order_relaxed); }
void HeadlessSetAdpcm(bool available) { g_adpcm.store(available, std::memory_order_relaxed); }

bool HeadlessHeard() {
  std::lock_guard<std::mutex> guard(g_capture_lock);
  return g_capturing || g_file.file != nullptr;
}

void HeadlessAdvance(uint32_t frames) {
  Device* device = OpenHeadlessDevice();
  if (!device) return;
  // With no capture and no capture file the mix goes nowhere: only the
  // cursors move.
  if (!HeadlessHeard()) {
    device->mixer.Advance(frames);
    return;
  }
  constexpr uint32_t kPiece = 4096;
  int16_t mix[kPiece * 2];
  while (frames > 0) {
    const uint32_t n = frames < kPiece ? frames : kPiece;
    device->mixer.Mix(mix, n);
    {
      std::lock_guard<std::mutex> guard(g_capture_lock);
      if (g_capturing) g_capture.insert(g_capture.end(), mix, mix + n * 2);
      AppendToFile(mix, n);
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
