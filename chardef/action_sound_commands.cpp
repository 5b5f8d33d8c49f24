// The sound commands of the action scripts: sounds at a point turned with
// the character or without one, timed sound containers, footsteps that
// alternate between characters, and battle voices. The game's mute word
// silences the placed and continuous ones; a hidden party member makes
// none of its own.
#include "actor/char_mgr.h"
#include "actor/voices.h"
#include "chardef/action_installers.h"
#include "effect/efx_cont.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"

namespace {

constexpr uint32_t kStateSwimming = 0x80000;
constexpr float kFootstepTicks = 30.0f;

int32_t I(const ActionContext* x, int32_t i) { return ActionArgInt(x, i); }
float F(const ActionContext* x, int32_t i) { return ActionArgFloat(x, i); }

bool Muted() {
  const CGame* game = GetGame();
  return game != nullptr && game->scriptSoundMute != 0;
}

int32_t PlaySE(CCharMgr* c, ActionContext* x) {
  CGame* game = GetGame();
  if (game == nullptr || HiddenMember(c) || Muted() || !ActsOnLayer(I(x, 0), x)) return kActionGoOn;
  Vec4 at = Vec4::Vec4XYZ(F(x, 2), F(x, 3), F(x, 4));
  at.RotateZ(-c->motion.yaw);
  const Vec4& p = *c->GetPos();
  const float position[3] = {at.x + p.x, at.y + p.y, at.z + p.z};
  game->soundTable.PlaySEOrVoiceAt(I(x, 1), position, I(x, 5), I(x, 6), 0, 0, 1.0f, 0);
  return kActionGoOn;
}

int32_t PlaySE2(CCharMgr* c, ActionContext* x) {
  CGame* game = GetGame();
  if (game == nullptr || HiddenMember(c) || Muted() || !ActsOnLayer(I(x, 0), x)) return kActionGoOn;
  game->soundTable.PlaySEOrVoice(I(x, 1), I(x, 2), I(x, 3), 0, 0, 1);
  return kActionGoOn;
}

// "PlaySEContinue" (fades -1) and "PlaySEContinueEX" (fades from the last
// two arguments).
void StartContinuous(CCharMgr* c, ActionContext* x, bool fades) {
  if (Muted() || !ActsOnLayer(I(x, 0), x)) return;
  const float in = fades ? static_cast<float>(I(x, 10)) : -1.0f;
  const float out = fades ? static_cast<float>(I(x, 11)) : -1.0f;
  PSEContCreate(c, I(x, 1), F(x, 2), F(x, 3), F(x, 4), static_cast<float>(I(x, 5)), static_cast<float>(I(x, 6)),
                static_cast<float>(I(x, 7)), I(x, 8), I(x, 9), I(x, 0), in, out);
}

int32_t PlaySEContinue(CCharMgr* c, ActionContext* x) {
  StartContinuous(c, x, false);
  return kActionGoOn;
}

int32_t PlaySEContinueEX(CCharMgr* c, ActionContext* x) {
  StartContinuous(c, x, true);
  return kActionGoOn;
}

int32_t FootSE(CCharMgr* c, ActionContext* x) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || HiddenMember(c) || !ActsOnLayer(I(x, 0), x)) return kActionGoOn;
  if (c->motion.grounded == 0 && (c->motion.stateBits & kStateSwimming) == 0) return kActionGoOn;
  const bool sameType = scene->footstepType == c->typeCode;
  // Another kind stepped a moment ago: this one only shows its step.
  if (scene->footstepTimer != 0.0f && !IsControlledChar(c) && !sameType) {
    scene->PlayFootstep(c, 1);
    return kActionGoOn;
  }
  if (!sameType) scene->footstepVariant = static_cast<uint8_t>(crt::rand() % 3);
  scene->footstepTimer = kFootstepTicks;
  scene->footstepType = c->typeCode;
  scene->PlayFootstep(c, 0);
  scene->PlayFootstep(c, 1);
  return kActionGoOn;
}

int32_t BtlVoice(CCharMgr* c, ActionContext* x) {
  if (HiddenMember(c)) return kActionGoOn;
  if (c->GetParam(2) < 1.0f && !(c->motion.activityLevel > 0.0f)) return kActionGoOn;
  if (c->motion.ailments.timers[kAilmentHalt] > 0.0f || !ActsOnLayer(I(x, 0), x)) return kActionGoOn;
  PlayCharVoice(c, I(x, 1), I(x, 2), I(x, 3), I(x, 4));
  return kActionGoOn;
}

}  // namespace

void InstallSoundCommands(ActionCommandHandler* table) {
  const ActionEntry entries[] = {
      {0xC029, &PlaySE},         {0xC02A, &PlaySE2}, {0xC05C, &PlaySEContinue},
      {0xC05D, &PlaySEContinueEX}, {0xC04C, &FootSE}, {0xC04D, &BtlVoice},
  };
  InstallEntries(table, entries);
}
