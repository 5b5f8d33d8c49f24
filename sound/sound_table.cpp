/*
 * Plays sound effects (SE) and voices by number, turning table records into requests to the sound
 * interface. GetVoiceTable comes first: it fetches the interface and the data paths and fills both
 * tables. A play call then takes the lock, checks the number and the replay rules, lets
 * MakeRequest work out path, level, pitch and sound id, and queues the load and the effect before
 * unlocking. UpdateSE moves the fades on and runs down the replay guards that CheckSELimit sets.
 * Without a sound interface the play and stop calls reach no engine.
 */
#include "sound/sound_table.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/file/safe_file.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"
#include "core/sys/time.h"
#include "core/table/csv_table.h"
#include "core/table/lang_path.h"
#include "core/table/table_columns.h"
#include "sound/sound_engine.h"
#include "sound/sound_host.h"
#include "sound/sound_interface.h"
#include "sound/sound_level.h"

namespace {

// Pitch is this base raised to the record's step: 0 leaves it unchanged, 12 gives about 1.414 and
// 24 about 2.
constexpr float kPitchBase = 1.0293f;
// A sound heard only by its direction is placed this far from the listener,
// with a distance scale that makes the distance count for nothing.
constexpr float kDirectionDistance = 1000.0f;
constexpr float kDirectionScale = 0.0001f;
constexpr uint32_t kLockSleepMicro = 100;
constexpr uint32_t kVoiceNameChars = 11;

// Field offsets of an SE record in the file.
constexpr size_t kSENameBytes = 12;
constexpr size_t kSEPitchAt = 12;
constexpr size_t kSEVolumeAt = 16;
constexpr size_t kSEFlatAt = 18;
constexpr size_t kSELimitAt = 20;

// Voice table columns.
enum VoiceColumn : int32_t {
  // These values are column indexes, so their order must match the columns of the table file.
  kVoiceId,
  kVoiceFile,
  kVoiceValue,
  kVoiceVolume,
  kVoiceFlat,
  kVoiceMode,
  kVoiceChannel,
};

// Attenuation 0 gives 1.0, 1111 gives 0.8889 and 10000 gives 0.
float LevelFactor(int32_t attenuation) { return 1.0f - static_cast<float>(attenuation) * 0.0001f; }

}  // namespace

int32_t ReadSETable(const char* path, SERecord* records) {
  // The caller's array must hold kSECount records. All are cleared first, so those beyond the
  // file's count stay zero.
  std::memset(static_cast<void*>(records), 0, sizeof(SERecord) * kSECount);
  uint8_t area[kSECount * kSERecordBytes];
  const uint32_t count = ReadCountedRecords(path, area, sizeof area, kSERecordBytes);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = area + i * kSERecordBytes;
    SERecord& out = records[i];
    CopySoundName(out.name, r, kSENameBytes);
    out.pitchStep = static_cast<int32_t>(LoadLe32(r + kSEPitchAt));
    out.volume = static_cast<int8_t>(r[kSEVolumeAt]);
    out.flat = r[kSEFlatAt];
    // The byte is signed: 0xFF becomes -1, which CheckSELimit treats as no limit, just like 0.
    out.replayLimit = static_cast<int8_t>(r[kSELimitAt]);
  }
  return static_cast<int32_t>(count);
}

void CopySoundName(char (&out)[kSoundNameBytes], const uint8_t* field, size_t field_bytes) {
  // A name may fill its field with no terminator, so the length is bounded by the field and by the
  // room in out less one. The rest of out is zeroed, which always ends the string.
  const size_t n = strnlen(reinterpret_cast<const char*>(field), std::min(field_bytes, sizeof out - 1));
  std::memcpy(out, field, n);
  std::memset(out + n, 0, sizeof out - n);
}

