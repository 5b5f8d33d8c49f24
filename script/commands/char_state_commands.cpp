// Character state and stop-flag commands: the game's event state bits with
// the neutral party state of the event presets and the talk facing,
// character info flags, position resets, parents and the angle and
// distance tests.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/actor_services.h"
#include "actor/arrange_base.h"
#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/math/math_constants.h"
#include "effect/emotion_balloon.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "script/commands/char_command_rules.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "ui/head_popup.h"

namespace {

// Changes the game's event state word and the characters an event script names. Setting a stop
// flag adds a mask to that word and, depending on the exact mask or on single bits in it, quiets
// combat, clears ailments, restores stances, heals the party or turns the talkers to each other.
// Resetting one removes the bits, drops the looks and gives an NPC partner back the heading saved
// when the talk began. The remaining handlers change one character or a group, or write the answer
// of a test to a script flag. All of them finish in a single call.
constexpr uint32_t kEventBits = 0x401;     // either: an event holds the field
constexpr uint32_t kTalkBit = 0x40;
constexpr uint32_t kKeepAnimationsBit = 0x80;
// The four presets are compared as whole masks. This one does not contain the talk bit 0x40, which
// is why SetStopFlag names it beside the bit test.
constexpr uint32_t kPresetFull = 0x137;    // also the full recovery
constexpr uint32_t kPresetKeepA = 0x87;    // keep ailments and animations
constexpr uint32_t kPresetKeepB = 0x197;
// Contains 0x40 and 0x1, so it runs the talk steps and also counts as an event holding the field.
constexpr uint32_t kPresetTalk = 0x53;
constexpr uint32_t kKeptStateBits = 0x0E080000;  // swimming and the three high bits
constexpr uint32_t kStateNoTurn = 0x8000;
constexpr uint32_t kStateKeepAnimation = 0x20000;
constexpr uint32_t kKindNpc = 0x2;
constexpr uint32_t kKindCharacters = 0x7;
constexpr int32_t kParamCurrentHp = 2;
constexpr int32_t kParamMaxHp = 1;
constexpr uint8_t kDuckScript = 3;

// Equality, not a bit test: 0x57 contains all of 0x53 but is no preset, though its talk bit still
// works.
bool IsPreset(uint32_t m) { return m == kPresetFull || m == kPresetKeepA || m == kPresetKeepB || m == kPresetTalk; }

// Visits all party slots, active or not, and skips those without a character; without a game scene
// nothing is visited.
template <class Visit>
void ForEachPartySlot(Visit&& visit) {
  for (int32_t slot = 0; slot < kPartySlotCount; ++slot)
    if (CCharMgr* c = PartySlotChar(slot)) visit(*c);
}

template <class Visit>
void ForEachActiveMember(GameMain& scene, Visit&& visit) {
  // ActiveParty holds party slot numbers, and a negative entry is an empty place.
  for (int32_t k = 0; k < kActivePartySlots; ++k)
    if (scene.ActiveParty[k] >= 0)
      if (CCharMgr* c = PartySlotChar(scene.ActiveParty[k])) visit(*c);
}

// The two fields go together, since lookPoint is an address inside another character's head node
// and must not outlast the look.
void ClearLook(CCharMgr& c) {
  c.xform.lookPoint = nullptr;
  c.xform.lookTarget = nullptr;
}

// Follows the other's head node as it moves.
void LookAtHead(CCharMgr& c, CCharMgr& other) {
  c.xform.lookTarget = &other;
  // Keeps the address, not a copy, so headNode must not be null; both callers test it first.
  c.xform.lookPoint = reinterpret_cast<const Vec4*>(other.xform.headNode->m_world.GetTranslationPtr());
}

// Uses x and y only, so a difference in height does not matter. Swapping the arguments gives the
// opposite heading.
float HeadingFromTo(CCharMgr& from, CCharMgr& to) {
  const Vec4& a = *from.GetPos();
  const Vec4& b = *to.GetPos();
  return ScriptHeading(b.x - a.x, b.y - a.y);
}

// The first four battle-state values and the camera's distance target.
void ResetBattleView(GameMain& scene) {
  // Value 4 is not touched here; the preset branch of SetStopFlag clears that one.
  scene.BattleStateValues[0] = -1.0f;
  scene.BattleStateValues[1] = scene.BattleStateValues[2] = scene.BattleStateValues[3] = 0.0f;
  scene.camera.targetDistanceFactor = 1.0f;
}

void RestoreStance(CCharMgr& c) {
  c.ResetMoveState(0);
  c.motion.tintColor = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  c.motion.tintOffset = Vec4{};
  ResetColorFade(&c.motion.colourPulse, 1);
  ResetColorFade(&c.motion.colourPulse2, 0);
  ResetColorFade(&c.motion.specularPulse, 0);
  ResetColorFade(&c.motion.tintPulse, 0);
  // Swimming is tested first, so a swimmer with a drawn weapon gets the swimming idle and not the
  // disarm animation.
  const char* name = IsSwimmingPartyChar(c) ? "ANI_SWIM_S" : (c.motion.weaponDrawn != 0 ? "ANI_DISARM" : "ANI_WAIT");
  c.ChangeAnimationByName(name, -1, 1);
  if (CPlayer* player = AsPlayer(&c)) player->actionPhase = 0;
}

// Every member back to full HP: a fallen one first gets 1 HP.
void FullRecovery(GameMain& scene) {
  scene.fullRecoveryWord = 1;
  for (int32_t slot = 0; slot < kPartySlotCount; ++slot) {
    // A slot with a live character is healed through that character; a slot without one has its HP
    // in the scene's own store.
    if (CCharMgr* c = PartySlotChar(slot)) {
      if (c->GetParam(kParamCurrentHp) < 1.0f) c->AddHP(1.0f, 1, nullptr);
      c->AddHP(9999.0f, 1, nullptr);
      c->ClearAilments();
    } else {
      // A reference, so the maximum written below lands directly in the stored HP.
      float& hp = scene.storedMemberHp[slot];
      hp = std::max(hp, 1.0f);
      hp = scene.GetPartyMemberParam(slot, kParamMaxHp);
    }
  }
}

// The one the leader talks to: what the action prompt chose before the
// talk (the lock-on target is a foe, not a partner).
CCharMgr* TalkPartner(const GameMain& scene) {
  const CCharMgr* leader = scene.game->ControlledCharacter;
  return leader != nullptr ? leader->motion.linked : nullptr;
}

// The leader's partner and the party face each other.
void TalkFacing(GameMain& scene, CCharMgr* owner) {
  // May be null, but a partner exists only when there is a leader, so the partner branch can use
  // it untested.
  CCharMgr* leader = scene.game->ControlledCharacter;
  CCharMgr* partner = TalkPartner(scene);
  // Without a partner the party turns to the script's owner, if that is a character.
  CCharMgr* p = partner != nullptr ? partner : owner;
  if (partner != nullptr && (partner->kind & kKindNpc) != 0) {
    CharMotion& m = partner->motion;
    // Saved before the heading changes, because ResetStopFlag writes it back when the talk ends.
    // It is saved even for a partner that may not turn, so that the later write is harmless.
    partner->savedDrawYaw = m.drawYaw;
    if ((m.stateBits & kStateNoTurn) == 0) m.drawYaw = HeadingFromTo(*partner, *leader);
    // Clears all motion left over from walking, so the partner does not drift on during the talk.
    m.driveVector = m.pushVector = m.moveVector = Vec4{};
    m.currentSpeed = 0.0f;
    if (leader->xform.headNode != nullptr && (m.stateBits & kStateNoTurn) == 0) LookAtHead(*partner, *leader);
    if ((m.stateBits & kStateKeepAnimation) == 0)
      partner->ChangeAnimationByName(IsSwimmingPartyChar(*partner) ? "ANI_SWIM_S" : "ANI_WAIT", -1, 1);
  }
  if (p != nullptr) {
    ForEachActiveMember(scene, [&](CCharMgr& member) {
      // A member has no heading to itself.
      if (&member == p) return;
      member.motion.drawYaw = HeadingFromTo(member, *p);
      member.motion.currentSpeed = 0.0f;
      // The members turn their bodies to p in any case, but look at its head only when p is
      // neither an NPC nor the script's owner.
      if (p->xform.headNode != nullptr && (p->kind & kKindNpc) == 0 && p != owner) LookAtHead(member, *p);
    });
  }
  ResetBattleView(scene);
}

// The steps run from the general to the particular: bits, combat gauge, preset clean-up, stances,
// recovery, talk facing. A mask can pass through several: 0x53 resets the gauge, clears ailments,
// restores the active members and then turns the talkers to each other.
const uint8_t* SetStopFlagHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase* owner) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->game == nullptr) return CommandFinished(next, advance, context);
  const uint32_t m = static_cast<uint32_t>(GetArgInt(args[0].value));
  uint32_t& bits = scene->game->EventStateBits;
  bits |= m;
  if (scene->stopFlagByte != 0) scene->stopFlagByte = 0;
  // Either bit is enough, so 0x400 alone also empties the gauge and sets both factors to 1.
  if ((m & kEventBits) != 0) {
    scene->CombatGauge = 0.0f;
    scene->combatGaugeFactors[0] = scene->combatGaugeFactors[1] = 1.0f;
  }
  if (IsPreset(m)) {
    EmoBalloonClose(&scene->balloons, nullptr);
    HeadPopupExpire(0, nullptr);
    scene->BattleStateValues[4] = 0.0f;
    scene->presetFlagByte = 0;
    const bool keepsAilments = m == kPresetKeepA || m == kPresetKeepB;
    for (int32_t slot = 0; slot < kPartySlotCount; ++slot) {
      CCharMgr* c = PartySlotChar(slot);
      if (CPlayer* player = c != nullptr ? AsPlayer(c) : nullptr) {
        player->actionState = -1;
        player->actionPhase = 0;
      }
      // The action state above is reset for every preset; only the ailments are spared by 0x87 and
      // 0x197.
      if (keepsAilments) continue;
      if (c != nullptr) c->ClearAilments();
      // The stored ailments are cleared even when the slot has no live character.
      std::memset(scene->members[slot].ailments, 0, sizeof scene->members[slot].ailments);
    }
  }
  // 0x87 and 0x197 have no talk bit and so never get here, which leaves stances and battle view
  // alone.
  if (m == kPresetFull || (m & kTalkBit) != 0) {
    // Matters for talk masks that also carry 0x80, such as 0xC0: the stances stay, but the boss
    // and battle view are still reset.
    if ((m & kKeepAnimationsBit) == 0) {
      ForEachActiveMember(*scene, [](CCharMgr& c) { RestoreStance(c); });
      scene->presetFlagByte = 0;
    }
    scene->game->currentBoss = nullptr;
    ResetBattleView(*scene);
  }
  if (m == kPresetFull) FullRecovery(*scene);
  // Comes after the stances are restored, so the headings and looks set here are the last word.
  if ((m & kTalkBit) != 0) TalkFacing(*scene, AsCharMgr(owner));
  // Sets the mask again, so its bits stand even if one of the steps above has cleared some.
  bits |= m;
  return CommandFinished(next, advance, context);
}

