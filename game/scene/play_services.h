// The small services that the game scene's tick runs during free play: the
// held item's effects, the retry checkpoint, the leader's step with its
// timers, menus and lock-on sights, the fast-forward of events, the party's
// special-action mode, the dynamic lights, the hit-combo expiry, the
// attack-mash gauge of event scripts and the leader's screen-effect gauge.
// Each reads and writes the scene's and the game object's fields; the tick
// (game/scene/game_tick.cpp) says when each runs.
#pragma once

#include <cstdint>

class CGame;
class GameMain;
struct Mmv3Player;

constexpr int32_t kVoiceKinds = 12;
constexpr int32_t kEventNameChars = 32;
// The play timers stop here: 999:59:99 on the clock.
constexpr int32_t kPlayTimerCap = 1799999;

// An MMV3 movie an event plays over the field (1144 bytes from the back of
// the arena); its texture slot goes back through the deferred-release
// queue once the movie has ended.
struct SceneMoviePlayer {
  Mmv3Player* player = nullptr;  // null none
  int32_t texture = -1;          // -1 none
  uint16_t phase = 0;
  uint8_t layout = 0;
  uint8_t order = 0;
};

// The gauge an event's "EventAttack" fills by mashing "Attack".
struct MashGauge {
  int32_t duration;  // ticks; the gauge runs while positive
  int32_t mode;      // 0 decays by rate, 1 fill to the top, 2 balance
  uint32_t flag;     // the flag that gets the value in per mille; 5000 and up none
  int32_t maximum;
  float rate;
  int32_t elapsed;
  float value;
};

// The running hit chain the HUD shows (the leader's side and the other
// members'), the damage the party dealt and took, and the recent SP, EX and
// stun gains. The scene closes the chain 60 ticks after its last hit.
struct ChainTally {
  int32_t lastHitTick;  // the game clock, whole ticks
  int32_t countB;       // at most 1000
  int32_t countA;       // at most 1000
  int32_t bestB;
  int32_t bestA;
  int32_t hits;
  int32_t memberHits;
  float damageDealt;
  float memberDamageDealt;
  float partyDamage;
  float memberPartyDamage;
  int32_t recentGains[3][2];  // (amount, tick); each cleared 60 ticks after its tick
};

// The effect played at the leader while the leader-blink timer passes a
// multiple of 15.
constexpr int32_t kLeaderBlinkEffect = 100270;
// Deferred commands of the engine-message callback the services queue.
constexpr uint32_t kAtodeAreaItem = 41;
constexpr uint32_t kAtodeLeaderSwitch = 33;
constexpr uint32_t kAtodeBigMap = 45;

// How a field menu opens: the camp, or the system menu in its place.
struct CampOpening {
  bool systemMenu = false;  // "SYSTEMMENU" in place of "CAMPMENU"
  // Given: the backdrop captured before still serves; the word is set to 1
  // in place of a capture and no sound plays.
  int32_t* quietMark = nullptr;
  bool endColourReturn = false;  // the colour return stops too
};
// Closes what was current and opens the menu as the current window. False
// when the layout table lacks the menu's block: no menu mode is set.
bool OpenCampWindow(CGame& game, GameMain& scene, const CampOpening& how);
// The camp (or the system menu outside time attack), which also ends the
// colour return. From the map screen the camp focuses its map button, and
// neither captures the backdrop nor plays the sound.
bool OpenCampMenu(CGame& game, GameMain& scene, int32_t fromMap);
// Party shrink and the area item, every tick of play without game over.
void HeldItemEffects(CGame& game, GameMain& scene);
// Whether the shrinking item (736) and the area item (735) hold.
bool ShrinkItemHolds(const CGame& game, const GameMain& scene);
bool AreaItemHolds(const CGame& game, const GameMain& scene);
// A restored state takes both at once: a shrunk party at its full depth,
// the area item's mark set without its command.
void SettleHeldItemEffects(const CGame& game, GameMain& scene);
// The retry checkpoint: under the game's lock, a request (flag 437) is
// served only with no map change, no event running and no event queued.
void RetryCheckpointRequest(CGame& game, GameMain& scene);
// The controlled character's step; false when it left a message window or
// a menu holding the field, which ends the field step.
bool LeaderStep(CGame& game, GameMain& scene, int32_t lastTick);
// While an event holds the controls: the fast-forward counter and latch.
void EventControlStep(CGame& game, GameMain& scene, int32_t lastTick);
// The party's special-action mode and the clean-up while play is blocked.
void PartyActionMode(CGame& game, GameMain& scene);
// Every tick: restricted mode holds while flag 546 is set with tool 735 and
// either state bit 0x100 is clear or flag 563 is set.
void RestrictedModeStep(const CGame& game, GameMain& scene);
// The six nearest-in-array point lights for the renderer (settings byte 50).
void BuildLightList(CGame& game, GameMain& scene);
// Ends the current string of hits 60 ticks after the last one.
void ChainTallyExpiry(const CGame& game, GameMain& scene);
// The event command "EventAttack": mode, duration in ticks, flag, maximum
// and rate in thousandths.
void SetEventAttack(GameMain& scene, int32_t mode, int32_t duration, uint32_t flag, int32_t maximum,
                    int32_t rateMilli);
void MashGaugeStep(CGame& game, GameMain& scene);
void LeaderEffectGaugeStep(const CGame& game, GameMain& scene);
// The two movie players of the field step.
void StepSceneMovies(CGame& game, GameMain& scene);
// Closes the movie's player and hands its texture to the deferred release.
void CloseSceneMovie(CGame& game, SceneMoviePlayer& movie);
// Both movies of the scene: a map change or the scene's end stops them.
void CloseSceneMovies(GameMain& scene);