int32_t SoundTable::GetVoiceTable(float factor) {
  std::memset(static_cast<void*>(se), 0, sizeof se);
  std::memset(static_cast<void*>(voices), 0, sizeof voices);
  SoundHost& host = GetSoundHost();
  sound = host.GetSoundInterface();
  paths = &host.GetDataPaths();
  // The lock word is cleared without being taken, so no other thread may be between Lock and
  // Unlock during this call.
  lockWord = 0;
  for (float& v : listenerOrigin) v = 0.0f;
  listenerFront[0] = 0.0f;
  listenerFront[1] = -1.0f;
  listenerFront[2] = 0.0f;
  distanceFactor = factor;
  // A free guard slot is marked by -1, because 0 could be taken for an SE number. Fade slots are
  // free when all zero.
  for (SEGuardSlot& g : guards) g = SEGuardSlot{-1, 0};
  for (SEFadeSlot& f : fades) f = SEFadeSlot{};

  ReadSETable(paths->MakeDataPath(kSETablePath), se);
  LoadVoiceTable();
  return 1;
}

void SoundTable::LoadVoiceTable() {
  // Each path stays valid for the load: the ring holds more than two.
  const char* const files[] = {paths->MakeLangPath(kVoiceChannelDefs), paths->MakeLangPath(kVoiceIdDefs)};
  // The values index the files array above, and Eval takes them as file numbers, so both orders
  // must agree.
  enum : int32_t { kChannelDefs, kIdDefs };
  // The definitions are needed only to read the table.
  const std::unique_ptr<ScriptSymbols> symbols = GetSoundHost().LoadScriptSymbols(files, 2);
  // Without the definitions no row can be matched to a number, so the voices stay zeroed as
  // GetVoiceTable left them.
  if (symbols == nullptr) return;

  CsvTable table;
  if (LoadTbb(*paths, &table, kVoiceTablePath) != 0) {
    int32_t columns = 0;
    int32_t rows = 0;
    table.GetSize(&columns, &rows);
    auto cell = [&](int32_t column, int32_t row) {
      const char* text = table.GetCell(column, row);
      return text != nullptr ? text : "";
    };
    for (int32_t r = 0; r < rows; ++r) {
      const char* key = cell(kVoiceId, r);
      // Rows with an empty key or one that starts with a slash hold no voice.
      if (key[0] == '\0' || key[0] == '/') continue;
      const int32_t id = symbols->Eval(kIdDefs, key);
      if (!IsVoiceId(id)) continue;
      // Rows whose keys have the same value share one record, and the last of them stands.
      VoiceRecord& v = voices[id];
      table.GetString(v.name, kVoiceNameChars + 1, kVoiceFile, r);
      v.value = table.GetInt(kVoiceValue, r);
      v.volume = static_cast<int8_t>(table.GetInt(kVoiceVolume, r));
      v.flat = static_cast<uint8_t>(table.GetInt(kVoiceFlat, r));
      // The mode's symbol is looked up in the id definitions, the channel's in the channel
      // definitions.
      v.mode = static_cast<int8_t>(symbols->Eval(kIdDefs, cell(kVoiceMode, r)));
      v.channel = static_cast<uint32_t>(symbols->Eval(kChannelDefs, cell(kVoiceChannel, r)));
    }
    table.Release();
  }
}

// ---- the lock ------------------------------------------------------------------

void SoundTable::Lock() {
  // The lock does not count its owner: a thread that calls Lock again while holding it waits
  // forever. PlaySEOrVoice3D unlocks before it calls PlaySEOrVoice for this reason.
  std::atomic_ref<int32_t> word(lockWord);
  for (;;) {
    // This must be set anew on each try. A failed exchange writes the value it found into
    // expected, and with 1 left there the next try would succeed on a lock that is held.
    int32_t expected = 0;
    if (word.compare_exchange_strong(expected, 1)) return;
    SleepMicro(kLockSleepMicro, 0);
  }
}

void SoundTable::Unlock() {
  std::atomic_ref<int32_t> word(lockWord);
  // The load and the store are separate steps, so only the holder may call this. The word does not
  // drop below 0.
  const int32_t held = word.load();
  word.store(held > 0 ? held - 1 : 0);
}

// ---- playback ------------------------------------------------------------------