const uint8_t* ResetStopFlagHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase* owner) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->game == nullptr) return CommandFinished(next, advance, context);
  const uint32_t m = static_cast<uint32_t>(GetArgInt(args[0].value));
  uint32_t& bits = scene->game->EventStateBits;
  // Kept from before the change, because the tests below need to see which bits went away.
  const uint32_t old = bits;
  bits &= ~m;
  const uint32_t now = bits;
  // True only on the change itself: 0x53 less 0x40 leaves 0x13 and ends the talk, while clearing
  // 0x40 again does nothing more.
  const bool talkEnds = (old & kTalkBit) != 0 && (now & kTalkBit) == 0;
  // The second case catches a full preset taken down bit by bit: clearing 0x1 from 0x137 is
  // enough, though the mask 0x1 is no preset.
  if (IsPreset(m) || (old == kPresetFull && (now & 0x1) == 0) || talkEnds) {
    // The partner is looked up afresh from the leader's link, not remembered from the start of the
    // talk.
    CCharMgr* partner = TalkPartner(*scene);
    CCharMgr* p = partner != nullptr ? partner : AsCharMgr(owner);
    if (p != nullptr) ClearLook(*p);
    ForEachPartySlot([](CCharMgr& c) {
      // Drops all other state bits for the whole party, including those a script has set with
      // SetChrInfoFlag.
      c.motion.stateBits &= kKeptStateBits;
      ClearLook(c);
    });
    if (talkEnds) {
      // Limited to NPCs because TalkFacing saves the heading for them alone.
      if (p != nullptr && (p->kind & kKindNpc) != 0) p->motion.drawYaw = p->savedDrawYaw;
      scene->camera.fovScaleTarget = 1.0f;
    }
  }
  // Releases the music only from the script's own duck state, and only once neither 0x1 nor 0x400
  // is left; other duck states are not touched.
  if ((now & kEventBits) == 0 && scene->BgmDuckState == kDuckScript) scene->BgmDuckState = 0;
  return CommandFinished(next, advance, context);
}

