// The seven playable-character classes. Each is a CPlayer that changes only
// its attack distances, how its normal attack starts and which skill starts
// its special action; CMiren aims, CLudmerra opens shot windows and CPell
// heals instead of attacking.
#pragma once

#include <cstdint>

#include "actor/player.h"

class CVaro : public CPlayer {
public:
  static constexpr int32_t kSpecialSkill = 37;
  CVaro();
  void CheckLeash() override { PullBackOnLeash(); }
  void PreThink(int32_t arg) override;
  int IsAttacking() override { return GetActValue() != 0 ? 1 : 0; }
  // The attack of CVaro, CBrum and CHuld: "ANI_ATK0" on all layers,
  // "ANI_SWIMATK" while swimming.
  void StartAttack() override;
  int32_t StartSkillAction(const SkillRecord* skill) override;
};

class CBrum : public CPlayer {
public:
  static constexpr int32_t kSpecialSkill = 69;
  CBrum();
  void CheckLeash() override { PullBackOnLeash(); }
  void PreThink(int32_t arg) override;
  int IsAttacking() override { return GetActValue() != 0 ? 1 : 0; }
  void StartAttack() override;
  int32_t StartSkillAction(const SkillRecord* skill) override;
};

class CMiren : public CPlayer {
public:
  static constexpr int32_t kSpecialSkill = 101;
  CMiren();
  void CheckLeash() override { PullBackOnLeash(); }
  void PreThink(int32_t arg) override;
  int IsAttacking() override { return GetActValue() != 0 ? 1 : 0; }
  void StartAttack() override;
  int32_t StartSkillAction(const SkillRecord* skill) override;
  // The aim step, then the party AI's.
  int AIStep(int32_t think) override { return UpdateAim(think); }
  int UpdateAim(int32_t think);
  int ProcessDeath(int32_t think) override;
  void ForgetObject(CArrangeBase* object) override;
  // Values 37 (aim yaw) and 38 (aim pitch) in degrees; others as any
  // character's.
  int GetInfo(ScriptValue* out, int32_t index) override;
  int SetInfo(const ScriptValue* value, int32_t index) override;

  float aimYaw = 0.0f;    // radians, eased, in (-pi, pi]
  float aimPitch = 0.0f;  // radians, up positive, eased
  CCharMgr* aimTarget = nullptr;  // not owned
};

class CHuld : public CPlayer {
public:
  static constexpr int32_t kSpecialSkill = 133;
  CHuld();
  void CheckLeash() override { PullBackOnLeash(); }
  void PreThink(int32_t arg) override;
  int IsAttacking() override { return GetActValue() != 0 ? 1 : 0; }
  void StartAttack() override;
  int32_t StartSkillAction(const SkillRecord* skill) override;
};

// The game scene steers her shot while the window is open and the shot is
// not yet done; it then closes the window and sets shotDone to 2.
class CLudmerra : public CPlayer {
public:
  static constexpr int32_t kSpecialSkill = 165;
  CLudmerra();
  void CheckLeash() override { PullBackOnLeash(); }
  void PreThink(int32_t arg) override;
  int IsAttacking() override { return GetActValue() != 0 ? 1 : 0; }
  void StartAttack() override;
  int32_t StartSkillAction(const SkillRecord* skill) override;
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int Control(int32_t unused) override;
  void OnAttackInput() override { OpenShotWindow(); }
  void OpenShotWindow();

  int32_t shotDone = 0;    // 0, or 2 once a shot was steered in this window
  int32_t shotWindow = 0;  // ticks left; 0 closed
  float shotTickAcc = 0.0f;
};

class CVantile : public CPlayer {
public:
  static constexpr int32_t kSpecialSkill = 197;
  CVantile();
  void CheckLeash() override { PullBackOnLeash(); }
  void PreThink(int32_t arg) override;
  int IsAttacking() override { return GetActValue() != 0 ? 1 : 0; }
  void StartAttack() override;
  int32_t StartSkillAction(const SkillRecord* skill) override;
};

// Attacks nobody: heals the party members near the leader and regenerates.
class CPell : public CPlayer {
public:
  CPell();
  void CheckLeash() override { PullBackOnLeash(); }
  // The heal decision: 1 while attacking or when a heal starts.
  int IsAttacking() override;
  void StartAttack() override {}
  int AIStep(int32_t think) override;

  float healCooldown = 0.0f;  // ticks before the next heal may be decided
  // Index of "ANI_ATK0" in the animation set; -1 until found. Full width:
  // a kind with more than 127 animations must not wrap it negative.
  int32_t healAnim = -1;
};
