// Character appearance commands: fades, tints, lights, attached effects,
// hidden nodes and emotion balloons. Each finishes at once; the character,
// the effect service and the balloon manager carry the change out.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "effect/emotion_balloon.h"
#include "game/effects/char_effect.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "script/commands/char_command_rules.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"

namespace {

// Differences below this are not worth fading and are applied at once.
constexpr float kAlphaAtOnce = 0.001f;
constexpr int32_t kParamCurrentHp = 2;
constexpr uint32_t kHiddenNode = 0x20;

// Looked up without an owner: "this" names nothing.
const uint8_t* ChrAlphaHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  // An unknown character is no error: as in the other handlers here, the command does nothing and
  // still finishes, so the script goes on.
  if (CCharMgr* c = FindScriptChar(args[0].text, nullptr)) {
    const float target = ArgF(args, 1);
    const int32_t ticks = ArgI(args, 2);
    // Only the distance is kept, so the step is never negative and the direction has to come from
    // comparing the value with alphaTarget.
    const float d = std::fabs(c->motion.easedValue - target);
    c->motion.alphaTarget = target;
    // Going from 1.0 to 0.25 in 30 ticks gives a step of 0.025. Zero or negative ticks jump
    // straight to the target, which also keeps the division from ever seeing zero.
    if (d >= kAlphaAtOnce && ticks > 0)
      c->motion.alphaStep = d / static_cast<float>(ticks);
    else
      c->motion.easedValue = target;
  }
  return CommandFinished(next, advance, context);
}

// Shared by the colour and specular commands, which differ only in the record they pass. Argument
// 0 is the character's name; 1 to 6 are read as floats, 7 to 9 as integers and then converted.
void Pulse(ColorFade* record, const ScriptArg* args) {
  SetColorFade(record, ArgF(args, 1), ArgF(args, 2), ArgF(args, 3), ArgF(args, 4), ArgF(args, 5), ArgF(args, 6),
               static_cast<float>(ArgI(args, 7)), static_cast<float>(ArgI(args, 8)),
               static_cast<float>(ArgI(args, 9)));
}

const uint8_t* ChrColorHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase* owner) {
  if (CCharMgr* c = FindScriptChar(args[0].text, owner)) Pulse(&c->motion.colourPulse, args);
  return CommandFinished(next, advance, context);
}

const uint8_t* ChrSpecularHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase* owner) {
  if (CCharMgr* c = FindScriptChar(args[0].text, owner)) Pulse(&c->motion.specularPulse, args);
  return CommandFinished(next, advance, context);
}

// A character below 1 HP, or a party member whose block's last word is
// set, gets no effect.
CCharMgr* EffectOwner(const char* name, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(name, owner);
  // The null test has to come first, as GetParam is called on the character. Callers treat a null
  // result as "play nothing", whichever rule caused it.
  if (c == nullptr || c->GetParam(kParamCurrentHp) < 1.0f) return nullptr;
  if (c->kind == 1) {
    const MemberBlock* block = GetGameMain()->MemberBlockOfChar(c);
    if (block != nullptr && block->hidden != 0) return nullptr;
  }
  return c;
}

// The fields both effect commands fill alike.
CharEffectRequest BaseRequest(CCharMgr* c, uint32_t effectId, float degrees) {
  // Value-initialised, so each field that neither this function nor the handler sets is zero or
  // null.
  CharEffectRequest r{};
  r.owner = c;
  r.effectId = effectId;
  // Either of the two low bits of kind selects 12: kinds 1, 2 and 3 get 12, kind 4 gets 3.
  r.side = (c->kind & 0x3) != 0 ? 12 : 3;
  r.yawOffset = degrees * kScriptDegrees;
  // A default only: both handlers overwrite it with an argument, whereas valueG keeps its 1.
  r.valueB = 1.0f;
  // The two animation layers can be held for different times, and the effect takes the longer: 3
  // and 7 give 7. The slow time below follows the same rule.
  r.valueE = static_cast<int16_t>(std::max(c->layers[0].hitStopTime, c->layers[1].hitStopTime));
  r.valueF = static_cast<int16_t>(std::max(c->layers[0].hitSlowTime, c->layers[1].hitSlowTime));
  r.valueG = 1.0f;
  return r;
}

