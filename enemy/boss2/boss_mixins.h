// Pieces that bosses of the second family carry: a fight camera of five
// eased values, the minions they call in, after-images that trail them and
// vertical flight.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "render/model_view.h"

class CBossSAI_C;
class CMonster;
struct Mat44;

// One eased camera value: from start to end as position runs 0..1.
struct BossCameraTween {
  float start, end, output, position, rate;
};

constexpr int32_t kBossCameraChannels = 5;

// A second base of the boss: the fight camera pushed into the camera's
// special mode each frame.
class CBossC_Camera {
public:
  // Distance 16, field of view 36 degrees, 4, 0 and 8 degrees, settled;
  // mode 1, applied while the hold runs, orbit and extra words on.
  void Reset();
  // Channels whose target changed start again from their output; every
  // channel takes the common rate.
  void SetTargets();
  // Every channel at rest on its target: start, end and output the target,
  // position 1, the block's rate.
  void Snap();
  // One tick of every channel's smooth step.
  void Advance();
  // Pushes the block to the camera; false when nothing was pushed (a
  // frozen game, a dying boss, or state 3).
  bool Update(CBossSAI_C* boss, float extra, float limitA, float limitB, float orbit1, float orbit2);

  BossCameraTween tween[kBossCameraChannels]{};
  int32_t state = 0;  // 0 while holding, 1 steady, 2 once, 3 off
  int32_t hold = 0;   // updates
  int32_t mode = 0;   // special camera mode 1..3
  float target[kBossCameraChannels]{};
  float rate = 0.0f;
  Vec4 lookAt{};  // the block's look-at pointer points here
  uint8_t orbitOn = 0;
  uint8_t orbitWord = 0;
  uint8_t extraOn = 0;
};

struct SummonRecord {
  CMonster* monster;
  float delayLeft;  // ticks
  int32_t state;    // 0 free, 1 reserved, 2 waiting for the appear delay, 99 living
  Vec4 position;
};

constexpr int32_t kSummonFree = 0;
constexpr int32_t kSummonReserved = 1;
constexpr int32_t kSummonWaiting = 2;
constexpr int32_t kSummonLiving = 99;

// A member of the boss: the pool of its minions.
class CBossC_Summon {
public:
  CBossC_Summon() = default;
  virtual ~CBossC_Summon();
  CBossC_Summon(const CBossC_Summon&) = delete;
  CBossC_Summon& operator=(const CBossC_Summon&) = delete;

  // Allocates the records and adopts the living, unparked monsters of the
  // type code already placed. A failed allocation leaves capacity 0.
  void Setup(CBossSAI_C* owner, int32_t code, int32_t count, int32_t effect, int32_t sound, float delay);
  // The index of the record reserved for the position, -1 when none is free.
  int32_t Reserve(const Vec4& position);
  // Clears up after the boss and its faded minions and brings reserved
  // ones in: the index of the record whose minion appeared, else -1.
  int32_t Update();
  // The monster joins at the boss's level as the record's minion.
  void Adopt(SummonRecord& record, CMonster* monster, const Vec4& position);
  int32_t CountFree() const;

  int32_t typeCode = 0;  // the minions' factory code
  int32_t capacity = 0;
  CBossSAI_C* boss = nullptr;
  int32_t appearEffect = -1;
  int32_t appearSound = -1;
  float appearDelay = 0.0f;
  SummonRecord* records = nullptr;  // null while capacity is 0
};

constexpr int32_t kZanzoImages = 3;

// A live after-image in drawing order: its view index and its alpha.
struct ZanzoImage {
  int32_t index;
  float alpha;
};

// A second base of the boss: three translucent after-images.
class CBossC_Zanzo {
public:
  CBossC_Zanzo() = default;
  virtual ~CBossC_Zanzo();
  CBossC_Zanzo(const CBossC_Zanzo&) = delete;
  CBossC_Zanzo& operator=(const CBossC_Zanzo&) = delete;

  // Builds the three views on the owner's model, posed as it is now.
  void Attach(CMonster* who);
  // Ages the images; on every fourth tick a new one is captured while the
  // life is above 0.
  void Update();
  // The images drawn, newest first; the count.
  int32_t LiveImages(ZanzoImage out[kZanzoImages]) const;
  void Draw(const Mat44* view, const Mat44* camera);

  CMonster* owner = nullptr;
  ModelView views[kZanzoImages]{};
  float opacities[kZanzoImages]{};
  int32_t life = 0;  // ticks each new image lives; 0 stops capturing
  int32_t ticksLeft[kZanzoImages]{};
  int32_t initialLife[kZanzoImages]{};
  int8_t next = 0;
  uint8_t active = 0;
};

// A second base of the boss: height above the ground moved by accelerate,
// cruise and brake phases.
class CBossC_Flying {
public:
  // mode 1 accelerate then brake, 2 full speed then brake, 3 accelerate, 4
  // full speed; nothing when the target is within 0.01 of the current one.
  void Start(int32_t newMode, float wanted, float speed, float accel);
  // One boss update, after the base update.
  void Update();
  // Script work variable 33 becomes (old & ~mask) | code.
  void SetPoseCode(int32_t mask, int32_t code);
  // Script work variable 33 AND mask; 0 with no boss.
  int32_t GetPoseCode(int32_t mask) const;

  CBossSAI_C* boss = nullptr;
  int32_t flightMode = 0;  // 0 none
  int32_t flightPhase = 0;  // 0 idle, 1 accelerating, 2 cruising, 3 braking
  float startHeight = 0.0f;
  float targetHeight = 0.0f;
  float height = 0.0f;
  float velocity = 0.0f;  // per tick
  float maxSpeed = 0.0f;  // negative when descending
  float acceleration = 0.0f;
  float floor = 0.0f;
};
