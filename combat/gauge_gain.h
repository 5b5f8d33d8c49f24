// SP and EX gains of the party. Gains from hits travel to the HUD as orbs
// (150 SP or 1000 EX each) from the victim; an orb credits its value as a
// plain gain when it arrives. The chain and difficulty bonuses on hits are
// not applied here yet: hits add their amount to the orb stores as given.
#pragma once

#include <cstdint>

class CCharMgr;
class GameMain;

// Negative amounts lower the SP gauge (not below 0); a plain gain (no
// attacker) raises it to at most 10000; a gain with an attacker goes into
// the orb store, which throws an orb for each 150 while there is a victim.
void AddSP(GameMain* scene, int32_t amount, CCharMgr* attacker, CCharMgr* victim, int32_t silent, int32_t flat);
// The same for the EX gauge (game flag 435, 0 to 100000) with orbs of 1000;
// a gain does nothing while game flag 440 is 0.
void AddEXGauge(GameMain* scene, int32_t amount, CCharMgr* attacker, CCharMgr* victim, int32_t silent, int32_t flat);