const uint8_t* SetChrInfoFlagHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                     ScriptArg* args, CArrangeBase* owner) {
  if (CCharMgr* c = FindScriptChar(args[0].text, owner))
    c->motion.stateBits |= static_cast<uint32_t>(GetArgInt(args[1].value));
  return CommandFinished(next, advance, context);
}

const uint8_t* ResetChrInfoFlagHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                       StatementContext* context, ScriptArg* args, CArrangeBase* owner) {
  if (CCharMgr* c = FindScriptChar(args[0].text, owner))
    c->motion.stateBits &= ~static_cast<uint32_t>(GetArgInt(args[1].value));
  return CommandFinished(next, advance, context);
}

const uint8_t* ResetChrPosHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) scene->ResetCharPosition(static_cast<uint32_t>(GetArgInt(args[0].value)));
  return CommandFinished(next, advance, context);
}

const uint8_t* ResetMoveVecHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase* owner) {
  const char* name = args[0].text;
  // The two group words are tested before the name lookup, so a character with such a name could
  // not be reached here.
  if (std::strcmp(name, "ALL") == 0) {
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
      CCharMgr* c = AsCharMgr(GetArrangeObject(i));
      // The object list also holds things that are not characters, which come back as null; the
      // kind mask then narrows the rest.
      if (c != nullptr && (c->kind & kKindCharacters) != 0) c->ResetMoveState(0);
    }
  } else if (std::strcmp(name, "PARTYALL") == 0) {
    ForEachPartySlot([](CCharMgr& c) { c.ResetMoveState(0); });
  } else if (CCharMgr* c = FindScriptChar(name, owner)) {
    c->ResetMoveState(0);
  }
  return CommandFinished(next, advance, context);
}

