// The monster bases: CMonster under every monster and boss, the rule-table
// monsters and the three boss families. Their AI, actions and deaths come
// with the enemy work; here they have their place in the class tree.
#pragma once

#include "actor/char_mgr.h"

class CMonster : public CCharMgr {
public:
  int IsMonster() override { return 1; }

  // Returns left to a monster that comes back after death; its death sets
  // it and each return counts it down.
  int8_t resurrectionCount = 0;
};

// A monster driven by its rule table alone.
class CMonsSAI : public CMonster {};

// The first boss family, and the base of the other two.
class CBossSAI : public CMonster {};

// The second boss family.
class CBossSAI_C : public CBossSAI {};

// The third boss family.
class CBossKUtils : public CBossSAI {};

class CMonsB099Base : public CMonsSAI {};
