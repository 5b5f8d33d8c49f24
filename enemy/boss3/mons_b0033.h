// A boss with two breakable arms and a core: a broken arm glows, fades and
// regrows after a while; its attacks depend on which arms are whole, the
// target's distance band and per-cent draws. Felled, it transforms: the
// arms go for good, its two partners die, its HP refills from the core and
// it fights on in a short cycle of core attacks and moves.
#pragma once

#include <cstdint>

#include "enemy/boss3/boss_kutils.h"

class CMonsB0033 : public CBossKUtils {
public:
  // One breakable piece: up to three nodes, its part in the part list.
  struct PartRecord {
    ModelNode* nodes[3];
    int32_t part;       // -1 none
    float breakTimer;   // -1 while whole; 0..21 the break; 21 broken
    float brokenTime;   // ticks since the break finished
  };
  // The figures of one difficulty.
  struct Tuning {
    float waitAfterAttack;
    float regrowAfter;
    float turnRates[3];  // degrees a tick of the core attacks 1 to 3
    int32_t coreValue;
  };
  enum : int32_t {
    kRightArm = 0,
    kLeftArm = 1,
    kCore = 2,
    kBody = 3,
  };
  // The figures of difficulty 1..4 (others clamp).
  static const Tuning& TuningFor(int32_t difficulty);

  int Draw(void* renderContext, CTexMgr* texMgr, int32_t flags) override;
  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;

  // Ticks the arm (0 or 1) has lain broken; 0 while it is whole or breaking.
  int32_t ArmBrokenTime(int32_t arm);
  // The arm grows back whole.
  void RestoreArm(int32_t arm);
  // The two partners "e5300_1" and "e5300_2" die where they stand.
  void KillPartners();
  // Writes the additive tint into the node and all its descendants.
  static void SetNodeTint(ModelNode* node, const Vec4& tint);

  // HP of the part of the record, or 0 without one.
  float PartHp(int32_t record);

  int32_t motions[21] = {};
  PartRecord partRecords[4] = {};
  NodeMatrixHook rightHook, leftHook;
  uint8_t regrowLatch = 0;
  uint8_t atk6Used = 0;
  uint8_t coreFlag = 0;
  uint8_t refillStarted = 0;
  uint8_t freeTurn = 0;
  float refill = 0.0f;
  int32_t coreCounter = 0;
  int32_t attackState = 0;
  float waitTimer = 0.0f;
  int32_t lastAttack = 0;
  uint8_t coreActive = 0;

private:
  void Transform();
  void StepArm(int32_t arm, float step);
  void StepCore(float step);
  void PlanCore();
  // One choice of the attack state (0 none).
  int32_t Choose(int32_t band, float diff, float hpPercent);
  int32_t FarTests(int32_t band, float hpPercent);
  void SetPartHp(int32_t record, float hp, float maxHp);
};
