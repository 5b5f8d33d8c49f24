// The monster and boss classes the object factory makes, in their
// families. The ordinary enemies have their own header; here the others
// carry the AI step each class runs and what their destructors release:
// the minion pool of CMonsB005, CMonsB052 and CMonsB053 and the
// after-images of CMonsB008 and CMonsB053.
#pragma once

#include "enemy/boss1/mons_b000.h"
#include "enemy/boss1/mons_b001.h"
#include "enemy/boss1/mons_b0032.h"
#include "enemy/boss1/mons_b050.h"
#include "enemy/boss1/mons_b901.h"
#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_mixins.h"
#include "enemy/boss2/mons_b002.h"
#include "enemy/boss2/mons_b0042.h"
#include "enemy/boss2/mons_b004.h"
#include "enemy/boss2/mons_b006.h"
#include "enemy/boss2/mons_b005.h"
#include "enemy/boss2/mons_b008.h"
#include "enemy/boss2/mons_b053.h"
#include "enemy/boss2/mons_b052.h"
#include "enemy/boss2/mons_b900.h"
#include "enemy/boss3/boss_kutils.h"
#include "enemy/boss3/mons_b003.h"
#include "enemy/boss3/mons_b0033.h"
#include "enemy/boss3/mons_b054.h"
#include "enemy/boss3/mons_b007.h"
#include "enemy/boss3/mons_b055.h"
#include "enemy/core/monster.h"
#include "enemy/enemies/boss_minions.h"
#include "enemy/enemies/enemies.h"
#include "enemy/enemies/mons_e0211.h"
