// A boss of the second family for tests of its bosses: the family's base
// with the four pieces bosses carry (fight camera, minion pool, after-images,
// flight), placed alive and activated as the first think leaves a boss, with
// the motion changes it reports, the camera blocks it pushed and the
// after-images it would draw recorded.
#pragma once

#include <utility>
#include <vector>

#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_mixins.h"
#include "field/camera_system.h"
#include "shell/game_main.h"
#include "tests/support/monster_fixture.h"

class BossRig : public Recorded<CBossSAI_C>, public CBossC_Camera, public CBossC_Zanzo, public CBossC_Flying {
public:
  BossRig() { CBossC_Flying::boss = this; }

  void OnMotionChanged(int32_t now, int32_t before) override { motionChanges.emplace_back(now, before); }

  // The camera pushed with the arguments most bosses give; a pushed block
  // is kept.
  bool PushCamera(float extra = 1.5f, float limitA = 0.0f, float limitB = 6.283186f, float orbit1 = 20.0f,
                  float orbit2 = 3.0f) {
    const bool pushed = CBossC_Camera::Update(this, extra, limitA, limitB, orbit1, orbit2);
    if (pushed) cameraBlocks.push_back(GetGameMain()->camera.specialParams);
    return pushed;
  }
  // The after-images a draw now shows, newest first.
  std::vector<ZanzoImage> Images() const {
    ZanzoImage out[kZanzoImages];
    const int32_t n = LiveImages(out);
    return {out, out + n};
  }
  // One boss update: the base, then the pieces as the bosses run them.
  void Tick() {
    CBossSAI_C::Update(0, 1, 0);
    CBossC_Flying::Update();
    CBossC_Zanzo::Update();
    summon.Update();
  }

  CBossC_Summon summon;
  std::vector<std::pair<int32_t, int32_t>> motionChanges;
  std::vector<SpecialCameraBlock> cameraBlocks;
};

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
