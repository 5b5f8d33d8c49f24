// Sound output: one device whose mix runs at 44,100 Hz, 16-bit stereo, and
// secondary buffers that the engine fills and plays into it. A buffer is a
// circular block of PCM bytes with a play cursor, a volume in hundredths of a
// decibel and a pan; the shared mixer (mixer.h) resamples and sums them.
//
// Backends, chosen by BackendName("audio") when the device opens:
// "headless" mixes only when told (HeadlessAdvance) and can capture the mix;
// "sdl2", the desktop default, plays the mix on SDL2's default output from
// its callback while the primary buffer plays, and opens no device when
// that output cannot be opened; "none" opens no device, so the game runs
// without sound.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::audio {

struct Device;
struct Buffer;

// The mix format of every device.
constexpr uint32_t kMixRate = 44100;
constexpr uint32_t kMixChannels = 2;
constexpr uint32_t kMixBits = 16;

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatMsAdpcm = 2;

// A wave format as WAV files store it.
struct WaveFormat {
  uint16_t format_tag = 0;
  uint16_t channels = 0;
  uint32_t samples_per_sec = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
};

// What a secondary buffer accepts: PCM, 1 or 2 channels, 8 or 16 bits,
// 100 to 100,000 Hz, a block align of channels x bits / 8.
constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 100000;
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;
bool IsBufferFormat(const WaveFormat& format);

// Buffer creation flags.
constexpr uint32_t kCtrlVolume = 0x1;
constexpr uint32_t kCtrlPan = 0x2;
// Heard while the program's window is inactive; other buffers fall silent
// then (they keep playing).
constexpr uint32_t kGlobalFocus = 0x4;

// Volume in hundredths of a decibel; pan in hundredths of a decibel taken off
// the other side (negative pans left, positive right).
constexpr int32_t kVolumeMin = -10000;
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanRight = 10000;

// Status bits.
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusLooping = 0x2;
constexpr uint32_t kStatusLost = 0x4;
// Set for a buffer that the output ended early; no backend does so yet.
constexpr uint32_t kStatusTerminated = 0x8;

// Null when the backend has no device or one is open already.
Device* OpenDevice();
// Releases the buffers still held, then the device.
void CloseDevice(Device* device);

// The primary buffer stands for the mix itself: it holds no data, takes only
// the mix format and is played looping to keep the output running.
Buffer* CreatePrimaryBuffer(Device* device);
bool SetFormat(Buffer* buffer, const WaveFormat& format);
bool GetFormat(Buffer* buffer, WaveFormat* format);

// Null for a format IsBufferFormat refuses, a size of 0 or above
// kMaxBufferBytes. The bytes start zeroed.
Buffer* CreateBuffer(Device* device, const WaveFormat& format, uint32_t bytes, uint32_t flags);
void ReleaseBuffer(Buffer* buffer);

// Up to two regions: the bytes from the offset to the buffer's end, and the
// rest from the buffer's start when the range wraps. False for a lost buffer,
// the primary buffer or a range larger than the buffer.
struct Region {
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
};
bool Lock(Buffer* buffer, uint32_t offset, uint32_t bytes, Region* first, Region* second);
void Unlock(Buffer* buffer, const Region& first, const Region& second);

bool Play(Buffer* buffer, bool loop);
bool Stop(Buffer* buffer);
// Byte positions; the cursor moves by whole frames (block aligns).
bool SetPlayPosition(Buffer* buffer, uint32_t byte);
bool GetPlayPosition(Buffer* buffer, uint32_t* byte);
// False outside the range or without the control flag.
bool SetVolume(Buffer* buffer, int32_t volume);
bool GetVolume(Buffer* buffer, int32_t* volume);
bool SetPan(Buffer* buffer, int32_t pan);
bool GetPan(Buffer* buffer, int32_t* pan);
uint32_t GetStatus(Buffer* buffer);
// Brings back a lost buffer (its bytes are kept).
bool Restore(Buffer* buffer);

// Whether a format converter can offer an MS ADPCM format for 16-bit stereo
// 44,100 Hz PCM. Nothing decodes ADPCM: a non-PCM buffer is still refused.
bool CanSuggestAdpcm();

// The program's window became active or inactive.
void SetAppActive(bool active);

// Whether anyone hears or reads what the device mixes: an output plays it,
// or a headless capture or capture file takes it. The bytes of a mix that
// nobody hears matter to no one, only the play cursors do; a capture turned
// on later hears what was written since.
bool IsHeard(Device* device);

// ---- headless backend --------------------------------------------------------

// Mixes the next frames of the open headless device (nothing without one).
void HeadlessAdvance(uint32_t frames);
// Mixes the frames the platform clock has moved on since the device opened
// and the last call (at most a second's at once): headless runs keep their
// mix in step with their clock, once a frame.
void HeadlessFollowClock();
// While the environment variable KESTROVA_AUDIO_CAPTURE names a file when
// the headless device opens, everything the device mixes until it closes is
// written there as a 16-bit stereo 44,100 Hz WAV file.
// While capturing, every mixed frame is appended (left, right interleaved).
void HeadlessCapture(bool on);
std::vector<int16_t> HeadlessTakeCapture();
// Marks every buffer of the device lost, as when another program takes the
// output: playing stops until Restore.
void HeadlessLoseBuffers();
// Whether CanSuggestAdpcm answers yes (the default).
void HeadlessSetAdpcm(bool available);

}  // namespace platform::audio
