/*
 * Keeps the one open device of the process and carries out the calls made on its buffers.
 * OpenDevice picks the backend and publishes the device in g_device; new buffers go to the
 * device's mixer, which owns them from then on and deletes them on release or when it is
 * destroyed. g_device_lock guards the device pointer, while buffer calls hold the mixer's own lock
 * as they touch playback state. Mixing takes that lock too, so a change lands between two mixes.
 * Buffer pointers are dead once their device is closed.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/backend.h"

namespace platform::audio {
namespace {

std::mutex g_device_lock;
Device* g_device = nullptr;
std::atomic<bool> g_app_active{true};

// Buffer operations take the lock of the buffer's device.
class BufferLock {
public:
  // Reads through the buffer, so callers check for null first. The mutex is not recursive: code
  // holding this must not call another function that takes it.
  explicit BufferLock(Buffer* b) : guard_(b->device->mixer.Lock()) {}

private:
  std::lock_guard<std::mutex> guard_;
};

bool IsMixFormat(const WaveFormat& f) {
  return f.format_tag == kFormatPcm && f.channels == kMixChannels && f.samples_per_sec == kMixRate &&
         f.bits_per_sample == kMixBits && f.block_align == kMixChannels * kMixBits / 8 &&
         f.avg_bytes_per_sec == kMixRate * f.block_align;
}

// The primary buffer playing keeps the device's output running.
void RunOutput(Buffer* b, bool on) {
  if (b->primary && b->device->output) b->device->output->Run(on);
}

// A pan takes its attenuation off the other side only.
void UpdateGains(Buffer& b) {
  const float volume = GainOf(b.volume);
  // GainOf expects zero or less, hence the sign change for a right pan. Volume -2000 is a gain of
  // 0.1; with pan 2000 the left side drops to 0.01 and the right stays at 0.1.
  b.left_gain = volume * (b.pan > 0 ? GainOf(-b.pan) : 1.0f);
  b.right_gain = volume * (b.pan < 0 ? GainOf(b.pan) : 1.0f);
}

}  // namespace

bool AppActive() { return g_app_active.load(std::memory_order_relaxed); }
void SetAppActive(bool active) { g_app_active.store(active, std::memory_order_relaxed); }

bool IsBufferFormat(const WaveFormat& f) {
  // The mixer steps through the bytes by channels x bits / 8, so the block align has to agree or
  // cursor and byte positions would drift apart; 16-bit stereo needs 4.
  return f.format_tag == kFormatPcm && (f.channels == 1 || f.channels == 2) &&
         (f.bits_per_sample == 8 || f.bits_per_sample == 16) && f.samples_per_sec >= kMinRate &&
         f.samples_per_sec <= kMaxRate && f.block_align == f.channels * f.bits_per_sample / 8;
}

Device* OpenDevice() {
  const char* backend = BackendName("audio");
  const bool headless = std::strcmp(backend, "headless") == 0;
  // "none" and any other name open no device: the game runs without sound.
  if (!headless && !IsSdl2Backend(backend)) return nullptr;
  std::lock_guard<std::mutex> guard(g_device_lock);
  if (g_device) return nullptr;
  auto device = std::make_unique<Device>();
  device->headless = headless;
  if (!headless) {
    // The output is given the mixer's address, which stays put because the device is already on
    // the heap. If opening fails, the unique_ptr frees the device and g_device stays null.
    device->output = OpenSdl2Output(&device->mixer);
    if (!device->output) return nullptr;
  }
  g_device = device.release();
  // Runs with g_device_lock held, so it must not call CurrentDevice or OpenHeadlessDevice, which
  // lock the same mutex.
  if (headless) HeadlessDeviceOpened();
  return g_device;
}

void CloseDevice(Device* device) {
  if (!device) return;
  // Completes and closes a capture file before the device goes away.
  if (device->headless) HeadlessDeviceClosed();
  std::lock_guard<std::mutex> guard(g_device_lock);
  if (g_device == device) g_device = nullptr;
  delete device;
}

bool CanSuggestAdpcm() {
  std::lock_guard<std::mutex> guard(g_device_lock);
  // Only an open headless device consults the switch; otherwise the answer is yes.
  return !g_device || !g_device->headless || HeadlessAdpcm();
}

bool IsHeard(Device* device) {
  if (!device) return false;
  return device->headless ? HeadlessHeard() : device->output != nullptr;
}

Device* CurrentDevice() {
  // The lock covers the lookup alone; the returned pointer lasts until CloseDevice.
  std::lock_guard<std::mutex> guard(g_device_lock);
  return g_device;
}

Device* OpenHeadlessDevice() {
  std::lock_guard<std::mutex> guard(g_device_lock);
  return g_device && g_device->headless ? g_device : nullptr;
}

Buffer* CreatePrimaryBuffer(Device* device) {
  if (!device) return nullptr;
  auto* b = new Buffer;
  b->device = device;
  b->primary = true;
  b->format = WaveFormat{kFormatPcm, kMixChannels, kMixRate, kMixRate * 4, 4, kMixBits};
  std::lock_guard<std::mutex> guard(device->mixer.Lock());
  return device->mixer.Add(b);
}

bool SetFormat(Buffer* b, const WaveFormat& format) {
  if (!b || !b->primary || !IsMixFormat(format)) return false;
  BufferLock lock(b);
  b->format = format;
  return true;
}

bool GetFormat(Buffer* b, WaveFormat* format) {
  if (!b) return false;
  BufferLock lock(b);
  *format = b->format;
  return true;
}

Buffer* CreateBuffer(Device* device, const WaveFormat& format, uint32_t bytes, uint32_t flags) {
  if (!device || !IsBufferFormat(format) || bytes == 0 || bytes > kMaxBufferBytes) return nullptr;
  auto* b = new Buffer;
  b->device = device;
  b->format = format;
  b->flags = flags;
  b->bytes.assign(bytes, 0);
  // Rounds down to whole frames: 10 bytes at a block align of 4 make 2 frames, and the last 2
  // bytes are not played. A size below one frame is refused, and the buffer is deleted here
  // because the mixer does not own it yet.
  b->frames = bytes / format.block_align;
  if (b->frames == 0) {
    delete b;
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(device->mixer.Lock());
  return device->mixer.Add(b);
}

void ReleaseBuffer(Buffer* b) {
  if (!b) return;
  // Taken before Remove deletes the buffer; the guard refers to the mixer and can still unlock
  // afterwards.
  Mixer& mixer = b->device->mixer;
  std::lock_guard<std::mutex> guard(mixer.Lock());
  mixer.Remove(b);
}

bool Lock(Buffer* b, uint32_t offset, uint32_t bytes, Region* first, Region* second) {
  *first = Region{};
  *second = Region{};
  if (!b || b->primary) return false;
  BufferLock lock(b);
  const uint32_t size = static_cast<uint32_t>(b->bytes.size());
  if (b->lost || bytes == 0 || offset >= size || bytes > size) return false;
  // In a buffer of 100 bytes, 50 bytes from offset 80 become 20 at offset 80 and 30 at the start.
  const uint32_t head = std::min(bytes, size - offset);
  *first = Region{b->bytes.data() + offset, head};
  if (head < bytes) *second = Region{b->bytes.data(), bytes - head};
  return true;
}

// The bytes were written in place: the mixer reads them from the next mix.
void Unlock(Buffer*, const Region&, const Region&) {}

bool Play(Buffer* b, bool loop) {
  if (!b) return false;
  {
    BufferLock lock(b);
    if (b->lost) return false;
    b->playing = true;
    b->looping = loop;
  }
  // The buffer lock has been released by now, so the output is not switched while the mixer is
  // held.
  RunOutput(b, true);
  return true;
}

bool Stop(Buffer* b) {
  if (!b) return false;
  {
    BufferLock lock(b);
    // The cursor stays where it is, so a later Play goes on from there.
    b->playing = false;
  }
  RunOutput(b, false);
  return true;
}

bool SetPlayPosition(Buffer* b, uint32_t byte) {
  if (!b || b->primary) return false;
  BufferLock lock(b);
  if (byte >= b->bytes.size()) return false;
  // Rounds down to a frame and stops at the last whole one: byte 9 of 10 at a block align of 4
  // gives frame 1, not 2. Clearing the phase drops the fraction left between two frames.
  b->frame = std::min(byte / b->format.block_align, b->frames - 1);
  b->phase = 0;
  return true;
}

bool GetPlayPosition(Buffer* b, uint32_t* byte) {
  if (!b || b->primary) return false;
  BufferLock lock(b);
  *byte = b->frame * b->format.block_align;
  return true;
}

bool SetVolume(Buffer* b, int32_t volume) {
  if (!b || !(b->flags & kCtrlVolume) || volume < kVolumeMin || volume > kVolumeMax) return false;
  BufferLock lock(b);
  b->volume = volume;
  // The mixer reads only the finished gains, so they are recomputed under the same lock as the
  // volume.
  UpdateGains(*b);
  return true;
}

bool GetVolume(Buffer* b, int32_t* volume) {
  if (!b || !(b->flags & kCtrlVolume)) return false;
  BufferLock lock(b);
  *volume = b->volume;
  return true;
}

bool SetPan(Buffer* b, int32_t pan) {
  if (!b || !(b->flags & kCtrlPan) || pan < kPanLeft || pan > kPanRight) return false;
  BufferLock lock(b);
  b->pan = pan;
  UpdateGains(*b);
  return true;
}

bool GetPan(Buffer* b, int32_t* pan) {
  if (!b || !(b->flags & kCtrlPan)) return false;
  BufferLock lock(b);
  *pan = b->pan;
  return true;
}

uint32_t GetStatus(Buffer* b) {
  if (!b) return 0;
  BufferLock lock(b);
  uint32_t status = 0;
  // Looping is reported only during play. A one-shot that reached its end shows neither bit, as
  // the mixer clears playing itself.
  if (b->playing) status |= kStatusPlaying | (b->looping ? kStatusLooping : 0);
  if (b->lost) status |= kStatusLost;
  return status;
}

bool Restore(Buffer* b) {
  if (!b) return false;
  BufferLock lock(b);
  // Playing is left as it is: a buffer stopped by the loss needs a new Play.
  b->lost = false;
  return true;
}

}  // namespace platform::audio
