// The mixer every audio backend shares: it holds a device's buffers and sums
// them into the 44,100 Hz 16-bit stereo mix. Backends differ only in who asks
// for the next frames (an output callback, or a test through HeadlessAdvance).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio.h"

namespace platform::audio {

struct Buffer {
  Device* device = nullptr;
  bool primary = false;
  WaveFormat format;
  uint32_t flags = 0;
  std::vector<uint8_t> bytes;
  uint32_t frames = 0;  // whole frames in the bytes
  // Play cursor: a frame and the fraction of the way to the next one, in
  // units of 1 / kMixRate, so that the cursor never drifts.
  uint32_t frame = 0;
  uint32_t phase = 0;
  bool playing = false;
  bool looping = false;
  bool lost = false;
  int32_t volume = 0;
  int32_t pan = 0;
  float left_gain = 1.0f;
  float right_gain = 1.0f;
};

class Mixer {
public:
  ~Mixer();

  // Every operation of audio.h on this device's buffers runs under this lock,
  // as does the mix.
  std::mutex& Lock() { return lock_; }

  Buffer* Add(Buffer* buffer);
  void Remove(Buffer* buffer);
  const std::vector<Buffer*>& Buffers() const { return buffers_; }

  // Writes the next frames (left, right interleaved) and moves every playing
  // buffer's cursor by as much of its own audio. Takes the lock.
  void Mix(int16_t* out, uint32_t frames);
  // Moves every playing buffer's cursor exactly as Mix would, without
  // summing: for a mix that nobody hears or reads. Takes the lock.
  void Advance(uint32_t frames);

private:
  void MixBuffer(Buffer& buffer, float* sum, uint32_t frames);

  std::mutex lock_;
  std::vector<Buffer*> buffers_;
  std::vector<float> sum_;
};

// What plays a device's mix: an output whose callback runs Mixer::Mix.
class Output {
public:
  virtual ~Output() = default;
  // Runs or pauses the output; never called under the mixer's lock, which
  // the callback takes while the output holds its own.
  virtual void Run(bool on) = 0;
};

// SDL2's default output device at the mix format, paused; null when it
// cannot be opened.
std::unique_ptr<Output> OpenSdl2Output(Mixer* mixer);

struct Device {
  Mixer mixer;
  bool headless = false;
  // Declared after the mixer so that it stops before the mixer goes.
  std::unique_ptr<Output> output;
};

// The gain of a volume or pan attenuation in hundredths of a decibel:
// 10^(v / 2000), exactly 0 at -10000 and below.
float GainOf(int32_t hundredths_db);

// Whether the program's window is active (buffers without global focus are
// silent while it is not).
bool AppActive();

// The open device of any backend, else null (for services that play a voice
// of their own, such as movies).
Device* CurrentDevice();
// The open device when it is the headless one, else null.
Device* OpenHeadlessDevice();
// The headless answer of CanSuggestAdpcm.
bool HeadlessAdpcm();
// Whether a headless capture or capture file takes the mix.
bool HeadlessHeard();
// The headless device opened or is closing: the clock HeadlessFollowClock
// counts from, and the capture file named by KESTROVA_AUDIO_CAPTURE.
void HeadlessDeviceOpened();
void HeadlessDeviceClosed();

}  // namespace platform::audio
