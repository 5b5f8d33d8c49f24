// The effect commands of the action scripts: effects started on the script
// character or a named one, placed by an offset or attached to model nodes,
// carrying the running layer's hit-stop, hit-slow and float values;
// continuous effect containers, stopping effects by id and emotion
// balloons. A hidden party member starts none of its own effects.
#include <cstring>

#include "actor/char_mgr.h"
#include "chardef/action_installers.h"
#include "chardef/effect_request.h"
#include "effect/efx_cont.h"
#include "effect/efx_library.h"
#include "effect/emotion_balloon.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "shell/global.h"

namespace {

constexpr float kDegreesToRadians = 0.0174533f;

float Radians(const ActionContext* x, int32_t index) { return ActionArgFloat(x, index) * kDegreesToRadians; }
uint32_t Word(const ActionContext* x, int32_t index) { return static_cast<uint32_t>(ActionArgInt(x, index)); }

// The named node of the owner's model, else the root of the script
// character's model; null only when neither has a model.
const Mat44* NodeMatrix(CCharMgr* owner, CCharMgr* c, const char* name) {
  ModelNode* node = owner->motion.model != nullptr ? FindModelNode(owner->motion.model, name, 0) : nullptr;
  if (node == nullptr) node = c->motion.model;
  return node != nullptr ? &node->m_world : nullptr;
}

// How a command places its effect.
enum class Place { kOffset, kNodes, kNodeOffset };

struct EffectForm {
  bool named;       // the first argument names the owner
  bool gated;       // a hidden member starts nothing
  bool system;      // scaled by the global effect scale; flags C 0
  Place place;
  bool tilt;        // a tilt before the angle
};

// Fills the request of the command and starts the effect.
int32_t StartEffect(CCharMgr* c, ActionContext* x, const EffectForm& f) {
  if (f.gated && HiddenMember(c)) return kActionGoOn;
  int32_t i = 0;
  CCharMgr* owner = c;
  if (f.named) {
    GameMain* scene = GetGameMain();
    owner = scene != nullptr ? scene->FindCharByName(x->args[i].text, c) : nullptr;
    if (owner == nullptr) return kActionGoOn;
    ++i;
  }
  EffectRequest r{};
  r.valueB = 1.0f;
  r.valueG = 1.0f;
  r.owner = owner;
  r.effectId = Word(x, i++);
  Vec4 offset{};
  switch (f.place) {
    case Place::kOffset:
      offset = Vec4::Vec4XYZ(ActionArgFloat(x, i), ActionArgFloat(x, i + 1), ActionArgFloat(x, i + 2));
      r.offset = &offset;
      i += 3;
      if (f.tilt) r.tilt = Radians(x, i++);
      r.yawOffset = Radians(x, i++);
      r.attachMode = ActionArgInt(x, i++);
      break;
    case Place::kNodes:
      r.node = NodeMatrix(owner, c, x->args[i].text);
      r.attachData = NodeMatrix(owner, c, x->args[i + 1].text);
      i += 2;
      r.yawOffset = Radians(x, i++);
      r.attachMode = 1;
      r.hitOwner = r.hitOwner2 = owner;
      break;
    case Place::kNodeOffset: {
      const Mat44* node = NodeMatrix(owner, c, x->args[i].text);
      offset = Vec4::Vec4XYZ(ActionArgFloat(x, i + 1), ActionArgFloat(x, i + 2), ActionArgFloat(x, i + 3));
      i += 4;
      r.yawOffset = Radians(x, i++);
      if (ActionArgInt(x, i++) != 0) {
        r.node = node;
        r.hitOwner = owner;
      } else if (node != nullptr) {
        // Started where the node is now, not following it.
        const float* at = node->GetTranslationPtr();
        const Vec4& p = c->motion.position;
        offset.x += at[0] - p.x;
        offset.y += at[1] - p.y;
        offset.z += at[2] - p.z;
      }
      r.offset = &offset;
      r.attachMode = 3;
      break;
    }
  }
  r.flags = Word(x, i++);
  r.classBits = Word(x, i++);
  r.valueB = ActionArgFloat(x, i++);
  r.valueA = ActionArgFloat(x, i++);
  r.attributes = f.system ? 0 : Word(x, i);
  r.side = static_cast<uint8_t>((c->kind & 0x3) != 0 ? 12 : 3);
  const AnimLayer& l = c->layers[x->layer];
  r.valueE = static_cast<int16_t>(l.hitStopTime);
  r.valueF = static_cast<int16_t>(l.hitSlowTime);
  r.valueG = owner->GetHitFloatPow();
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return kActionGoOn;
  float* scale = nullptr;
  if (f.system) {
    CGLOBAL* global = GetGlobalObject();
    scale = global != nullptr ? &global->tick_decrement : nullptr;
  }
  scene->PlayCharEffect(&r, scale);
  return kActionGoOn;
}

int32_t ChrEffect(CCharMgr* c, ActionContext* x) {
  return StartEffect(c, x, {true, false, false, Place::kOffset, false});
}
int32_t ChrEffect2(CCharMgr* c, ActionContext* x) {
  return StartEffect(c, x, {true, false, false, Place::kNodes, false});
}
int32_t Effect(CCharMgr* c, ActionContext* x) { return StartEffect(c, x, {false, true, false, Place::kOffset, false}); }
int32_t Effect2(CCharMgr* c, ActionContext* x) { return StartEffect(c, x, {false, true, false, Place::kNodes, false}); }
int32_t Effect3(CCharMgr* c, ActionContext* x) {
  return StartEffect(c, x, {false, true, false, Place::kNodeOffset, false});
}
int32_t EffectX(CCharMgr* c, ActionContext* x) { return StartEffect(c, x, {false, true, false, Place::kOffset, true}); }
// Their statements hold no flags C; they start with none.
int32_t SystemEffect(CCharMgr* c, ActionContext* x) {
  return StartEffect(c, x, {false, false, true, Place::kOffset, false});
}
int32_t SystemEffect2(CCharMgr* c, ActionContext* x) {
  return StartEffect(c, x, {false, false, true, Place::kNodes, false});
}

int32_t EffectContinue(CCharMgr* c, ActionContext* x) {
  if (!HiddenMember(c))
    EfxContCreate(c, ActionArgInt(x, 0), ActionArgInt(x, 1), ActionArgInt(x, 2), ActionArgInt(x, 3),
                  ActionArgInt(x, 4), ActionArgFloat(x, 5));
  return kActionGoOn;
}

int32_t StopEffectId(CCharMgr* c, ActionContext* x) {
  (void)c;
  CGame* game = GetGame();
  if (game != nullptr && ActsOnLayer(ActionArgInt(x, 0), x)) EfxStopById(&game->efx, ActionArgInt(x, 1), 0, 0);
  return kActionGoOn;
}

int32_t Emotion(CCharMgr* c, ActionContext* x) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return kActionGoOn;
  CCharMgr* subject = c->IsSubPart() != 0 && c->motion.parent != nullptr ? c->motion.parent : c;
  EmoBalloonSet(&scene->balloons, subject, ActionArgFloat(x, 0), ActionArgFloat(x, 1), ActionArgInt(x, 2),
                ActionArgInt(x, 3), ActionArgInt(x, 4), ActionArgInt(x, 5), 0, ActionArgFloat(x, 6), 1, 0);
  return kActionGoOn;
}

