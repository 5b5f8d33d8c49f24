/*
 * Plays background music by track id and steers the one level both stream channels share.
 * LoadBGMTable has to run first: it fetches the sound interface and the channel byte and fills the
 * records StartBGM searches. From then on UpdateBGM moves attenuation_ each tick, along a scripted
 * fade if one runs, otherwise toward base_ or the ducked level. A larger attenuation is quieter,
 * up to kSoundSilent. Without a sound interface nothing plays, but the option level and the tick
 * counter are still kept.
 */
#include "sound/bgm_controller.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/file/safe_file.h"
#include "core/math/lerp.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"
#include "core/table/lang_path.h"
#include "core/table/table_columns.h"
#include "sound/sound_channel.h"
#include "sound/sound_host.h"
#include "sound/sound_interface.h"
#include "sound/sound_level.h"

namespace {

constexpr int32_t kDefaultFadeTicks = 30;
// Loop points are stored for 48 kHz; the tracks play at 44.1 kHz.
constexpr float kTableRate = 48000.0f;
constexpr float kTrackRate = 44100.0f;
// Play to the end of the file: the engine cuts this to the file's length.
constexpr int32_t kWholeTrackEnd = 99999999;

// Record fields in the file.
constexpr size_t kBGMNameAt = 4;
constexpr size_t kBGMNameBytes = 12;
constexpr size_t kBGMIdAt = 16;
constexpr size_t kBGMLoopAt = 18;
constexpr size_t kBGMLoopEndAt = 20;

// The duck states of the game scene: 1 and 2 lower the music to a quarter
// of its option level's loudness, 3 leaves its level to the event script.
constexpr uint8_t kDuckLow = 1;
constexpr uint8_t kDuckLower = 2;
constexpr uint8_t kDuckHold = 3;

// A loop point beyond the largest sample number (stored ones reach 2^32)
// stands for that number, past the end of every track.
int32_t ToTrackSample(uint32_t table_sample) {
  // 480000 in the table gives 10 seconds and so sample 441000. The bound is tested before the cast
  // because converting a float outside the int32_t range is undefined.
  const float sample = static_cast<float>(table_sample) / kTableRate * kTrackRate;
  return sample < 2147483648.0f ? static_cast<int32_t>(sample) : INT32_MAX;
}

}  // namespace

int32_t ReadBGMTable(const char* path, BGMRecord* records) {
  // Records past the count keep id 0, which StartBGM never searches for because 0 means stop.
  std::memset(static_cast<void*>(records), 0, sizeof(BGMRecord) * kBGMCount);
  uint8_t area[kBGMCount * kBGMRecordBytes];
  const uint32_t count = ReadCountedRecords(path, area, sizeof area, kBGMRecordBytes);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = area + i * kBGMRecordBytes;
    BGMRecord& out = records[i];
    out.loopStart = LoadLe32(r);
    CopySoundName(out.name, r + kBGMNameAt, kBGMNameBytes);
    out.id = static_cast<int16_t>(LoadLe16(r + kBGMIdAt));
    out.loop = static_cast<uint16_t>(LoadLe16(r + kBGMLoopAt));
    out.loopEnd = LoadLe32(r + kBGMLoopEndAt);
  }
  return static_cast<int32_t>(count);
}

bool IsSilentTrack(const BGMRecord& record) { return std::strncmp(record.name + 2, "6999", 4) == 0; }

void BGMController::LoadBGMTable() {
  SoundHost& host = GetSoundHost();
  musicChannel_ = host.GetMusicChannel();
  // Without a channel byte sound_ stays null too, so a non-null sound_ is enough for MusicChannel
  // to dereference the pointer.
  sound_ = musicChannel_ != nullptr ? host.GetSoundInterface() : nullptr;
  for (uint8_t& state : fadeStates_) state = 0;
  current_ = 0;
  tick_count_ = 0;
  ReadBGMTable(host.GetDataPaths().MakeDataPath(kBGMTablePath), records_);
}

int32_t BGMController::MusicChannel() const { return *musicChannel_; }

// Needs a non-null sound_, which callers check. The stored value is where the next fade or duck
// step begins.
void BGMController::SendLevel(int32_t attenuation) {
  attenuation_ = attenuation;
  sound_->SetStreamVolume(attenuation);
}

void BGMController::StartBGM(int32_t id, int32_t startSample, int32_t immediate, int32_t fade) {
  if (sound_ == nullptr) return;
  // The default applies only to the old track's fade-out. The new track is started by the raw
  // value: with fade 0 the old one takes 30 ticks to go and the new one gets no fade-in.
  const int32_t fade_ticks = fade != 0 ? fade : kDefaultFadeTicks;
  if (id == kBGMStop) {
    StopBGM(fade_ticks);
    return;
  }
  if (id == kBGMKeep || id == current_) return;
  // This has to come before the flip, since StopBGM acts on whichever channel the byte selects. It
  // also leaves current_ at -1, which stands if the id is not in the table.
  StopBGM(fade_ticks);
  // The new track plays on the other channel while the old one fades out.
  *musicChannel_ = *musicChannel_ == 0 ? 1 : 0;

  const BGMRecord* record = nullptr;
  for (const BGMRecord& r : records_) {
    if (r.id == id) {
      record = &r;
      break;
    }
  }
  if (record == nullptr) return;

  char relative[32];
  StrFormat(relative, "%s%s.ogg", "bgm/", record->name);
  {
    CSafeFile probe;
    // Only the Ogg name is probed; if it cannot be opened, the .wav name is used unchecked.
    if (probe.Open(GetSoundHost().GetDataPaths().MakeDataPath(relative), "rb") == 0) StrFormat(relative, "%s%s.wav", "bgm/", record->name);
  }
  if (IsSilentTrack(*record)) {
    // Recording the id makes a repeated request for the silent track return early like any playing
    // track.
    current_ = id;
    return;
  }

  int32_t loop_start = ToTrackSample(record->loopStart);
  int32_t loop_end = ToTrackSample(record->loopEnd);
  // Without a usable loop range the whole file is the range, and the loop value is still passed
  // on. A range of 96000 to 480000 in the table becomes 88200 to 441000.
  if (record->loop == 0 || loop_end == loop_start || loop_end == 0) {
    loop_start = 0;
    loop_end = kWholeTrackEnd;
  }
  const char* path = GetSoundHost().GetDataPaths().MakeDataPath(relative);
  const int32_t channel = MusicChannel();
  const int32_t loop = record->loop;
  if (immediate != 0) {
    if (fade != 0)
      sound_->StreamPlayFadeIn(channel, path, startSample, loop_start, loop_end, loop, fade, 0);
    else
      sound_->StreamPlay(channel, path, startSample, loop_start, loop_end, loop, 0);
  } else {
    if (fade != 0)
      sound_->QueueStreamFadeIn(channel, path, startSample, loop_start, loop_end, loop, fade, 0);
    else
      sound_->QueueStream(channel, path, startSample, loop_start, loop_end, loop, 0);
  }
  current_ = id;
}

