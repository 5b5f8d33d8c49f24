// A boss of the second family for tests and benchmarks of its bosses: the
// family's base with the four pieces bosses carry (fight camera, minion
// pool, after-images, flight). Its update runs the base, then the pieces as
// the bosses run them; it records the motion changes it reports, the
// camera blocks it pushed and the motions it is asked for.
#pragma once

#include <utility>
#include <vector>

#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_mixins.h"
#include "field/camera_system.h"
#include "game/scene/game_main.h"
#include "tests/support/motion_recorder.h"

class BossRig : public MotionRecorder<CBossSAI_C>, public CBossC_Camera, public CBossC_Zanzo, public CBossC_Flying {
public:
  BossRig() { CBossC_Flying::boss = this; }

  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override {
    const int result = CBossSAI_C::Update(think, lastTick, alwaysActive);
    CBossC_Flying::Update();
    CBossC_Zanzo::Update();
    summon.Update();
    CBossC_Camera::Advance();
    PushCamera();
    return result;
  }
  void OnMotionChanged(int32_t now, int32_t before) override { motionChanges.emplace_back(now, before); }

  // The camera pushed with the arguments most bosses give; a pushed block
  // is kept.
  bool PushCamera(float extra = 1.5f, float limitA = 0.0f, float limitB = 6.283186f, float orbit1 = 20.0f,
                  float orbit2 = 3.0f) {
    const bool pushed = CBossC_Camera::Update(this, extra, limitA, limitB, orbit1, orbit2);
    if (pushed && recordCamera) cameraBlocks.push_back(GetGameMain()->camera.specialParams);
    return pushed;
  }
  // The after-images a draw now shows, newest first.
  std::vector<ZanzoImage> Images() const {
    ZanzoImage out[kZanzoImages];
    const int32_t n = LiveImages(out);
    return {out, out + n};
  }

  CBossC_Summon summon;
  std::vector<std::pair<int32_t, int32_t>> motionChanges;
  std::vector<SpecialCameraBlock> cameraBlocks;
  bool recordCamera = true;  // a benchmark turns the record off
};
