/*
 * Delivers PCM bytes from a WAV file or an Ogg Vorbis stream behind one position that counts a
 * 44-byte header. SoundSource::Open picks the reader by the name's last letter, and Read, Skip and
 * Seek then work on that reader and refresh position_, which Tell reports. A WAV starts at
 * position 0 and its first Read hands out the header image, while an Ogg stream starts at 44 and
 * gives its header through GetFormat alone. OggSource counts PCM bytes without the header, so
 * SoundSource adds or takes off 44 whenever it crosses between the two.
 */
#include "sound/sound_source.h"

#include <algorithm>
#include <cstring>

#include "core/file/bad_data.h"
#include "core/sys/byte_order.h"
#include "platform/audio/vorbis.h"
#include "platform/file.h"

using platform::audio::WaveFormat;

void MakeSoundHeader(uint8_t h[kSoundHeaderBytes], const WaveFormat& f, uint32_t data_bytes) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own tag and size word: 44 - 8 = 36 header bytes plus the data, so
  // 1000 data bytes give 1036.
  StoreLe32(h + 4, 36 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  // The format chunk's body is the 16 bytes from offset 20 to 35.
  StoreLe32(h + 16, 16);
  StoreLe16(h + 20, f.format_tag);
  StoreLe16(h + 22, f.channels);
  StoreLe32(h + 24, f.samples_per_sec);
  StoreLe32(h + 28, f.avg_bytes_per_sec);
  StoreLe16(h + 32, f.block_align);
  StoreLe16(h + 34, f.bits_per_sample);
  std::memcpy(h + 36, "data", 4);
  SetSoundHeaderDataBytes(h, data_bytes);
}

WaveFormat SoundHeaderFormat(const uint8_t h[kSoundHeaderBytes]) {
  // No tag is checked here, so the bytes must already follow the canonical layout.
  WaveFormat f;
  f.format_tag = static_cast<uint16_t>(LoadLe16(h + 20));
  f.channels = static_cast<uint16_t>(LoadLe16(h + 22));
  f.samples_per_sec = LoadLe32(h + 24);
  f.avg_bytes_per_sec = LoadLe32(h + 28);
  f.block_align = static_cast<uint16_t>(LoadLe16(h + 32));
  f.bits_per_sample = static_cast<uint16_t>(LoadLe16(h + 34));
  return f;
}

uint32_t SoundHeaderDataBytes(const uint8_t h[kSoundHeaderBytes]) { return LoadLe32(h + 40); }

void SetSoundHeaderDataBytes(uint8_t h[kSoundHeaderBytes], uint32_t data_bytes) { StoreLe32(h + 40, data_bytes); }

// ---- Ogg Vorbis ----------------------------------------------------------------

int OggSource::Open(const char* name) {
  // Closing first lets an open source be opened again, and clears a pending skip that would
  // otherwise be applied to the new stream.
  Close();
  stream_ = platform::vorbis::Open(platform::FileOpen(name, "rb"));
  if (!stream_) return 0;
  int channels = 0;
  long rate = 0;
  const int64_t frames = platform::vorbis::PcmTotal(stream_);
  // The limit of 255 channels keeps a frame within 510 bytes. A refused stream is closed again,
  // because the other methods take a non-null stream_ to mean that the format and frame size are
  // set.
  if (!platform::vorbis::Info(stream_, &channels, &rate) || channels < 1 || channels > 255 || rate < 1 ||
      rate > INT32_MAX || frames < 0) {
    Close();
    return 0;
  }
  name_ = name;
  bytes_per_frame_ = channels * 2;
  chained_ = platform::vorbis::Links(stream_) > 1;
  format_ = WaveFormat{platform::audio::kFormatPcm, static_cast<uint16_t>(channels), static_cast<uint32_t>(rate),
                       static_cast<uint32_t>(rate) * static_cast<uint32_t>(bytes_per_frame_),
                       static_cast<uint16_t>(bytes_per_frame_), 16};
  // Header-inclusive positions must stay within an int.
  const int64_t limit = (INT32_MAX - kSoundHeaderBytes) / bytes_per_frame_;
  // Longer streams are cut to whole frames. In stereo, at 4 bytes per frame, the limit is
  // 536870900 frames or 2147483600 bytes, which leaves room for the header.
  total_bytes_ = static_cast<int32_t>(std::min(frames, limit) * bytes_per_frame_);
  return 1;
}

