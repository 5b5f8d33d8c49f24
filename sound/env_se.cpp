/*
 * Keeps looping environment sounds in a fixed set of slots and fades them as the listener moves.
 * Each tick UpdateEnvSE places every used slot's source, sends its volume and steps its ramp, then
 * Cull picks which sources should be heard from the next tick on. The ramp ties these together: 0
 * is steady, 1 up to rampLength fades out and then means stopped, and negative values fade in,
 * with -1 asking for a start. InitEnvSE must come first, as it sets the ramp length and the sound
 * table.
 */
#include "sound/env_se.h"

#include <algorithm>
#include <cmath>

#include "model/motion_clip.h"
#include "sound/sound_host.h"
#include "sound/sound_interface.h"
#include "sound/sound_level.h"
#include "sound/sound_table.h"

namespace {

// A source alone (or with one other) sounds only nearer than this squared
// distance: 1000 units.
constexpr float kFarSquared = 999999.0f;
// How a switched-on source heard everywhere, or a fading one switched off,
// crosses over between fading out and fading in.
constexpr int32_t kHalfRamp = 15;
// The check that a steady sound still plays comes once every 32 ticks,
// spread over the slots by the global tick clock.
constexpr int64_t kPlayCheckTicks = 32;

// v limited to lo..hi, whatever the order of data-given bounds.
float Limit(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

int64_t TickClock() { return static_cast<int64_t>(GetSoundHost().GetTickClock()); }

}  // namespace

// Has the form qsort expects, but Cull uses only the sign. A NaN on either side gives -1.
int CompareFloatPtr(const void* a, const void* b) {
  const float x = *static_cast<const float*>(a);
  const float y = *static_cast<const float*>(b);
  if (x > y) return 1;
  return x == y ? 0 : -1;
}

// Empties the slots without stopping their sounds, which is StopEnvSE's job. The table is kept by
// pointer and must outlive its use here.
void EnvSEController::InitEnvSE(SoundTable* soundTable) {
  for (EnvSESlot& s : slots) s = EnvSESlot{};
  maxActive = kEnvSEMaxActive;
  rampLength = kEnvSERampTicks;
  volumePercent = 100;
  optionFactor = 1.0f;
  table = soundTable;
}

// Only sounds heard everywhere are matched by seId and reuse their slot; other kinds take a new
// slot on each call. Returns 0 when no slot is free, otherwise 1.
int32_t EnvSEController::AddEnvSE(int32_t seId, int32_t kind, int32_t soundId, int32_t baseVolume, int32_t playState,
                                  float distanceScale, const Vec4* position, ModelNode* node, int32_t boxIndex) {
  EnvSESlot* slot = nullptr;
  bool reused = false;
  if (kind == kEnvSEEverywhere) {
    for (EnvSESlot& s : slots) {
      if (s.kind == kEnvSEEverywhere && s.seId == seId) {
        slot = &s;
        reused = true;
        break;
      }
    }
  }
  if (slot == nullptr) {
    for (EnvSESlot& s : slots) {
      if (s.kind == kEnvSEFree) {
        slot = &s;
        break;
      }
    }
    if (slot == nullptr) return 0;
    *slot = EnvSESlot{};
    slot->lastVolume = 0;
    // A new slot counts as stopped. Placed sources stay so until Cull finds them near enough;
    // those heard everywhere are started below.
    slot->ramp = rampLength;
  }
  slot->playState = playState;
  // Without a position a reused slot keeps the one it had.
  if (position != nullptr) slot->position = *position;
  slot->soundId = soundId;
  slot->kind = kind;
  slot->baseVolume = baseVolume;
  slot->distanceScale = distanceScale;
  slot->seId = seId;
  slot->boxIndex = kind == kEnvSEBox ? boxIndex : -1;
  if (kind == kEnvSEPath) slot->node = node;

  if (kind == kEnvSEEverywhere && playState != 0) {
    if (!reused) {
      slot->ramp = -1;
    } else if (slot->ramp >= 1) {
      // Fading out or stopped: fade back in from about where it is. A sound
      // still playing must not be started again (-1), a stopped one must.
      int32_t ramp = slot->ramp - kHalfRamp;
      // A ramp of 5 becomes -10, 14 becomes -2, and 15 or more becomes -1, where StepRamp starts
      // the sound unless its id is still playing.
      if (ramp == -1)
        ramp = -2;
      else if (ramp >= 0)
        ramp = -1;
      slot->ramp = ramp;
    }
  }
  return 1;
}

// Moves a path or box source to its point closest to the listener and passes that on to the sound.
// Other kinds keep the position from AddEnvSE. If the node or area cannot be had, the last
// position stands.
void EnvSEController::Place(EnvSESlot& s, const Vec4& listener) {
  if (s.kind == kEnvSEPath) {
    if (s.node == nullptr) return;
    GetNearestPathTime(s.node, &listener, &s.position, nullptr, nullptr);
  } else if (s.kind == kEnvSEBox) {
    EnvSEArea area{};
    if (s.boxIndex < 0 || !GetSoundHost().GetEnvSEArea(s.boxIndex, &area)) return;
    const Vec4 centre = Vec4::Vec4XYZ(area.centre[0], area.centre[1], area.centre[2]);
    if (area.cylinder) {
      // The centre's z is the bottom of the area, not its middle.
      const float z = Limit(listener.z, centre.z, centre.z + area.height);
      const float dx = listener.x - centre.x;
      const float dy = listener.y - centre.y;
      const float distance_sq = dx * dx + dy * dy;
      // The table keeps a cylinder's radius squared.
      const float radius_sq = area.sizeX;
      if (distance_sq > radius_sq) {
        // Pulls the point back to the rim. With radius 10 and the listener 30 and 40 away on x and
        // y, the distance is 50, k is 0.2 and the point lies at 6 and 8 from the centre.
        const float k = std::sqrt(std::max(radius_sq, 0.0f)) / std::sqrt(distance_sq);
        s.position = Vec4::Vec4XYZ(centre.x + dx * k, centre.y + dy * k, z);
      } else {
        s.position = Vec4::Vec4XYZ(listener.x, listener.y, z);
      }
    } else {
      Vec4 r = Vec4::Vec4XYZ(listener.x - centre.x, listener.y - centre.y, listener.z - centre.z);
      r.RotateZ(area.angle);
      // Tested before the limits below, which would make every point look inside. sizeX and sizeY
      // are half extents: with 10 and 5, a local point of 14, 3 is outside and moves to 10, 3.
      const bool inside = r.x >= -area.sizeX && r.x <= area.sizeX && r.y >= -area.sizeY && r.y <= area.sizeY;
      r.x = Limit(r.x, -area.sizeX, area.sizeX);
      r.y = Limit(r.y, -area.sizeY, area.sizeY);
      r.z = Limit(r.z, 0.0f, area.height);
      if (inside) {
        // Takes x and y straight from the listener, so no rounding from the rotation gets in.
        s.position = Vec4::Vec4XYZ(listener.x, listener.y, centre.z + r.z);
      } else {
        r.RotateZ(-area.angle);
        s.position = r.Add(centre);
      }
    }
  } else {
    return;
  }
  const float zero = 0.0f;
  table->sound->SetEffectParams(s.soundId, &s.position.x, &s.position.y, &s.position.z, &zero, &zero, &zero);
}

void EnvSEController::StepRamp(EnvSESlot& s, int32_t index) {
  SoundInterface& sound = *table->sound;
  if (s.ramp > 0) {
    // StopEffect is called once, on reaching rampLength; the ramp then rests there as stopped.
    if (s.ramp < rampLength && ++s.ramp == rampLength) sound.StopEffect(s.soundId);
    return;
  }
  if (s.ramp == 0) {
    // The engine may take a steady sound back (its channel reused, a lost
    // buffer): such a source starts again.
    if (TickClock() % kPlayCheckTicks == index && sound.IsIdPlaying(s.soundId) == 0) s.ramp = -1;
    return;
  }
  // If the id is still playing, the start is skipped and the fade-in simply goes on.
  if (s.ramp == -1 && sound.IsIdPlaying(s.soundId) == 0) {
    const int32_t started =
        s.kind == kEnvSEEverywhere
            ? table->PlaySEOrVoice(s.seId, 0, 1, s.soundId, 0, 1)
            : table->PlaySEOrVoice3D(s.seId, s.position.x, s.position.y, s.position.z, 0, 1, s.soundId, 1,
                                     s.distanceScale, 0);
    if (started == 0) return;  // tried again next tick
  }
  // Counts down from -1 and turns steady at -rampLength, so the start and the first fade step
  // share a tick.
  if (--s.ramp <= -rampLength) s.ramp = 0;
}

void EnvSEController::Cull(const Vec4& listener) {
  float distance[kEnvSESlots] = {};
  int32_t order[kEnvSESlots];
  int32_t n = 0;
  for (int32_t i = 0; i < kEnvSESlots; ++i) {
    const EnvSESlot& s = slots[i];
    // Sources heard everywhere or switched off take no place in the limit on active ones.
    if (s.kind == kEnvSEFree || s.kind == kEnvSEEverywhere || s.playState == 0) continue;
    distance[i] = std::max(1.0f, listener.DistSq3(s.position));
    // Nearest first; equal distances keep the slot order.
    int32_t k = n++;
    for (; k > 0 && CompareFloatPtr(&distance[order[k - 1]], &distance[i]) > 0; --k) order[k] = order[k - 1];
    order[k] = i;
  }
  bool near[kEnvSESlots] = {};
  for (int32_t k = 0; k < n && k < maxActive; ++k) {
    const int32_t i = order[k];
    // With more candidates than maxActive, the nearest ones are heard at any distance. For
    // maxActive 2, the two nearest of three sound even at 3000 units, while one of only two is
    // dropped at 1200, whose square is 1440000.
    near[i] = n > maxActive || distance[i] < kFarSquared;
  }

  for (int32_t i = 0; i < kEnvSESlots; ++i) {
    EnvSESlot& s = slots[i];
    if (s.kind == kEnvSEFree) continue;
    const bool audible = s.playState != 0 && (s.kind == kEnvSEEverywhere || near[i]);
    if (audible) {
      // Fade in from the level the fade-out had reached; a stopped source
      // asks for a start.
      if (s.ramp > 0) {
        // Keeps the loudness while turning round. With rampLength 30, ramp 12 becomes -18, and
        // both mean 18/30. 29 becomes -2 because that sound still plays; 30 was stopped and
        // becomes -1.
        s.ramp -= rampLength;
        if (s.ramp == -1)
          s.ramp = -2;
        else if (s.ramp == 0)
          s.ramp = -1;
      }
    } else if (s.ramp < 0) {
      // The mirror of the step above: -18 becomes 12 at the same loudness.
      s.ramp += rampLength;
    } else if (s.ramp == 0) {
      s.ramp = 1;
    }
  }
}

void EnvSEController::UpdateEnvSE(const Vec4& listener) {
  if (table == nullptr || table->sound == nullptr) return;
  const auto level = static_cast<int32_t>(static_cast<float>(volumePercent) * optionFactor);
  const float length = static_cast<float>(rampLength);
  for (int32_t i = 0; i < kEnvSESlots; ++i) {
    EnvSESlot& s = slots[i];
    if (s.kind == kEnvSEFree) continue;
    Place(s, listener);
    // AddEnvSE can switch off a reused slot without touching its ramp, so the fade-out is begun
    // here. A ramp of -10 becomes 5, and -20 becomes 1.
    if (s.playState == 0) {
      if (s.ramp == 0)
        s.ramp = 1;
      else if (s.ramp < 0)
        s.ramp = std::max(1, s.ramp + kHalfRamp);
    }
    const float share = s.ramp == 0  ? 1.0f
                        : s.ramp > 0 ? static_cast<float>(rampLength - s.ramp) / length
                                     : static_cast<float>(-s.ramp) / length;
    // Both baseVolume and level are percentages, hence the 0.0001 below: 80 and 50 at full share
    // make 4000, sent as 0.4.
    const float volume = share * static_cast<float>(s.baseVolume) * static_cast<float>(level);
    // Comparing whole numbers spares a call on ticks where the volume hardly moves.
    if (static_cast<int32_t>(volume) != s.lastVolume) {
      s.lastVolume = static_cast<int32_t>(volume);
      // A source about to start has no sound yet.
      if (s.ramp != -1) table->sound->SetEffectVolume(s.soundId, volume * 0.0001f);
    }
    StepRamp(s, i);
  }
  // Runs after the loop because it compares the positions Place has just set for all slots.
  Cull(listener);
}

// Applies to every slot with this seId. Switching on leaves the ramp alone; Cull turns it into a
// fade-in at the end of the next update.
int32_t EnvSEController::SetEnvSEState(int32_t seId, int32_t state) {
  for (EnvSESlot& s : slots) {
    if (s.kind == kEnvSEFree || s.seId != seId || s.playState == state) continue;
    if (s.playState != 0) {
      if (s.ramp == 0)
        s.ramp = 1;
      else if (s.ramp < 0)
        s.ramp = -s.ramp;
    }
    s.playState = state;
  }
  return 0;
}

void EnvSEController::StopEnvSE(int32_t) {
  SoundInterface* sound = table != nullptr ? table->sound : nullptr;
  for (EnvSESlot& s : slots) {
    if (s.kind == kEnvSEFree) continue;
    // Copied first because the inner loop clears this slot too. Clearing all slots that share the
    // id means each sound is stopped once.
    const int32_t id = s.soundId;
    if (sound != nullptr) sound->StopEffect(id);
    for (EnvSESlot& other : slots) {
      if (other.kind != kEnvSEFree && other.soundId == id) other = EnvSESlot{};
    }
  }
}

// Maps the level to 0..1; the next UpdateEnvSE works it into the volumes.
void EnvSEController::SetEnvSEVolumeLevel(int32_t level) {
  optionFactor = static_cast<float>(std::clamp(level, 0, kSoundLevelMax)) / static_cast<float>(kSoundLevelMax);
}
