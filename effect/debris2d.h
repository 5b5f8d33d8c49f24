// Loose pieces in the placed-object array: money, orbs and dropped items
// that fall, bounce and are picked up. So far the piece's set-up and the
// game scene's count of live pieces; their flight and pick-up come with
// the effects.
#pragma once

#include <cstdint>

#include "actor/arrange_base.h"

class CDebris2D : public CArrangeBase {
public:
  // Notes the scene's count of drop pieces as it stands.
  CDebris2D();
  // Lowers the scene's count, never below 0.
  ~CDebris2D() override;

  // A drop of the kind at the position, with its item or amount word and value.
  virtual void SetupDrop(int32_t dropKind, const Vec4* at, uint32_t word, float value);
  // The pick-up step the first update pass runs before the piece's update;
  // it acts on dropped items only.
  void UpdateItemDrops();

  int32_t dropKind = 0;
  uint32_t word = 0;
  float value = 0.0f;
  int32_t countAtStart = 0;
};