// The blast sweep round the centre with the arguments from index i on:
// radius, flags, size limit, group, also-airborne.
int32_t BlastAround(CCharMgr* c, ActionContext* x, const Vec4& centre, int32_t i) {
  c->BlastPush(centre, ActionArgInt(x, i + 3), ActionArgFloat(x, i), Word(x, i + 1), ActionArgInt(x, i + 2),
               ActionArgInt(x, i + 4));
  return kActionGoOn;
}

int32_t Blast(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return kActionGoOn;
  return BlastAround(c, x, c->motion.position, 1);
}

int32_t Blast2(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return kActionGoOn;
  ModelNode* node = c->motion.model != nullptr ? FindModelNode(c->motion.model, x->args[1].text, 0) : nullptr;
  Vec4 centre = c->motion.position;
  if (node != nullptr) {
    const float* at = node->m_world.GetTranslationPtr();
    centre = Vec4::Vec4XYZW(at[0], at[1], at[2], 1.0f);
  }
  return BlastAround(c, x, centre, 2);
}

int32_t BlastPos(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return kActionGoOn;
  Vec4 offset = Vec4::Vec4XYZ(ActionArgFloat(x, 1), ActionArgFloat(x, 2), ActionArgFloat(x, 3));
  offset.RotateZ(-c->motion.yaw);
  const Vec4& p = c->motion.position;
  return BlastAround(c, x, Vec4::Vec4XYZW(p.x + offset.x, p.y + offset.y, p.z + offset.z, 1.0f), 4);
}

}  // namespace

bool HiddenMember(CCharMgr* c) {
  const GameMain* scene = GetGameMain();
  if (c->kind != 1 || scene == nullptr) return false;
  const int32_t member = scene->GetMemberIdOfChar(c);
  return member >= 0 && member < kPartyMemberCount && scene->members[member].hidden != 0;
}

void InstallEffectCommands(ActionCommandHandler* table) {
  const ActionEntry entries[] = {
      {0xC044, &ChrEffect},     {0xC045, &ChrEffect2},     {0xC046, &Effect},        {0xC047, &Effect2},
      {0xC048, &Effect3},       {0xC064, &EffectX},        {0xC049, &SystemEffect},  {0xC04A, &SystemEffect2},
      {0xC05B, &EffectContinue}, {0xC075, &StopEffectId},  {0xC02F, &Emotion},       {0xC065, &Blast},
      {0xC066, &Blast2},        {0xC067, &BlastPos},
  };
  InstallEntries(table, entries);
}
