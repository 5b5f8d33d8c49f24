// Environment sounds: the looping sounds of a map, heard everywhere, at a
// fixed point, along a path of the map's model or inside an area of the map.
// Each tick every source is placed at the point of its shape nearest to the
// listener, only the two nearest placed sources sound, sources fade in and
// out over 30 ticks as they come and go, and a source whose sound stopped
// is started again.
//
// One controller lives in the game object; the map's arrangement adds the
// sources, the map loader and the map release stop them, the game scene
// runs the update once per tick. Everything runs on the game thread.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class SoundTable;
struct ModelNode;

constexpr int32_t kEnvSESlots = 16;
constexpr int32_t kEnvSEMaxActive = 2;
constexpr int32_t kEnvSERampTicks = 30;

// Source kinds; any other kind not 0 is a fixed point.
enum EnvSEKind : int32_t {
  kEnvSEFree = 0,
  kEnvSEEverywhere = 1,  // flat, never culled
  kEnvSEPath = 3,        // the point of a map-model node's path nearest to the listener
  kEnvSEBox = 5,         // the point of an event box nearest to the listener
};

// The ramp is a source's fade state: 0 steady; 1..F-1 fading out; F
// stopped; -1 a start is due; -2..-(F-1) fading in (F is the ramp length).
struct EnvSESlot {
  Vec4 position;       // where the source is heard now
  int32_t lastVolume;  // the volume last sent, 0..10000
  int32_t seId;
  int32_t kind;
  int32_t soundId;     // fades, volume changes and stops address the sound by it
  int32_t ramp;
  int32_t baseVolume;  // percent
  float distanceScale;
  int32_t playState;   // 0 switched off
  ModelNode* node;     // path sources
  int32_t boxIndex;    // box sources: the map's event box, -1 for none
};

class EnvSEController {
public:
  // Frees every slot and takes the defaults: two sources at once, fades of
  // 30 ticks, full volume and option level.
  void InitEnvSE(SoundTable* soundTable);
  // One source of the map. A source heard everywhere whose SE already has
  // one keeps that slot (and its sound). 1, or 0 when all 16 are taken.
  int32_t AddEnvSE(int32_t seId, int32_t kind, int32_t soundId, int32_t baseVolume, int32_t playState,
                   float distanceScale, const Vec4* position, ModelNode* node, int32_t boxIndex);
  // Once per tick, with the listener's position.
  void UpdateEnvSE(const Vec4& listener);
  // Switches the sources of an SE on or off; a source switched off fades
  // out, one switched on fades back in when it is near enough. Returns 0.
  int32_t SetEnvSEState(int32_t seId, int32_t state);
  // Stops every source's sound and frees every slot.
  void StopEnvSE(int32_t ignored);
  // The SE option level 0..9.
  void SetEnvSEVolumeLevel(int32_t level);

  EnvSESlot slots[kEnvSESlots]{};
  int32_t maxActive = kEnvSEMaxActive;
  int32_t rampLength = kEnvSERampTicks;
  int32_t volumePercent = 100;
  float optionFactor = 1.0f;
  SoundTable* table = nullptr;

private:
  void Place(EnvSESlot& slot, const Vec4& listener);
  void StepRamp(EnvSESlot& slot, int32_t index);
  void Cull(const Vec4& listener);
};

// The sort order of pointers to floats: 1 when a's float is larger, 0 when
// equal, -1 when smaller.
int CompareFloatPtr(const void* a, const void* b);