SoundTable::Request SoundTable::MakeRequest(int32_t id, int32_t channelId, bool isVoice) {
  // The number is used as an index without a check, so callers test it first. An SE name of 12
  // characters needs 3 + 12 + 4 + 1 = 20 of these bytes.
  char relative[32];
  Request r{};
  if (isVoice) {
    const VoiceRecord& v = voices[id];
    StrFormat(relative, "%s%s.wav", "voice/", v.name);
    r.level = static_cast<float>(v.volume) * voiceLevel;
    r.pitch = 1.0f;
    // A voice's sound id comes from its channel and the channelId argument is ignored.
    // CheckVoiceBusy and StopVoiceById find the voice again by the same id.
    r.soundId = VoiceSoundId(v.channel);
  } else {
    const SERecord& s = se[id];
    StrFormat(relative, "%s%s.wav", "se/", s.name);
    r.level = static_cast<float>(s.volume) * seLevel;
    r.pitch = std::pow(kPitchBase, static_cast<float>(s.pitchStep));
    r.soundId = channelId;
  }
  r.path = paths->MakeDataPath(relative);
  return r;
}

int32_t SoundTable::PlaySEOrVoice(int32_t id, int32_t volumePercent, int32_t loop, int32_t channelId,
                                  int32_t isVoice, int32_t checkLimit) {
  if (sound == nullptr) return 0;
  Lock();
  // The range test must come first, as the checks behind it have effects: CheckVoiceBusy may stop
  // the voice that is playing, and CheckSELimit starts a guard. checkLimit concerns effects only;
  // voices are always checked.
  const bool refused = isVoice != 0 ? !IsVoiceId(id) || CheckVoiceBusy(id) != 0
                                    : !IsSEId(id) || (checkLimit != 0 && CheckSELimit(id) != 0);
  if (refused) {
    Unlock();
    return 0;
  }
  const Request r = MakeRequest(id, channelId, isVoice != 0);
  // Both the argument and the record's volume are percentages, hence 0.0001. 100 percent of volume
  // 80 at option level 8 gives 100 x 80 x 0.8889 x 0.0001 = 0.711.
  const float volume = static_cast<float>(volumePercent) * r.level * 0.0001f;
  sound->QueueLoad(r.path, -1);
  sound->QueueEffect(r.path, nullptr, nullptr, nullptr, kPlacementFlat, loop, volume, 0, 0, 1.0f, r.soundId, r.pitch,
                     0);
  Unlock();
  return 1;
}

int32_t SoundTable::PlaySEOrVoiceAny(int32_t id, int32_t volumePercent, int32_t loop, int32_t channelId,
                                     int32_t isVoice) {
  // The last 0 turns off the replay limit, so an effect may start again while its guard runs.
  return PlaySEOrVoice(id, volumePercent, loop, channelId, isVoice, 0);
}

