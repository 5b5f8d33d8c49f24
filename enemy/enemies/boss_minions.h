// The minions of two bosses. Pillars that cost their boss HP and bring on
// its fourth attack when they fall; floaters that rise to their height,
// glow while charging and are revived by their boss; three guards whose
// falls change their boss's attacks and end its first phase; and a summoned
// fighter that deals its own attacks and joins its boss's joint move.
// A minion placed without its boss keeps to itself: it registers and
// reports nowhere.
#pragma once

#include <cstdint>

#include "enemy/boss3/boss_kutils.h"
#include "enemy/core/monster.h"

class CMonsB003;
class CMonsB007;

class CMonsE5320 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  int ProcessDeath(int32_t think) override;
  void AISetup() override;

  CMonsB003* boss = nullptr;
  uint8_t deadFlag = 0;
};

class CMonsE5321 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  int Think() override;

  CMonsB003* boss = nullptr;
  uint8_t deadFlag = 0;
  float glow = 0.0f;
  float glowPhase = 0.0f;
};

class CMonsE700X : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  int Think() override;

  CMonsB007* boss = nullptr;
  uint8_t deadFlag = 0;
};

class CMonsE7009 : public CBossKUtils {
public:
  enum Phase : int32_t { kFree = 0, kJointOrdered = 3, kJointPlayed = 4 };
  int AIStep(int32_t think) override { return GatedQueueAIStep(think); }
  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;
  // Looks up the nine motions by name.
  void FindMotions();

  CMonsB007* boss = nullptr;
  uint8_t deadFlag = 0;
  int32_t motions[9] = {};
  float attackTimer = 0.0f;
  uint8_t ready = 0;
  int32_t phase = 0;
  int32_t deck[3] = {};
  int32_t deckIndex = 0;
};
