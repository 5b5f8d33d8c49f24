// The object list of an arrangement: typed field lists that place
// characters, field objects, trigger volumes, event nodes, prop groups,
// scattered props, node settings, point lights, minimap icons, markers,
// hour zones and environment sounds, each made through its owner.
#pragma once

#include <cstdint>

struct ArbReader;

// The type codes of an entry's fields; any other code carries no value.
enum ArgFieldKind : uint32_t {
  kArgFieldFloat = 0x7FFD,
  kArgFieldInt = 0x7FFE,
  kArgFieldString = 0x7FFF,
};

// Slots per type: fields past this many are read over and not kept.
constexpr int32_t kArgSlots = 20;
constexpr float kArgNoFloat = -1.0e7f;
constexpr int32_t kArgNoInt = -10000000;

// One entry after its opening code. Field n fills slot n of its type's
// array; the other two keep their defaults there. Strings point into the
// file held in memory and are null when absent.
struct ArgEntry {
  uint32_t kind = 0;
  float f[kArgSlots];
  int32_t i[kArgSlots];
  const char* s[kArgSlots];

  ArgEntry() { Clear(); }
  void Clear();
};

// Reads kind, count and fields. False when the bytes do not hold them. A
// string whose bytes do not end in their zero is taken as absent.
bool ReadArgEntry(ArbReader& in, ArgEntry& out);

// What an entry's kind word places, in the order the kinds are tested.
enum class ArgThing {
  kMemoryPoint,
  kLightObject,
  kWarpPoint,
  kTreasureBox,
  kDoor,
  kCharacter,
  kTriggerVolume,
  kScatteredProps,
  kPropGroupPart,
  kNodeMovement,
  kPointLight,
  kEventNode,
  kMinimapIcon,
  kEnvSound,
  kMarker,
  kHourZone,
  kIgnored,
};
ArgThing ArgThingOf(uint32_t kind);

// The largest number of cells a scattered-prop area may have: what one
// block of 64-byte cells can hold.
constexpr uint64_t kArgMaxPropCells = 0xFFFFFFFFull / 64;
// Samples from above of one scattered-prop area, over all its cells: a
// 1024 x 1024 grid. Bad steps or bounds would otherwise take hours of hit tests.
constexpr double kArgMaxPropSamples = 1024.0 * 1024.0;
