// The emotion balloons over characters' heads ("!", "?", notes ...). So far
// the manager's record and its start; the balloons themselves come with the
// effects' own work.
#pragma once

#include <cstdint>

#include "core/sys/sema.h"

class CGame;

struct EmotionBalloonMgr {
  CGame* game;
  Sema lock;
  int32_t liveCount;  // balloons in use
};

// Links the game, creates the lock and frees every balloon.
void EmoBalloonInit(EmotionBalloonMgr* manager, CGame* game);
// Frees every balloon and deletes the lock.
void EmoBalloonRelease(EmotionBalloonMgr* manager);
