// The combat and state commands of the action scripts: invulnerability,
// the hit values the layer's effects carry, the attack flag and act flags,
// hit nodes, state bits kept until the next change, properties by index,
// the stun multiplier, the aura, and the roar that frightens the party.
#include <cmath>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "chardef/action_installers.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "platform/crt.h"

namespace {

constexpr float kFearTicks = 150.0f;
constexpr float kAuraTicksPerLevel = 300.0f;
constexpr int32_t kAuraMember = 1, kAuraSlot = 3;

int32_t I(const ActionContext* x, int32_t i) { return ActionArgInt(x, i); }
float F(const ActionContext* x, int32_t i) { return ActionArgFloat(x, i); }
// The layer that runs the script, which is not always the layer named in argument 0. The index
// must be 0 or 1, as SetInfoFlag takes the other layer as 1 minus it.
AnimLayer& Running(CCharMgr* c, const ActionContext* x) { return c->layers[x->layer]; }

int32_t SetMutekiTime(CCharMgr* c, ActionContext* x) {
  Running(c, x).mutekiTime = static_cast<float>(I(x, 0));
  return kActionGoOn;
}

int32_t SetHitStopTime(CCharMgr* c, ActionContext* x) {
  if (ActsOnLayer(I(x, 0), x)) Running(c, x).hitStopTime = I(x, 1);
  return kActionGoOn;
}

int32_t SetHitSlowTime(CCharMgr* c, ActionContext* x) {
  // Negative times are stored as 0 here, while SetHitStopTime stores its value as given.
  if (ActsOnLayer(I(x, 0), x)) Running(c, x).hitSlowTime = I(x, 1) > 0 ? I(x, 1) : 0;
  return kActionGoOn;
}

int32_t SetHitFloatPow(CCharMgr* c, ActionContext* x) {
  if (ActsOnLayer(I(x, 0), x)) Running(c, x).hitFloatPow = F(x, 1);
  return kActionGoOn;
}

int32_t AttackFlag(CCharMgr* c, ActionContext* x) {
  Running(c, x).attackFlag = I(x, 0);
  // Refreshed after the layer's own flag is written, so that the character-wide value is taken
  // from the new state.
  c->attackFlagAny = static_cast<uint8_t>(c->GetActValue());
  return kActionGoOn;
}

template <uint32_t (CCharMgr::*Op)(int32_t, uint32_t)>
int32_t ActFlagCommand(CCharMgr* c, ActionContext* x) {
  const int32_t layerArg = I(x, 0);
  // The method gets the script's layer argument, not the running layer, and so has to interpret
  // that value itself.
  if (ActsOnLayer(layerArg, x)) (c->*Op)(layerArg, static_cast<uint32_t>(I(x, 1)));
  return kActionGoOn;
}

// The hit-node bit of a kind: 1, 2, any other.
uint32_t AtariBit(int32_t kind) { return kind == 1 ? 0x200u : kind == 2 ? 0x800u : 0x400u; }

// Several nodes may share a name, so the lookup is repeated with a rising count until it finds
// none. Without a model nothing is called.
template <class Fn>
void ForEachNamedNode(CCharMgr* c, const char* name, Fn&& fn) {
  if (c->motion.model == nullptr) return;
  for (int32_t n = 0;; ++n) {
    ModelNode* node = FindModelNode(c->motion.model, name, n);
    if (node == nullptr) return;
    fn(node);
  }
}

int32_t SetAtariFlag(CCharMgr* c, ActionContext* x) {
  const uint32_t bit = AtariBit(I(x, 1));
  ForEachNamedNode(c, x->args[0].text, [bit](ModelNode* node) {
    // Clearing comes first: in the other order the new bit would be lost if the collision mask
    // covers it.
    ClearNodeAttrFlags(node, kAttrCollisionVolume);
    SetNodeAttrFlags(node, bit);
  });
  return kActionGoOn;
}

int32_t ResetAtariFlag(CCharMgr* c, ActionContext* x) {
  const uint32_t bit = AtariBit(I(x, 1));
  // Takes away just the one bit; whatever SetAtariFlag cleared before setting it does not come
  // back.
  ForEachNamedNode(c, x->args[0].text, [bit](ModelNode* node) { ClearNodeAttrFlags(node, bit); });
  return kActionGoOn;
}

int32_t SetInfoFlag(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(I(x, 0), x)) return kActionGoOn;
  // A saved value of -1 means nothing is held. Both layers get the same copy, taken before the
  // bits are edited, so it shows the state without this change.
  AnimLayer& own = Running(c, x);
  AnimLayer& other = c->layers[1 - x->layer];
  // Only the first change before an animation change is remembered.
  if (own.savedStateBits == -1 && other.savedStateBits == -1)
    own.savedStateBits = other.savedStateBits = static_cast<int32_t>(c->motion.stateBits);
  const auto bits = static_cast<uint32_t>(I(x, 2));
  if (I(x, 1) != 0)
    c->motion.stateBits |= bits;
  else
    c->motion.stateBits &= ~bits;
  return kActionGoOn;
}

int32_t SetChrWork(CCharMgr* c, ActionContext* x) {
  // The argument's value is handed over as the script gave it, integer or float, without
  // conversion.
  if (ActsOnLayer(I(x, 0), x)) c->SetInfo(&x->args[2].value, I(x, 1));
  return kActionGoOn;
}

