// The monster scene with a way to place a boss rig, activated and set up as
// the first think leaves a boss, and to choose the difficulty.
#pragma once

#include "game/scene/game.h"
#include "tests/support/boss_rig.h"
#include "tests/support/monster_fixture.h"

class BossRigFixture : public MonsterFixture {
protected:
  // A rig of the monster number at the place, full HP 100, activated and
  // set up (every timer 0, tier by the difficulty).
  BossRig* Rig(uint32_t number = 0x83, Vec4 at = Vec4{0.0f, 0.0f, 0.0f, 1.0f}) {
    auto* rig = new BossRig();
    Place(*rig, number, at);
    rig->work.activated = 1;
    rig->AISetup();
    return rig;
  }
  // Difficulty 1..4 by the flag word's bits.
  void Difficulty(int32_t level) {
    static constexpr uint32_t kBits[5] = {0, 0x4, 0x0, 0x1, 0x2};
    game.flags.words[kDifficultyFlag] = kBits[level];
  }
};
