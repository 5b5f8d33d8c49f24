// Sound sources: a WAV file or an Ogg Vorbis stream, both presented as a
// 44-byte WAV header image followed by 16-bit (or the WAV's own) PCM bytes.
// Positions count the header: position 44 is the first sample byte.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/audio/audio.h"
#include "sound/sound_file.h"

namespace platform::vorbis {
struct Stream;
}

constexpr int32_t kSoundHeaderBytes = 44;

// A canonical 44-byte WAV header for the format and data size.
void MakeSoundHeader(uint8_t header[kSoundHeaderBytes], const platform::audio::WaveFormat& format, uint32_t data_bytes);
// The format fields at their canonical offsets (20 tag, 22 channels, 24 rate,
// 28 bytes per second, 32 block align, 34 bits) and the data size in the last
// word.
platform::audio::WaveFormat SoundHeaderFormat(const uint8_t header[kSoundHeaderBytes]);
uint32_t SoundHeaderDataBytes(const uint8_t header[kSoundHeaderBytes]);
void SetSoundHeaderDataBytes(uint8_t header[kSoundHeaderBytes], uint32_t data_bytes);

// An Ogg Vorbis file decoded to 16-bit PCM, addressed by PCM byte positions.
class OggSource {
public:
  OggSource() = default;
  ~OggSource() { Close(); }
  OggSource(const OggSource&) = delete;
  OggSource& operator=(const OggSource&) = delete;

  int Open(const char* name);
  // Decodes the next size bytes. When the stream gives out first (ten empty
  // or failed decodes in a row), the rest of the buffer is silence and the
  // count returned is what was decoded.
  int32_t Read(void* buffer, int32_t size);
  // Moves to PCM byte position `bytes` (whole frames; clamped to the stream).
  int Seek(int64_t bytes);
  // Passes over up to size bytes, as far as the stream's length reaches,
  // without decoding them: the decoder seeks to the position at the next
  // read. A chained stream is decoded all the same, since only its decoding
  // tells how far its bytes go. The bytes passed over.
  int32_t Skip(int32_t size);
  int64_t Tell();
  void Close();

  const platform::audio::WaveFormat& Format() const { return format_; }
  int32_t TotalBytes() const { return total_bytes_; }

  static constexpr int kMaxFailedTries = 10;

private:
  platform::vorbis::Stream* stream_ = nullptr;
  platform::audio::WaveFormat format_;
  int32_t bytes_per_frame_ = 0;
  int32_t total_bytes_ = 0;
  bool chained_ = false;
  // The position skipped to while the decoder has not followed.
  int64_t skipped_to_ = -1;
  std::string name_;  // named when the stream turns out damaged
};

enum class SoundKind : int32_t { None, Wav, Ogg };

class SoundSource {
public:
  SoundSource() = default;
  ~SoundSource() { Close(); }
  SoundSource(const SoundSource&) = delete;
  SoundSource& operator=(const SoundSource&) = delete;

  // The kind comes from the name's last character: 'g' Ogg Vorbis, 'v' WAV
  // (either case); any other name is refused. 1 or 0.
  int Open(const char* name);
  // The header image of the source. A WAV's is its own first 40 bytes and its
  // data size (no larger than the bytes that follow the "data" tag); an Ogg
  // stream's is a canonical header of its PCM format and total length.
  int GetFormat(uint8_t header[kSoundHeaderBytes]) const;
  // Bytes delivered; 0 when not open.
  int32_t Read(void* buffer, int32_t size);
  // Moves on as Read would, up to the source's length, without reading or
  // decoding: for audio that nobody will hear. The bytes passed over.
  int32_t Skip(int32_t size);
  int Seek(int32_t position);
  // The header-inclusive position just after the last byte delivered.
  int32_t Tell() const { return position_.load(std::memory_order_relaxed); }
  int Close();

  SoundKind Kind() const { return kind_; }
  // PCM bytes the source can deliver after its header.
  int32_t TotalLength() const { return total_length_; }

  // A "data" tag must end within this many bytes of a WAV's start.
  static constexpr int32_t kDataTagLimit = 120;

private:
  int OpenWav(const char* name);
  int32_t WavPosition() const;
  int32_t OggPosition();

  uint8_t header_[kSoundHeaderBytes] = {};
  // Read by the stream position query on the game thread.
  std::atomic<int32_t> position_{0};
  SoundKind kind_ = SoundKind::None;
  SoundFile file_;
  int32_t total_length_ = 0;
  int32_t open_ = 0;
  // The "data" tag's offset minus 36: position x (x >= 44) is entry offset
  // data offset + x.
  int32_t data_offset_ = 0;
  OggSource ogg_;
};
