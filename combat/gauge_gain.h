// SP and EX gains of the party. Gains from hits travel to the HUD as orbs
// (150 SP or 1000 EX each) from the victim; an orb credits its value as a
// plain gain when it arrives. Sums stop at their caps and never leave the
// 32-bit range, however large a script's gain.
#pragma once

#include <cstdint>

class CCharMgr;
class GameMain;

// The hit chain's recent gains keep the last plain gains for the HUD,
// (amount, whole game clock) each.
constexpr int32_t kRecentSpGain = 0;
constexpr int32_t kRecentExGain = 1;
constexpr int32_t kRecentStunGain = 2;

// Negative amounts lower the SP gauge (not below 0). A plain gain (no
// attacker) raises it to at most 10000 and, unless silent, adds to the
// recent SP gain. A gain with an attacker grows by the chain bonus of the
// other party characters fighting the attacker's monster target (unless
// flat, and only when that target is the victim), scales by the difficulty,
// and for a party attacker (unless flat) by its SP percent and its
// weapon's SP bonus; it goes into the orb store, which throws an orb for
// each 150 while there is a victim.
void AddSP(GameMain* scene, int32_t amount, CCharMgr* attacker, CCharMgr* victim, int32_t silent, int32_t flat);
// The same for the EX gauge (game flag 435, 0 to 100000) with orbs of 1000:
// positive gains do nothing while game flag 440 is 0; a plain gain that
// fills the gauge starts the full-gauge effect on the leader and its sound
// (not while an event holds the field); the EX percent takes the place of
// the SP bonuses, and a flat gain skips the chain, the scale and the
// percent.
void AddEXGauge(GameMain* scene, int32_t amount, CCharMgr* attacker, CCharMgr* victim, int32_t silent, int32_t flat);