int32_t SetStunMul(CCharMgr* c, ActionContext* x) {
  if (c->kind != 1) return kActionGoOn;
  const float value = F(x, 1);
  const float v = value > 0.0f ? value : 0.0f;
  const int32_t layerArg = I(x, 0);
  // Own layer sets one multiplier, -1 sets both, and any other number does nothing. Negative
  // values have already become 0.
  if (layerArg == x->layer)
    Running(c, x).stunMul = v;
  else if (layerArg == -1)
    c->layers[0].stunMul = c->layers[1].stunMul = v;
  return kActionGoOn;
}

int32_t ChaoticAura(CCharMgr* c, ActionContext* x) {
  const GameMain* scene = GetGameMain();
  if (scene == nullptr || !ActsOnLayer(I(x, 0), x)) return kActionGoOn;
  // An empty slot answers -1: no aura rather than one that never ends.
  const int32_t level = scene->GetSlotSkillLevel(kAuraMember, kAuraSlot);
  // A level of 3 gives 900 ticks. Running the command at level 0 or below also ends an aura that
  // is still counting.
  c->motion.ailments.timers[kAilmentAura] = level > 0 ? static_cast<float>(level) * kAuraTicksPerLevel : 0.0f;
  return kActionGoOn;
}

// Whether a party member within the roar's reach shrugs it off by level.
bool ResistsByLevel(CCharMgr* roarer, CCharMgr* member) {
  // The difference is cut to a whole number, so half a level below counts as equal. A roarer 2
  // levels lower is resisted with 400 in 1000, one 5 lower with 1000 in 1000, and one of equal or
  // higher level never.
  const auto d = static_cast<int32_t>(roarer->GetParam(0) - member->GetParam(0));
  if (d < -5) return true;
  if (d < 0) return crt::rand() % 1000 < -200 * d;
  return false;
}

bool PlaysStep(CCharMgr* member) {
  const auto* player = dynamic_cast<const CPlayer*>(member);
  if (player == nullptr) return false;
  // Layer 1 decides when the motion has a node for it, otherwise layer 0.
  const int32_t current = member->layers[member->motion.layerNode[1] != nullptr ? 1 : 0].curAnim;
  return current == player->playerAnims[kPlayerAnimStepF] || current == player->playerAnims[kPlayerAnimStepB];
}

int32_t Roar(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(I(x, 0), x) || c->kind == 1) return kActionGoOn;
  const int32_t mode = I(x, 1);
  const float range = F(x, 2);
  const Vec4& at = *c->GetPos();
  const uint32_t count = GetArrangeObjectCount();
  for (uint32_t i = 0; i < count; ++i) {
    CCharMgr* m = AsCharMgr(GetArrangeObject(i));
    if (m == nullptr || m->kind != 1) continue;
    // Members that are inactive, have parameter 2 below 1 or are sub-parts of another character
    // are not affected.
    if (!(m->motion.activityLevel > 0.0f) || m->GetParam(2) < 1.0f || m->IsSubPart() != 0) continue;
    const Vec4& p = *m->GetPos();
    const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
    // A cheap box test comes before the exact sphere test, which compares squares and needs no
    // root. With range 10, an offset of (8, 8, 0) passes the box, but 128 is not below 100. A
    // range of 0 or less reaches nobody.
    if (!(std::fabs(dx) < range && std::fabs(dy) < range && std::fabs(dz) < range)) continue;
    if (!(dx * dx + dy * dy + dz * dz < range * range)) continue;
    // Odd modes allow the level resistance: 0 and 1 frighten, 2 and 3 stagger. A member in the
    // middle of a step escapes the stagger but not the fear.
    if ((mode == 1 || mode == 3) && ResistsByLevel(c, m)) continue;
    if (mode == 0 || mode == 1) {
      m->ChangeAnimationByName("ANI_FEAR_S", -1, 1);
      m->motion.ailments.timers[kAilmentFear] = kFearTicks;
    } else if (mode >= 2 && !PlaysStep(m)) {
      m->ChangeAnimationByName("ANI_STAGGER", -1, 1);
    }
  }
  return kActionGoOn;
}

// Read for their arguments only.
int32_t Provoke(CCharMgr*, ActionContext*) { return kActionGoOn; }
// Having a handler matters even if it does nothing: this one lets the script run on in the same
// tick, while an empty table entry would end the layer's run.
int32_t ErkEX(CCharMgr*, ActionContext*) { return kActionGoOn; }

}  // namespace

void InstallStateCommands(ActionCommandHandler* table) {
  const ActionEntry entries[] = {
      {0xC00F, &SetMutekiTime},
      {0xC032, &SetHitStopTime},
      {0xC068, &SetHitSlowTime},
      {0xC069, &SetHitFloatPow},
      {0xC03D, &AttackFlag},
      {0xC03E, &ActFlagCommand<&CCharMgr::SetActFlag>},
      {0xC03F, &ActFlagCommand<&CCharMgr::ResetActFlag>},
      {0xC040, &ActFlagCommand<&CCharMgr::SetActFlag2>},
      {0xC041, &ActFlagCommand<&CCharMgr::ResetActFlag2>},
      {0xC042, &SetAtariFlag},
      {0xC043, &ResetAtariFlag},
      {0xC062, &SetInfoFlag},
      {0xC04B, &SetChrWork},
      {0xC052, &SetStunMul},
      {0xC074, &ChaoticAura},
      {0xC050, &Roar},
      {0xC04F, &Provoke},
      {0xC051, &ErkEX},
  };
  InstallEntries(table, entries);
}
