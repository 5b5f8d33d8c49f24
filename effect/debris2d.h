// Loose pieces in the placed-object array: money, orbs and dropped items
// that are launched, fall, bounce on the map's floor, rest and show their
// item's icon with a round shadow, until their lifetime ends or the camera
// moves far away. Pieces are only made by deferred kind 39 from a request
// (game/maps/spawn_object.h); picking them up is the pick-up step's work.
#pragma once

#include <cstdint>

#include "actor/arrange_base.h"

struct GraphicSystem;

// Arrangement ids of pieces start here, plus the live-piece count.
constexpr int32_t kDebrisArrangeIdBase = 500;

// Kind words of pieces.
constexpr uint32_t kDebrisUnset = 0x20000;        // until set up: 300 ticks
constexpr uint32_t kDebrisCollectable = 0x10000;  // may be picked up: 1800 ticks
constexpr uint32_t kDebrisStruck = 0x40000;       // struck out of a group object: short fade, a sound at the end
constexpr uint32_t kDebrisKindBits = 0xF0000;

enum class DebrisMotion : uint32_t {
  Flying = 0,
  Resting = 1,
  Bouncing = 2,
  Settled = 3,
};

// The piece interface the pick-up step and the party's AI read.
class CDebris : public CArrangeBase {
public:
  virtual uint32_t GetItemId() = 0;
  virtual int IsExpired() = 0;
  virtual float GetAge() = 0;
  virtual uint32_t GetMotionState() = 0;
  virtual int HasIcon() = 0;
  virtual int SetupDrop(int32_t itemId, const Vec4* at, uint32_t kindWord, float speedFactor) = 0;
};

class CDebris2D : public CDebris {
public:
  // Named "deb2d", kind word 0x20000; its arrangement id spreads its floor
  // checks and is the live-piece count (which already counts it) + 500.
  CDebris2D();
  // Lowers the scene's live-piece count, never below 0.
  ~CDebris2D() override;

  int Reset() override { return 1; }
  // Near the camera's look-at point (|dx| + |dy| below 30) with an icon:
  // visible, its shadow point found below it. Otherwise it ends, unless
  // game flag 434 keeps far pieces.
  int UpdatePose(int32_t force) override;
  int Release() override { return 1; }
  // One tick of motion, lifetime and fade.
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  // The item's icon; nothing while not visible, without an icon or while
  // the shadow map is drawn.
  int Draw(void* renderContext, CTexMgr* texMgr, int32_t flags) override;
  // The round shadow under the piece, 153 opaque on the floor fading to 12
  // at 6 units or more above it.
  void DrawShadow(const Mat44* world, const Mat44* view, const Mat44* projection, float alphaFactor) override;
  // The same with the graphics and the system sheet given.
  void DrawShadowIn(GraphicSystem& gs, CTexMgr& tex, int32_t sheet, const Mat44* world, const Mat44* view,
                    const Mat44* projection, float alphaFactor);
  Vec4* GetPos() override { return &position; }
  void SetPos(float x, float y, float z) override;
  void SetPosV(const Vec4* v) override;

  uint32_t GetItemId() override { return itemId; }
  int IsExpired() override { return age > lifetime ? 1 : 0; }
  float GetAge() override { return age; }
  uint32_t GetMotionState() override { return static_cast<uint32_t>(motionState); }
  int HasIcon() override { return iconNo >= 0 ? 1 : 0; }
  // Launches the piece in a random direction at a speed times the factor;
  // 1800 ticks of life for collectable and struck pieces of a known item.
  int SetupDrop(int32_t itemId, const Vec4* at, uint32_t kindWord, float speedFactor) override;

  // Queues the piece's deletion (deferred kind 10, three frames on) and
  // marks it dead; pieces may be ended on several ticks before it goes.
  void End();

  uint32_t dead = 0;
  Vec4 shadowPoint{};
  Vec4 velocity{};  // per tick in x and y
  float drawAlpha = 0.0f;
  float verticalSpeed = 0.0f;
  float groundHeight = 0.0f;
  float age = 0.0f;
  float fadeTime = 0.0f;
  float lifetime = 0.0f;
  float alpha = 0.0f;
  DebrisMotion motionState = DebrisMotion::Flying;
  uint32_t itemId = 0;
  int32_t iconNo = 0;  // high byte the icon sheet, low byte the cell; -1 none
  uint32_t visible = 0;
};