// The 64-bit product and the clamp keep a huge fade from overflowing and a negative one from going
// below 0 ms.
void BGMController::StopBGM(int32_t fade) {
  if (sound_ == nullptr) return;
  // 30 ticks make 1000 ms.
  if (fade == 0)
    sound_->StreamStop(MusicChannel());
  else
    sound_->StreamFadeOut(MusicChannel(), static_cast<int32_t>(std::clamp<int64_t>(int64_t{fade} * 100 / 3, 0, INT32_MAX)));
  // Set at once, even while the fade-out is still heard, so asking for the same id again starts it
  // afresh.
  current_ = -1;
}

void BGMController::StartBGMFade(int32_t percent, int32_t ticks) {
  if (sound_ == nullptr) return;
  // A new fade replaces the running one.
  for (uint8_t& state : fadeStates_) state = 0;
  // The percentage scales the distance from silence: 100 gives base_ and 0 gives kSoundSilent. If
  // base_ is 6000 below kSoundSilent, 50 percent lands 3000 below it. Above 100 the music may get
  // louder than base_, with 0 as the limit.
  const int64_t span = int64_t{kSoundSilent} - base_;
  const auto target = static_cast<int32_t>(std::clamp<int64_t>(kSoundSilent - span * percent / 100, 0, kSoundSilent));
  // Returning here also keeps a length of zero out of the division in UpdateBGM.
  if (ticks <= 0) {
    SendLevel(target);
    return;
  }
  // Starting from the level last sent lets a fade that interrupts another carry on without a jump.
  fades_[0] = BGMFadeSlot{target, ticks, attenuation_, tick_count_};
  fadeStates_[0] = 1;
}

int32_t BGMController::UpdateBGM() {
  if (sound_ != nullptr) {
    bool fading = false;
    for (int32_t i = 0; i < kBGMFadeSlots; ++i) {
      if (fadeStates_[i] != 1) continue;
      fading = true;
      const BGMFadeSlot& f = fades_[i];
      // With length 30, from 0 and target 3000, 15 elapsed ticks give t 0.5 and level 1500. At 31
      // ticks t passes 1, the slot is freed and the exact target is sent.
      const float t = static_cast<float>(tick_count_ - f.startTick) / static_cast<float>(f.length);
      int32_t level = f.target;
      if (t > 1.0f)
        fadeStates_[i] = 0;
      else
        level = static_cast<int32_t>(LerpF(static_cast<float>(f.from), static_cast<float>(f.target), t));
      SendLevel(level);
    }
    // Ducking waits until no slot was fading this tick. After that a scripted level lasts only
    // under kDuckHold; in the other states it drifts back to base_ or the ducked level.
    if (!fading) {
      const uint8_t duck = GetSoundHost().GetMusicDuck();
      if (duck != kDuckHold) {
        int32_t target = base_;
        int32_t step = 0;
        if (duck == kDuckLow || duck == kDuckLower) {
          target = kSoundSilent + (base_ - kSoundSilent) * 25 / 100;
          // Ducking closes a sixteenth of the gap each tick and recovery a quarter, so the music
          // returns faster than it sinks: a gap of 160 moves by 10 here and by 40 there.
          step = (target - attenuation_) >> 4;
        } else {
          step = (target - attenuation_) >> 2;
        }
        if (target != attenuation_) {
          // A gap too small for the step still closes, one unit a tick.
          int32_t next = attenuation_ + step;
          if (next == attenuation_) next += target > attenuation_ ? 1 : -1;
          SendLevel(next);
        }
      }
    }
  }
  ++tick_count_;
  return 0;
}

// Works before LoadBGMTable as well, which leaves base_ and attenuation_ as they are.
void BGMController::SetBGMVolumeLevel(int32_t level) {
  base_ = static_cast<int16_t>(LevelToAttenuation(level));
  if (sound_ != nullptr)
    SendLevel(base_);
  else
    attenuation_ = base_;
}

// Read from base_, so a fade or ducking in progress does not change the reported option.
int32_t BGMController::GetBGMVolumeLevel() const { return AttenuationToLevel(base_); }

// During a cross-fade this asks about the new track's channel, not the one fading out.
int32_t BGMController::IsBGMPlaying() const {
  return sound_ != nullptr ? sound_->StreamIsPlaying(MusicChannel()) : 0;
}
