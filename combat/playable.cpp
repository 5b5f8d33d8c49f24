// What the attacking playable classes share: the special action that one
// skill starts and the BOM animations carry, the normal attack start and
// the attack distances.
#include "combat/playable.h"

#include "actor/move_common.h"
#include "core/table/char_table.h"
#include "game/scene/game.h"

namespace {

bool Swimming(const CPlayer& p) { return (p.motion.stateBits & move::kStateSwimming) != 0; }

// The skill's animation starts; the special skill enters its action.
int32_t StartSpecialSkill(CPlayer& p, const SkillRecord* skill, int32_t special) {
  const bool named = skill->name[0] != '\0';
  if (named) p.ChangeAnimationByName(skill->name, -1, 1);
  if (skill->id == special) {
    p.actionState = special;
    p.actionPhase = 1;
    return 1;
  }
  return named ? 1 : 0;
}

// The special action ends once layer 0 has left the BOM animations; the
// hold keeps them from starting again at once. Then the base's check.
void EndSpecialAction(CPlayer& p, int32_t special, int32_t arg) {
  const int32_t anim = p.GetAnimation(0);
  bool bom = false;
  for (int32_t i = kPlayerAnimBom1; i <= kPlayerAnimBom3; ++i) bom = bom || anim == p.playerAnims[i];
  if (p.actionState == special && !bom) {
    p.actionState = -1;
    p.actionPhase = 0;
    p.HoldMoveAnims();
  }
  p.CPlayer::PreThink(arg);
}

// Every normal attack ends in the base, which resets the attack speed.
void AttackAllLayers(CPlayer& p) {
  p.RequestAnimationByName(Swimming(p) ? "ANI_SWIMATK" : "ANI_ATK0", -1, 1);
  p.CPlayer::StartAttack();
}

void SetBand(CPlayer& p, float nearSq, float farSq) {
  p.nearSq = nearSq;
  p.farSq = farSq;
}

}  // namespace

CVaro::CVaro() { SetBand(*this, 0.0f, 9.0f); }
CBrum::CBrum() { SetBand(*this, 0.0f, 6.25f); }
CMiren::CMiren() { SetBand(*this, 16.0f, 49.0f); }
CHuld::CHuld() { SetBand(*this, 0.25f, 16.0f); }
CLudmerra::CLudmerra() { SetBand(*this, 0.0f, 12.25f); }
CVantile::CVantile() { SetBand(*this, 12.25f, 64.0f); }
CPell::CPell() { SetBand(*this, 0.25f, 36.0f); }

void CVaro::PreThink(int32_t arg) { EndSpecialAction(*this, kSpecialSkill, arg); }
void CBrum::PreThink(int32_t arg) { EndSpecialAction(*this, kSpecialSkill, arg); }
void CMiren::PreThink(int32_t arg) { EndSpecialAction(*this, kSpecialSkill, arg); }
void CHuld::PreThink(int32_t arg) { EndSpecialAction(*this, kSpecialSkill, arg); }
void CLudmerra::PreThink(int32_t arg) { EndSpecialAction(*this, kSpecialSkill, arg); }
void CVantile::PreThink(int32_t arg) { EndSpecialAction(*this, kSpecialSkill, arg); }

int32_t CVaro::StartSkillAction(const SkillRecord* skill) { return StartSpecialSkill(*this, skill, kSpecialSkill); }
int32_t CBrum::StartSkillAction(const SkillRecord* skill) { return StartSpecialSkill(*this, skill, kSpecialSkill); }
int32_t CHuld::StartSkillAction(const SkillRecord* skill) { return StartSpecialSkill(*this, skill, kSpecialSkill); }
int32_t CLudmerra::StartSkillAction(const SkillRecord* skill) {
  return StartSpecialSkill(*this, skill, kSpecialSkill);
}
int32_t CVantile::StartSkillAction(const SkillRecord* skill) {
  return StartSpecialSkill(*this, skill, kSpecialSkill);
}

// Her special skill also drops the charge and tells the AI through hook 6.
int32_t CMiren::StartSkillAction(const SkillRecord* skill) {
  if (skill->id != kSpecialSkill) return StartSpecialSkill(*this, skill, kSpecialSkill);
  if (skill->name[0] != '\0') ChangeAnimationByName(skill->name, -1, 1);
  ClearCharge();
  actionState = kSpecialSkill;
  actionPhase = 2;
  ActionHook(6);
  return 1;
}

void CVaro::StartAttack() { AttackAllLayers(*this); }
void CBrum::StartAttack() { AttackAllLayers(*this); }
void CHuld::StartAttack() { AttackAllLayers(*this); }

void CMiren::StartAttack() {
  if (Swimming(*this))
    RequestAnimationByName("ANI_SWIMATK", -1, 1);
  else if (GetLeaderChar() == this)
    RequestAnimationByName("ANI_ATK0", 1, 1);
  else
    RequestAnimationByName("ANI_ATK0_1", -1, 1);
  CPlayer::StartAttack();
}

void CLudmerra::StartAttack() {
  RequestAnimationByName(Swimming(*this) ? "ANI_SWIMATK" : "ANI_ATK0", -1, 1);
  shotWindow = 15;
  CPlayer::StartAttack();
}

void CVantile::StartAttack() {
  if (Swimming(*this))
    RequestAnimationByName("ANI_SWIMATK", -1, 1);
  else
    RequestAnimationByName("ANI_ATK0", 1, 1);
  CPlayer::StartAttack();
}