const uint8_t* ChrEffectHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase* owner) {
  if (CCharMgr* c = EffectOwner(args[0].text, owner)) {
    Vec4 offset{ArgF(args, 2), ArgF(args, 3), ArgF(args, 4), 0.0f};
    CharEffectRequest r = BaseRequest(c, static_cast<uint32_t>(ArgI(args, 1)), ArgF(args, 5));
    // Points at the local above, so the pointer is good only until this block ends. The request
    // itself is a local too.
    r.offset = &offset;
    // Argument 6 is not read, so the indices jump from 5 to 7 here. ChrEffect2Handler has its own
    // numbering, and an index cannot be copied between the two.
    r.flags = static_cast<uint32_t>(ArgI(args, 7));
    r.classBits = static_cast<uint32_t>(ArgI(args, 8));
    r.valueB = ArgF(args, 9);
    r.valueA = ArgF(args, 10);
    r.attributes = static_cast<uint32_t>(ArgI(args, 11));
    GetGameMain()->PlayCharEffect(&r, nullptr);
  }
  return CommandFinished(next, advance, context);
}

// A node the model lacks stands for its root.
const Mat44* NodeOrRoot(ModelNode* model, const char* name) {
  // Without a model there is no root to fall back on, and the request gets a null matrix.
  if (model == nullptr) return nullptr;
  ModelNode* node = FindModelNode(model, name, 0);
  // The address of the node's own matrix, not a copy: it follows later changes to the node and is
  // valid only as long as the model is.
  return &(node != nullptr ? node : model)->m_world;
}

const uint8_t* ChrEffect2Handler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase* owner) {
  if (CCharMgr* c = EffectOwner(args[0].text, owner)) {
    CharEffectRequest r = BaseRequest(c, static_cast<uint32_t>(ArgI(args, 1)), ArgF(args, 4));
    // Places the effect by two named nodes where ChrEffectHandler uses an offset; r.offset stays
    // null.
    r.node = NodeOrRoot(c->motion.model, args[2].text);
    r.attachData = NodeOrRoot(c->motion.model, args[3].text);
    r.flags = static_cast<uint32_t>(ArgI(args, 5));
    r.classBits = static_cast<uint32_t>(ArgI(args, 6));
    r.valueB = ArgF(args, 7);
    r.valueA = ArgF(args, 8);
    // The character is recorded in both hit owner fields; ChrEffectHandler leaves them null.
    r.hitOwner = r.hitOwner2 = c;
    r.attributes = static_cast<uint32_t>(ArgI(args, 9));
    GetGameMain()->PlayCharEffect(&r, nullptr);
  }
  return CommandFinished(next, advance, context);
}

const uint8_t* ChrNodeHideHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  // Unlike NodeOrRoot there is no fallback: a misspelt name must not hide the model's root, so it
  // changes nothing.
  ModelNode* node = c != nullptr && c->motion.model != nullptr ? FindModelNode(c->motion.model, args[1].text, 0)
                                                                : nullptr;
  if (node != nullptr) {
    const bool hide = ArgI(args, 2) != 0;
    // Argument 3 picks the model or the node pair of functions, argument 2 whether the flag is set
    // or cleared. To show a node again, pass the same argument 3 that hid it.
    if (ArgI(args, 3) != 0)
      hide ? SetModelAttrFlags(node, kHiddenNode) : ClearModelAttrFlags(node, kHiddenNode);
    else
      hide ? SetNodeAttrFlags(node, kHiddenNode) : ClearNodeAttrFlags(node, kHiddenNode);
  }
  return CommandFinished(next, advance, context);
}

// The character's light of the index argument, or null.
LightSetCalc* CharLight(const ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  const int32_t index = ArgI(args, 1);
  // Valid indices run from 0 to lightCount - 1. Each light command relies on this check and does
  // nothing when it gets null.
  if (c == nullptr || c->motion.lights == nullptr || index < 0 || index >= c->motion.lightCount) return nullptr;
  // Points into the character's own array, so the caller must not free it.
  return &c->motion.lights[index];
}

const uint8_t* ChrLightStateHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase* owner) {
  if (LightSetCalc* light = CharLight(args, owner)) SetCharLightState(light, ArgI(args, 2), ArgI(args, 3));
  return CommandFinished(next, advance, context);
}

const uint8_t* ChrLightRadiusHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                     ScriptArg* args, CArrangeBase* owner) {
  if (LightSetCalc* light = CharLight(args, owner)) {
    // One command sets both groups, so a script has to supply all six values even to change one.
    SetCharLightRadius(light, ArgF(args, 2), ArgF(args, 3), ArgF(args, 4));
    SetCharLightAttenuation(light, ArgF(args, 5), ArgF(args, 6), ArgF(args, 7));
  }
  return CommandFinished(next, advance, context);
}