int32_t SoundTable::PlaySEOrVoice3D(int32_t id, float x, float y, float z, int32_t volumePercent, int32_t loop,
                                    int32_t channelId, int32_t truePosition, float distanceScale, int32_t isVoice) {
  if (sound == nullptr) return 0;
  Lock();
  if (isVoice != 0 ? !IsVoiceId(id) : !IsSEId(id)) {
    Unlock();
    return 0;
  }
  if ((isVoice != 0 ? voices[id].flat : se[id].flat) != 0) {
    // PlaySEOrVoice takes the lock itself, so it has to be free before the call.
    Unlock();
    PlaySEOrVoice(id, volumePercent, loop, channelId, isVoice, 1);
    return 0;
  }
  // This check comes after the flat branch on purpose. It would start the guard, and
  // PlaySEOrVoice, checking a second time, would then refuse the sound.
  if (isVoice != 0 ? CheckVoiceBusy(id) != 0 : CheckSELimit(id) != 0) {
    Unlock();
    return 0;
  }
  const Request r = MakeRequest(id, channelId, isVoice != 0);
  const float volume = static_cast<float>(volumePercent) * r.level * 0.0001f;

  float at[3] = {x, y, z};
  float scale = distanceFactor * distanceScale;
  if (truePosition == 0) {
    // Only the direction counts. A sound at the listener itself has none:
    // it is heard at the listener.
    const float d[3] = {x - listenerOrigin[0], y - listenerOrigin[1], z - listenerOrigin[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i) {
      // With the listener at the origin, a sound at (3, 0, 4) has length 5 and is moved to (600,
      // 0, 800). The test for zero length avoids a division by zero.
      at[i] = length > 0.0f ? listenerOrigin[i] + kDirectionDistance * d[i] / length : listenerOrigin[i];
    }
    scale = kDirectionScale;
  }
  sound->QueueLoad(r.path, -1);
  sound->QueueEffect(r.path, &at[0], &at[1], &at[2], kPlacementPlaced, loop, volume, 0, 0, scale, r.soundId,
                     r.pitch, 0);
  Unlock();
  return 1;
}

int32_t SoundTable::PlaySEOrVoiceAt(int32_t id, const float* position, int32_t volumePercent, int32_t loop,
                                    int32_t channelId, int32_t truePosition, float distanceScale, int32_t isVoice) {
  return PlaySEOrVoice3D(id, position[0], position[1], position[2], volumePercent, loop, channelId, truePosition,
                         distanceScale, isVoice);
}

// ---- guards ----------------------------------------------------------------------

int32_t SoundTable::CheckSELimit(int32_t id) {
  if (!IsSEId(id)) return 0;
  const int32_t limit = se[id].replayLimit;
  // No limit means no slot is used, and the effect may be repeated at will.
  if (limit <= 0) return 0;
  for (const SEGuardSlot& g : guards) {
    // A slot keeps its id after running out, so the ticks have to be tested too. A return of 1
    // refuses the sound; a return of 0 below has already started the guard for this play.
    if (g.id == id && g.ticksLeft > 0) return 1;
  }
  // Slots are never given back: once all are used, the one that runs out
  // first is taken.
  SEGuardSlot* slot = nullptr;
  for (SEGuardSlot& g : guards) {
    if (g.id == -1) {
      slot = &g;
      break;
    }
  }
  // The slot with the fewest ticks left is reused, so one that has run out goes before one that
  // still guards.
  if (slot == nullptr) {
    slot = &guards[0];
    for (SEGuardSlot& g : guards) {
      if (g.ticksLeft < slot->ticksLeft) slot = &g;
    }
  }
  *slot = SEGuardSlot{static_cast<int16_t>(id), static_cast<int16_t>(limit)};
  return 0;
}

int32_t SoundTable::CheckVoiceBusy(int32_t id) {
  if (!IsVoiceId(id) || sound == nullptr) return 0;
  const int32_t sound_id = VoiceSoundId(voices[id].channel);
  // Busy means that the channel is in use, whichever voice is on it.
  if (sound->IsIdPlaying(sound_id) == 0) return 0;
  // The mode of the new voice decides, not that of the one playing. Cutting frees the channel and
  // lets the new one start, refusing keeps the old one, and other modes let the new one start
  // without a stop.
  switch (voices[id].mode) {
    case kVoiceReplaceCut:
      sound->StopEffect(sound_id);
      return 0;
    case kVoiceReplaceRefuse:
      return 1;
    default:
      return 0;
  }
}

// ---- fades and the tick ------------------------------------------------------------

void SoundTable::StartSEFade(int32_t seId, int32_t soundId, int32_t fromPercent, int32_t toPercent, int32_t ticks) {
  // Sound id 0 marks a free fade slot, so it cannot be faded.
  if (sound == nullptr || !IsSEId(seId) || soundId == 0) return;
  // Without a duration the end volume is set at once. Such a length must not enter a slot, since
  // UpdateSE divides by it.
  if (ticks <= 0) {
    sound->SetEffectVolume(soundId, static_cast<float>(toPercent) * se[seId].volume * seLevel * 0.0001f);
    return;
  }
  for (SEFadeSlot& f : fades) {
    // The first free slot is taken. When none is free no fade starts and the sound keeps its
    // volume.
    if (f.soundId == 0 && f.length == 0) {
      f = SEFadeSlot{seId, soundId, fromPercent, toPercent, ticks, 0.0f};
      return;
    }
  }
}

void SoundTable::UpdateSE() {
  if (sound != nullptr) {
    for (SEFadeSlot& f : fades) {
      if (f.soundId == 0 || f.length <= 0) continue;
      f.elapsed += GetSoundHost().GetFrameStep();
      // Only whole ticks count, so the volume moves in steps. A fade from 100 to 0 over 30 ticks
      // has done = 15 and t = 0.5 at 15.4 elapsed, and the level is 50.
      const float done = std::trunc(f.elapsed);
      const float t = done / static_cast<float>(f.length);
      const auto level = static_cast<int32_t>(f.from * (1.0f - t) + f.to * t + 0.5f);
      sound->SetEffectVolume(f.soundId, static_cast<float>(level) * se[f.seId].volume * seLevel * 0.0001f);
      // The slot is freed only after the last volume has been set.
      if (done >= static_cast<float>(f.length)) f = SEFadeSlot{};
    }
  }
  // The replay guard counts measured ticks, whatever the frame rate.
  tickAccumulator += GetSoundHost().GetFrameStepMeasured();
  // The fraction is carried over: with a measured step of 0.5, the guards lose a tick on every
  // second call.
  if (tickAccumulator >= 1.0) {
    tickAccumulator -= 1.0;
    for (SEGuardSlot& g : guards) {
      if (g.ticksLeft > 0) --g.ticksLeft;
    }
  }
}

void SoundTable::PreloadSE(int32_t id, int32_t) {
  if (sound == nullptr || !IsSEId(id)) return;
  Lock();
  // Only the path is used, so the channel of 0 has no effect.
  sound->QueueLoad(MakeRequest(id, 0, false).path, -1);
  Unlock();
}

// Only the number's range is tested; the disk is not looked at.
int32_t SoundTable::CheckSEFile(int32_t id) const { return IsSEId(id) ? 1 : 0; }

int32_t SoundTable::CountSEPlaying(int32_t id) const {
  if (sound == nullptr || !IsSEId(id)) return 0;
  // The count goes by file name, so different numbers with the same name are not told apart.
  return sound->CountPlaying(se[id].name);
}

int32_t SoundTable::IsSoundPlaying(int32_t soundId) const {
  return sound != nullptr ? sound->IsIdPlaying(soundId) : 0;
}

// ---- stops -----------------------------------------------------------------------

void SoundTable::StopSEOrVoice(int32_t id, int32_t count, int32_t isVoice) {
  if (sound == nullptr) return;
  const char* name = nullptr;
  if (isVoice != 0) {
    if (IsVoiceId(id)) name = voices[id].name;
  } else if (IsSEId(id)) {
    name = se[id].name;
  }
  // A number out of range leaves the name null and stops nothing. The final 1 asks for the newest
  // sounds first.
  if (name != nullptr) sound->StopEffectsByName(name, count, 0, 1);
}

void SoundTable::StopAllSE() {
  if (sound != nullptr) sound->StopAllEffects();
  // Without this UpdateSE would go on setting volumes for sounds that were stopped. The replay
  // guards are kept and run on.
  for (SEFadeSlot& f : fades) f = SEFadeSlot{};
}

void SoundTable::StopSoundHandle(int32_t soundId) {
  if (sound != nullptr) sound->StopEffect(soundId);
}

void SoundTable::StopVoiceById(int32_t id) {
  // The stop goes by channel, so it also ends another voice that is playing there.
  if (sound != nullptr && IsVoiceId(id)) sound->StopEffect(VoiceSoundId(voices[id].channel));
}

// ---- levels and the listener ---------------------------------------------------------

void SoundTable::SetSEVolumeLevel(int32_t level) {
  // The level is not clamped, so callers must keep it within 0 to 9. Nothing is sent to the engine
  // here: the factor takes effect when a later play or fade step reads seLevel.
  seAttenuation = LevelToAttenuation(level);
  seLevel = LevelFactor(seAttenuation);
}

void SoundTable::SetVoiceVolumeLevel(int32_t level) {
  voiceAttenuation = LevelToAttenuation(level);
  voiceLevel = LevelFactor(voiceAttenuation);
}

// The level itself is not stored but worked back from the attenuation: 8 was kept as 1111, and 9 -
// round(0.9999) is 8 again.
int32_t SoundTable::GetSEVolumeLevel() const { return AttenuationToLevel(seAttenuation); }
int32_t SoundTable::GetVoiceVolumeLevel() const { return AttenuationToLevel(voiceAttenuation); }

void SoundTable::SetSoundListener(const float* position, const float* front) {
  for (int i = 0; i < 3; ++i) {
    // The copy is kept even without a sound interface. PlaySEOrVoice3D measures directions from
    // it, so it should be current before such a sound is played.
    listenerOrigin[i] = position[i];
    listenerFront[i] = front[i];
  }
  if (sound != nullptr) {
    sound->QueueListener(1.0f, position[0], position[1], position[2], front[0], front[1], front[2], 0.0f, 0.0f,
                         0.0f);
  }
}
