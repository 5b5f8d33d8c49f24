// The monster and boss classes the object factory makes, in their
// families. The ordinary enemies have their own header; here the others
// carry the AI step each class runs and what their destructors release:
// the minion pool of CMonsB005, CMonsB052 and CMonsB053 and the
// after-images of CMonsB008 and CMonsB053.
#pragma once

#include "enemy/boss1/mons_b000.h"
#include "enemy/boss1/mons_b901.h"
#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_mixins.h"
#include "enemy/boss2/mons_b002.h"
#include "enemy/boss2/mons_b0042.h"
#include "enemy/boss2/mons_b004.h"
#include "enemy/boss2/mons_b005.h"
#include "enemy/boss2/mons_b008.h"
#include "enemy/boss3/boss_kutils.h"
#include "enemy/boss3/mons_b003.h"
#include "enemy/boss3/mons_b0033.h"
#include "enemy/boss3/mons_b007.h"
#include "enemy/boss3/mons_b055.h"
#include "enemy/core/monster.h"
#include "enemy/enemies/boss_minions.h"
#include "enemy/enemies/enemies.h"

// The first boss family.
class CMonsB001 : public CBossSAI {};
class CMonsB0032 : public CBossSAI {};
class CMonsB050 : public CBossSAI {};

// The second boss family.
class CMonsB006 : public CBossSAI_C, public CBossC_Camera {};
class CMonsB900 : public CBossSAI_C {};

class CMonsB052 : public CBossSAI_C, public CBossC_Camera {
public:
  CBossC_Summon summon;
};

// Built on CMonsB052.
class CMonsE0211 : public CMonsB052 {
public:
  int AIStep(int32_t think) override { return GatedQueueAIStep(think); }
};

// The minion pool goes before the after-images.
class CMonsB053 : public CBossSAI_C, public CBossC_Camera, public CBossC_Zanzo, public CBossC_Flying {
public:
  int Draw(void* renderContext, CTexMgr* texMgr, int32_t flags) override {
    return DrawWithAfterImages(*this, *this, renderContext, texMgr, flags);
  }
  CBossC_Summon summon;
};

// The third boss family.
class CMonsB054 : public CBossKUtils {};
