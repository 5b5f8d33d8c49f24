// Stand-in for the character class of the actor core, holding only what the
// script system reads of a character until the actor core exists. The
// queries are virtual here so that a test can answer them.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct ScriptValue;
struct MemberBlock;

// The ailment timers of a character; its member block keeps a copy while the
// character is away.
struct AilmentState {
  float timers[15];
};
static_assert(sizeof(AilmentState) == 60);

// One of a character's two animation layers.
struct AnimLayer {
  int32_t prevAnim = -1;     // the animation played before the last change
  int32_t requestAnim = -1;  // pending request; -1 none
  int32_t attackInput = 0;
  uint32_t actFlags = 0;
};

class CCharMgr {
public:
  virtual ~CCharMgr() = default;

  virtual Vec4* GetPos() { return &position; }
  // The OR of both layers' act flags.
  virtual uint32_t GetActFlags() { return layers[0].actFlags | layers[1].actFlags; }
  // Reads one character property or work value by index; an index the
  // character does not know leaves out unchanged.
  virtual void GetInfo(ScriptValue* out, int32_t index) {
    (void)out;
    (void)index;
  }
  virtual int32_t IsKey(int32_t layer) {
    (void)layer;
    return 0;
  }
  virtual int32_t IsMoving() { return 0; }
  virtual int32_t IsWalking() { return 1; }

  char name[32] = {};
  uint32_t kind = 0;      // 1 party character, 4 monster
  uint32_t typeCode = 0;  // the factory's object kind
  Vec4 position{};
  Vec4 moveVector{};
  float currentSpeed = 0.0f;
  int32_t condLayer = 0;  // the layer whose condition ran last
  AnimLayer layers[2];
  MemberBlock* memberBlock = nullptr;  // party characters only
  AilmentState ailments{};
  uint32_t memberWord = 0;   // the character word its member block keeps
  float memberValue = 0.0f;  // the character float its member block keeps as a whole number
};