// The colour's top byte is ignored.
const uint8_t* ChrLightColorHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase* owner) {
  if (LightSetCalc* light = CharLight(args, owner)) {
    // 0x204080 becomes red 32, green 64, blue 128.
    const uint32_t rgb = static_cast<uint32_t>(ArgI(args, 2));
    SetCharLightColor(light, static_cast<int32_t>((rgb >> 16) & 0xFF), static_cast<int32_t>((rgb >> 8) & 0xFF),
                      static_cast<int32_t>(rgb & 0xFF));
    SetCharLightBrightness(light, ArgF(args, 3), ArgF(args, 4), ArgF(args, 5));
  }
  return CommandFinished(next, advance, context);
}

// A character that is not found gets a balloon without an owner.
void ShowBalloon(const ScriptArg* args, CArrangeBase* owner, float size, int32_t silent) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  // Anything below 2, negative values included, becomes 1, so the balloon manager never receives
  // zero or negative ticks.
  const int32_t ticks = ArgI(args, 4) < 2 ? 1 : ArgI(args, 4);
  // Values below 1 become 0. Larger ones keep only their low byte: 3 stays 3, but 256 becomes 0
  // and 300 becomes 44.
  const int32_t loops = ArgI(args, 5) < 1 ? 0 : static_cast<uint8_t>(ArgI(args, 5));
  EmoBalloonSet(&scene->balloons, FindScriptChar(args[0].text, owner), 0.0f, ArgF(args, 1), ArgI(args, 2),
                ArgI(args, 3), ticks, loops, 0, size, silent, 0);
}

const uint8_t* EmotionHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase* owner) {
  // The short form fixes the last two settings at size 1 and not silent; EmotionExHandler reads
  // them from its arguments.
  ShowBalloon(args, owner, 1.0f, 0);
  return CommandFinished(next, advance, context);
}

const uint8_t* EmotionExHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase* owner) {
  // The sense of argument 6 is inverted: 0 makes the balloon silent, any other value does not.
  ShowBalloon(args, owner, ArgF(args, 7), ArgI(args, 6) == 0 ? 1 : 0);
  return CommandFinished(next, advance, context);
}

// A name that no character has closes every balloon.
const uint8_t* StopEmotionHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase* owner) {
  GameMain* scene = GetGameMain();
  // The command is still reported as finished, so the script is not held up when there is no
  // scene.
  if (scene == nullptr) return CommandFinished(next, advance, context);
  const char* name = args[0].text;
  if (std::strcmp(name, "PARTYALL") == 0) {
    // Empty slots have to be skipped: a null character passed to EmoBalloonClose would close every
    // balloon instead of none.
    for (int32_t slot = 0; slot < kPartySlotCount; ++slot)
      if (CCharMgr* c = PartySlotChar(slot)) EmoBalloonClose(&scene->balloons, c);
  } else {
    // "ALL" uses that same null on purpose, without a lookup.
    CCharMgr* c = std::strcmp(name, "ALL") == 0 ? nullptr : FindScriptChar(name, owner);
    EmoBalloonClose(&scene->balloons, c);
  }
  return CommandFinished(next, advance, context);
}

}  // namespace

// The handlers are local to this unit and are reached only through the table, so a new command
// needs an entry here as well as its handler.
void InstallAppearanceCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &ChrAlphaHandler, {kEvChrAlpha});
  InstallHandler(table, &ChrColorHandler, {kEvChrColor});
  InstallHandler(table, &ChrSpecularHandler, {kEvChrSpecular});
  InstallHandler(table, &ChrEffectHandler, {kEvChrEffect});
  InstallHandler(table, &ChrEffect2Handler, {kEvChrEffect2});
  InstallHandler(table, &ChrNodeHideHandler, {kEvChrNodeHide});
  InstallHandler(table, &ChrLightStateHandler, {kEvChrLightState});
  InstallHandler(table, &ChrLightRadiusHandler, {kEvChrLightRadius});
  InstallHandler(table, &ChrLightColorHandler, {kEvChrLightColor});
  InstallHandler(table, &EmotionHandler, {kEvEmotion});
  InstallHandler(table, &EmotionExHandler, {kEvEmotionEx});
  InstallHandler(table, &StopEmotionHandler, {kEvStopEmotion});
}