int32_t OggSource::Read(void* buffer, int32_t size) {
  if (!stream_ || size <= 0) return 0;
  // A skip only noted its target, so the decoder has to be moved there before anything is decoded.
  if (skipped_to_ >= 0) Seek(skipped_to_);
  auto* out = static_cast<char*>(buffer);
  int32_t done = 0;
  int failed = 0;
  // One decode may give less than asked, so the loop goes on until the buffer is full. Each
  // success resets the count, so scattered damage does not add up to the limit.
  while (done < size && failed < kMaxFailedTries) {
    int section = 0;
    const long got = platform::vorbis::Read(stream_, out + done, size - done, &section);
    if (got > 0) {
      done += static_cast<int32_t>(got);
      failed = 0;
    } else {
      // Only a negative result is reported as damage. A zero counts as a failed try but is no
      // error, since the stream's end gives it too.
      if (got < 0) ReportBadData(name_.c_str(), "its sound cannot be decoded at byte %lld", static_cast<long long>(Tell()));
      ++failed;
    }
  }
  std::memset(out + done, 0, static_cast<size_t>(size - done));
  return done;
}

int OggSource::Seek(int64_t bytes) {
  if (!stream_) return 0;
  // An explicit seek replaces a pending skip, which the next Read would otherwise jump to.
  skipped_to_ = -1;
  // The division rounds down to a whole frame: at 4 bytes per frame, byte 4003 becomes frame 1000.
  const int64_t frame = std::clamp<int64_t>(bytes / bytes_per_frame_, 0, total_bytes_ / bytes_per_frame_);
  return platform::vorbis::PcmSeek(stream_, frame) == 0 ? 1 : 0;
}

int32_t OggSource::Skip(int32_t size) {
  if (!stream_ || size <= 0) return 0;
  if (chained_) {
    char scratch[4096];
    int32_t done = 0;
    while (done < size) {
      const int32_t want = std::min<int32_t>(size - done, sizeof scratch);
      const int32_t got = Read(scratch, want);
      done += got;
      // Read has already made its repeated tries, so a short count means the stream has given out.
      if (got < want) break;
    }
    return done;
  }
  // Tell includes a skip still pending, so skips in a row add up. At 4000 of 10000 bytes, a skip
  // of 8000 passes 6000 and the next one passes 0.
  const int64_t at = Tell();
  const int64_t to = std::min<int64_t>(at + size, total_bytes_);
  if (to <= at) return 0;
  skipped_to_ = to;
  return static_cast<int32_t>(to - at);
}

int64_t OggSource::Tell() {
  if (!stream_) return 0;
  if (skipped_to_ >= 0) return skipped_to_;
  // A damaged stream is wherever its pages say, up to 2^63 frames: only
  // positions an int can address are told.
  const int64_t frame = std::clamp<int64_t>(platform::vorbis::PcmTell(stream_), 0, INT32_MAX);
  // The product can be larger than an int, so it stays 64 bits wide and OggPosition narrows it.
  return frame * bytes_per_frame_;
}

void OggSource::Close() {
  platform::vorbis::Close(stream_);
  stream_ = nullptr;
  format_ = WaveFormat{};
  bytes_per_frame_ = 0;
  total_bytes_ = 0;
  chained_ = false;
  skipped_to_ = -1;
}

// ---- sources -------------------------------------------------------------------

int SoundSource::Open(const char* name) {
  Close();
  // A null or empty name leaves last at zero and is refused at the end like any unknown ending.
  const size_t length = name ? std::strlen(name) : 0;
  const char last = length ? name[length - 1] : '\0';
  if (last == 'g' || last == 'G') {
    if (!ogg_.Open(name)) {
      // A file that is not there is no bad data, so only an existing one is reported.
      if (platform::FileExists(name)) ReportBadData(name, "cannot be read as Ogg Vorbis sound");
      return 0;
    }
    kind_ = SoundKind::Ogg;
    total_length_ = ogg_.TotalBytes();
    position_ = kSoundHeaderBytes;
    open_ = 1;
    return 1;
  }
  if (last == 'v' || last == 'V') return OpenWav(name);
  return 0;
}

// The "data" tag is the first one found from the entry's start; the format
// is taken from the canonical offsets, so the format chunk must come first.
int SoundSource::OpenWav(const char* name) {
  if (!file_.Open(name, "rb")) return 0;
  const uint32_t length = file_.EntryLength();
  // The tag may end at the limit; its size word follows it.
  uint8_t head[kDataTagLimit + 4];
  const uint32_t got = file_.Read(head, 1, std::min<uint32_t>(length, sizeof head));
  int32_t tag = -1;
  // The last place tried is 116, where the tag ends at byte 120 and its size word at 124, the size
  // of head.
  for (int32_t p = 0; p + 4 <= kDataTagLimit && p + 4 <= static_cast<int32_t>(got); ++p) {
    if (std::memcmp(head + p, "data", 4) == 0) {
      tag = p;
      break;
    }
  }
  // Three things must hold: a tag was found, 44 bytes are there for the header image, and the size
  // word behind the tag was read whole.
  if (tag < 0 || got < static_cast<uint32_t>(kSoundHeaderBytes) || static_cast<uint32_t>(tag) + 8 > got) {
    if (got < static_cast<uint32_t>(kSoundHeaderBytes)) {
      ReportBadData(name, "%u bytes, shorter than a sound header", got);
    } else {
      ReportBadData(name, "no \"data\" chunk whole in its first %u bytes", got);
    }
    file_.Close();
    return 0;
  }
  // The stated data size is trusted no further than the entry reaches.
  const uint32_t available = length - (static_cast<uint32_t>(tag) + 8);
  std::memcpy(header_, head, 40);
  StoreLe32(header_ + 40, std::min(LoadLe32(head + tag + 4), available));
  // Extra chunks before the data move the samples back. With the tag at 60 the offset is 24, so
  // position 44 lies at entry byte 68, just after the tag and its size word.
  data_offset_ = tag - 36;
  total_length_ = static_cast<int32_t>(available);
  kind_ = SoundKind::Wav;
  // The search for the tag moved the file on. Read hands out the header only when the file stands
  // at 0.
  file_.Seek(0, platform::SeekOrigin::Begin);
  position_ = 0;
  open_ = 1;
  return 1;
}

