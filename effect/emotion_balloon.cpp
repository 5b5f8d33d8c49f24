#include "effect/emotion_balloon.h"

void EmoBalloonInit(EmotionBalloonMgr* manager, CGame* game) {
  manager->game = game;
  manager->lock.Create("emoballoon");
  manager->liveCount = 0;
}

void EmoBalloonRelease(EmotionBalloonMgr* manager) {
  manager->liveCount = 0;
  manager->lock.Destroy();
}
