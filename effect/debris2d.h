// Loose pieces in the placed-object array: money, orbs and dropped items
// that fall, bounce and are picked up. So far the piece's set-up and its
// share of the game scene's live-piece count; their flight and pick-up
// come with the effects.
#pragma once

#include <cstdint>

#include "actor/arrange_base.h"

// Arrangement ids of pieces start here, plus the live-piece count.
constexpr int32_t kDebrisArrangeIdBase = 500;

class CDebris2D : public CArrangeBase {
public:
  // Kind word 0x20000 until set up; its arrangement id spreads its floor
  // checks and is the live-piece count (which already counts it) + 500.
  CDebris2D();
  // Lowers the scene's live-piece count, never below 0.
  ~CDebris2D() override;
  void SetPos(float x, float y, float z) override { position = Vec4::Vec4XYZW(x, y, z, 1.0f); }
  void SetPosV(const Vec4* v) override { SetPos(v->x, v->y, v->z); }

  // A piece of the item at the position with its kind word and launch-speed
  // factor.
  virtual int SetupDrop(int32_t itemId, const Vec4* at, uint32_t kindWord, float speedFactor);

  uint32_t itemId = 0;
  float speedFactor = 0.0f;
};