int SoundSource::GetFormat(uint8_t header[kSoundHeaderBytes]) const {
  // When not open, the caller's header is left untouched.
  if (!open_) return 0;
  if (kind_ == SoundKind::Ogg)
    MakeSoundHeader(header, ogg_.Format(), static_cast<uint32_t>(total_length_));
  else
    std::memcpy(header, header_, kSoundHeaderBytes);
  return 1;
}

// A seek may go past the entry's end: the position stays within an int.
int32_t SoundSource::WavPosition() const {
  // The lower bound matters at the entry's start, where offset 0 less a data offset of 24 would be
  // -24.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{file_.Tell()} - data_offset_, 0, INT32_MAX));
}

// A damaged stream may be far past the length it states (a seek lands where
// its pages' positions say): the position stays within an int.
int32_t SoundSource::OggPosition() {
  return static_cast<int32_t>(std::min<int64_t>(ogg_.Tell(), INT32_MAX - kSoundHeaderBytes)) + kSoundHeaderBytes;
}

int32_t SoundSource::Read(void* buffer, int32_t size) {
  if (!open_ || size <= 0) return 0;
  if (kind_ == SoundKind::Ogg) {
    const int32_t got = ogg_.Read(buffer, size);
    position_ = OggPosition();
    return got;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  if (file_.Tell() == 0) {
    // A read from the entry's start delivers the header image and moves on
    // to the first sample.
    done = std::min(size, kSoundHeaderBytes);
    std::memcpy(out, header_, static_cast<size_t>(done));
    file_.Seek(data_offset_ + kSoundHeaderBytes, platform::SeekOrigin::Begin);
  }
  // One call can cover both parts: a first read of 1044 bytes gets 44 of header and up to 1000 of
  // samples.
  done += static_cast<int32_t>(file_.Read(out + done, 1, static_cast<uint32_t>(size - done)));
  position_ = WavPosition();
  return done;
}

int32_t SoundSource::Skip(int32_t size) {
  if (!open_ || size <= 0) return 0;
  if (kind_ == SoundKind::Ogg) {
    const int32_t passed = ogg_.Skip(size);
    position_ = OggPosition();
    return passed;
  }
  // A WAV entry ends with its data: the header-inclusive end is its
  // length past the header.
  const int32_t at = Tell();
  // The sum is made in 64 bits so that a large size cannot overflow. From position 0 with 1000
  // bytes of data, a skip of 2000 ends at 1044.
  const int64_t to = std::min<int64_t>(int64_t{at} + size, int64_t{total_length_} + kSoundHeaderBytes);
  if (to <= at) return 0;
  Seek(static_cast<int32_t>(to));
  return Tell() - at;
}

int SoundSource::Seek(int32_t position) {
  if (!open_) return 0;
  int ok = 0;
  if (kind_ == SoundKind::Ogg) {
    // Positions inside the header have no counterpart in the stream, so they all lead to the first
    // sample.
    ok = ogg_.Seek(std::max(position - kSoundHeaderBytes, 0));
    position_ = OggPosition();
    return ok;
  }
  // Below 44 the position is the entry offset itself, so a seek to 0 makes the next Read deliver
  // the header again. From 44 on, the data offset is added.
  const int64_t entry = position >= kSoundHeaderBytes ? int64_t{data_offset_} + position : position;
  ok = file_.Seek(entry, platform::SeekOrigin::Begin);
  position_ = WavPosition();
  return ok;
}

int SoundSource::Close() {
  // The result says whether the source was open, so a second call in a row gives 0.
  const int was_open = open_;
  file_.Close();
  ogg_.Close();
  kind_ = SoundKind::None;
  total_length_ = 0;
  open_ = 0;
  data_offset_ = 0;
  position_ = 0;
  return was_open;
}