// A parent without a model or without the node clears the link.
const uint8_t* SetParentHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase* owner) {
  if (CCharMgr* child = FindScriptChar(args[0].text, owner)) {
    CCharMgr* parent = FindScriptChar(args[1].text, owner);
    ModelNode* node = parent != nullptr && parent->motion.model != nullptr
                          ? FindModelNode(parent->motion.model, args[2].text, 0)
                          : nullptr;
    // Parent and node are set or cleared together, so the link is never half made.
    child->motion.parent = node != nullptr ? parent : nullptr;
    child->motion.parentNode = node;
  }
  return CommandFinished(next, advance, context);
}

// Into (-pi, pi].
float WrapHalfTurn(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a <= -kPi) a += 2.0f * kPi;
  return a;
}

const uint8_t* CheckChrAngleHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* a = FindScriptChar(args[1].text, owner);
  CCharMgr* b = FindScriptChar(args[2].text, owner);
  uint32_t answer = 0;
  if (a != nullptr && b != nullptr) {
    const CharMotion& m = a->motion;
    // A saved yaw, when marked as set, takes the place of the current one as the facing.
    const float facing = m.savedYawSet == 1 ? m.savedYaw : m.yaw;
    float angle = WrapHalfTurn(HeadingFromTo(*a, *b) - facing);
    const float low = WrapHalfTurn(GetArgFloat(args[3].value) * kScriptDegrees);
    float high = WrapHalfTurn(GetArgFloat(args[4].value) * kScriptDegrees);
    // Lets the range run through the back: low 135 and high -135 become 135 to 225.
    if (low > high) high += 2.0f * kPi;
    // Moves the angle into the same turn: -170 becomes 190 and lies inside 135 to 225, while 0
    // becomes 360 and lies outside. After this only the upper bound needs a test.
    if (low > angle) angle += 2.0f * kPi;
    answer = high >= angle ? 1 : 0;
  }
  // Written even when a character is missing, so the flag reads 0 and not an older answer.
  SetFlag(GetArgInt(args[0].value), answer);
  return CommandFinished(next, advance, context);
}

const uint8_t* CheckChrDistanceHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                       StatementContext* context, ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* a = FindScriptChar(args[1].text, owner);
  CCharMgr* b = FindScriptChar(args[2].text, owner);
  uint32_t answer = 0;
  if (a != nullptr && b != nullptr) {
    const Vec4& p = *a->GetPos();
    const Vec4& q = *b->GetPos();
    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float low = GetArgFloat(args[3].value);
    const float high = GetArgFloat(args[4].value);
    // Squares are compared, which saves the root, and both bounds count as inside: an offset of
    // (3, 4, 0) gives 25 and passes for 2 to 5, as 4 <= 25 <= 25.
    answer = low * low <= d2 && d2 <= high * high ? 1 : 0;
  }
  SetFlag(GetArgInt(args[0].value), answer);
  return CommandFinished(next, advance, context);
}

}  // namespace

CCharMgr* PartySlotChar(int32_t slot) {
  GameMain* scene = GetGameMain();
  // The range check lets callers pass a slot number unchecked; a valid slot can still hold no
  // character, so the result needs a null test.
  if (scene == nullptr || scene->game == nullptr || slot < 0 || slot >= kPartySlotCount) return nullptr;
  return scene->game->partyChars.entries[slot].character;
}

void InstallCharStateCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &SetStopFlagHandler, {kEvSetStopFlag});
  InstallHandler(table, &ResetStopFlagHandler, {kEvResetStopFlag});
  InstallHandler(table, &SetChrInfoFlagHandler, {kEvSetChrInfoFlag});
  InstallHandler(table, &ResetChrInfoFlagHandler, {kEvResetChrInfoFlag});
  InstallHandler(table, &ResetChrPosHandler, {kEvResetChrPos});
  InstallHandler(table, &ResetMoveVecHandler, {kEvResetMoveVec});
  InstallHandler(table, &SetParentHandler, {kEvSetParent});
  InstallHandler(table, &CheckChrAngleHandler, {kEvCheckChrAngle});
  InstallHandler(table, &CheckChrDistanceHandler, {kEvCheckChrDistance});
}
