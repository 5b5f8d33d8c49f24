// Character turn, look and animation commands: turning on the spot until
// the character faces the wanted way, pointing heads, nods and shakes,
// animation requests and resets, the leader's trail and face textures.
#include <cmath>
#include <cstring>

#include "actor/arrange_base.h"
#include "actor/char_mgr.h"
#include "actor/move_common.h"
#include "core/file/paths.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_node.h"
#include "script/commands/char_command_rules.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/frame_step.h"

namespace {

// Long enough that the direction to the point hardly changes when the character moves after the
// command: a sidestep of 100 units shifts it by about 100 / 100000 = 0.001 radians.
constexpr float kLookDistance = 100000.0f;
constexpr size_t kTurn2StartWord = 10;
// Tested with a bitwise and, so an object passes when at least one of the three low bits of its
// kind is set.
constexpr uint32_t kKindCharacters = 0x7;
constexpr int16_t kTrailEmpty = -32768;

// The points heads look at, shared by every character: each look takes
// the next slot, so a character still looking at a slot 16 looks later
// follows the new point.
struct LookPointRing {
  static constexpr int32_t kSlots = 16;
  Vec4 points[kSlots]{};
  int32_t next = 0;

  // Hands out slots 0 to 15 and then 0 again, so the index stays inside the array. The slot still
  // holds its last point, and the caller writes the new one over it.
  Vec4* Take() {
    Vec4* slot = &points[next];
    next = (next + 1) % kSlots;
    return slot;
  }
};
LookPointRing lookPoints;

// The live world position of a head node.
const Vec4* HeadPoint(ModelNode* head) {
  // Points into the node's own matrix and not at a copy, so later moves of the head show through
  // it. It is usable only as long as the node exists.
  return reinterpret_cast<const Vec4*>(head->m_world.GetTranslationPtr());
}

// A copy of where the head is now, for the looks whose point is worked out once and then stays
// put.
Vec4 HeadPosition(ModelNode* head) {
  Vec4 at;
  return head->m_world.GetTranslation(at);
}

// Clears the character target too, so that no earlier LookChr stays in force beside the new point.
// A null slot clears both fields, which is how LookReset ends a look.
void LookAtSlot(CCharMgr& c, const Vec4* slot) {
  c.xform.lookPoint = slot;
  c.xform.lookTarget = nullptr;
}

// Turns by at most the step per tick toward the yaw t; finishes once the
// rest is within one step, snapping to t. Missing characters finish at once.
const uint8_t* TurnToward(CCharMgr* c, float t, float stepDegrees, bool animates, const uint8_t* next,
                          int32_t* advance, StatementContext* context) {
  // The step arrives in degrees while t is already converted, so the two need the same unit before
  // they are compared.
  const float m = stepDegrees * kScriptDegrees;
  const float diff = WrapAngle(t - (c != nullptr ? c->motion.yaw : 0.0f));
  // Finishing here keeps a script from waiting for a character that is not there.
  if (c == nullptr) return CommandFinished(next, advance, context);
  CharMotion& motion = c->motion;
  // For example, in degrees with yaw 0, target 30, step 8 and a frame step of 1: the ticks reach
  // 8, 16 and 24, then the rest of 6 is within the step and the next tick snaps to 30.
  if (std::fabs(diff) > m) {
    const float s = diff < 0.0f ? -m : m;
    // While savedYawSet is 1 the turn goes on from the saved yaw, otherwise from the current one.
    const float from = motion.savedYawSet == 1 ? motion.savedYaw : motion.yaw;
    // The three yaws are written together so that they agree after each tick. The frame step
    // scales the move, so a longer frame turns further.
    motion.savedYaw = motion.yaw = motion.drawYaw = static_cast<float>(GetFrameStep()) * s + from;
    if (animates) RequestScriptStand(*c, "ANI_WALK");
    return CommandHolds(next, advance);
  }
  // Also reached when the character faces the right way from the start; it then gets the standing
  // animation without having walked.
  if (animates) RequestScriptStand(*c, "ANI_WAIT");
  motion.savedYaw = motion.yaw = motion.drawYaw = t;
  return CommandFinished(next, advance, context);
}

// The angle is an absolute yaw, so repeating the command with the same angle turns the character
// no further.
const uint8_t* TurnHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                           ScriptArg* args, CArrangeBase* owner) {
  return TurnToward(FindScriptChar(args[0].text, owner), GetArgFloat(args[1].value) * kScriptDegrees,
                    GetArgFloat(args[2].value), true, next, advance, context);
}

// By an angle from the facing at the start; the target is not wrapped.
const uint8_t* Turn2Handler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                            ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  // The start is stored on the first tick only, while elapsed is still 0. Adding the angle to the
  // current yaw on each tick would move the target along with the character, and the turn would
  // not end. A start of 90 with an angle of 180 keeps the target at 270 throughout.
  if (context->elapsed == 0.0f) SetScratchFloat(context, kTurn2StartWord, c != nullptr ? c->motion.yaw : 0.0f);
  const float t = ScratchFloat(context, kTurn2StartWord) + GetArgFloat(args[1].value) * kScriptDegrees;
  return TurnToward(c, t, GetArgFloat(args[2].value), GetArgInt(args[3].value) != 0, next, advance, context);
}

// The heading from the character to the point (x, y); 0 without it.
float HeadingTo(CCharMgr* c, float x, float y) {
  if (c == nullptr) return 0.0f;
  const Vec4& p = *c->GetPos();
  return ScriptHeading(x - p.x, y - p.y);
}

const uint8_t* TurnToHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                             ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  // Worked out again on each tick from the current position. Only x and y count for the heading;
  // the argument at index 3 is not read and the step comes from index 4.
  const float t = HeadingTo(c, GetArgFloat(args[1].value), GetArgFloat(args[2].value));
  return TurnToward(c, t, GetArgFloat(args[4].value), true, next, advance, context);
}

const uint8_t* TurnToVecHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  // The arguments are already a direction, so the character's position is not subtracted as it is
  // in HeadingTo.
  const float t = c != nullptr ? ScriptHeading(GetArgFloat(args[1].value), GetArgFloat(args[2].value)) : 0.0f;
  return TurnToward(c, t, GetArgFloat(args[4].value), true, next, advance, context);
}

const uint8_t* TurnToChrHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  CCharMgr* other = FindScriptChar(args[1].text, owner);
  // Read on each tick, so the turn follows the other character while it moves.
  const Vec4 at = other != nullptr ? *other->GetPos() : Vec4{};
  return TurnToward(c, HeadingTo(c, at.x, at.y), GetArgFloat(args[2].value), true, next, advance, context);
}

// A point far away in the direction of the yaw offset and pitch from the
// character's facing.
const uint8_t* LookHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                           ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  if (c != nullptr && c->xform.headNode != nullptr) {
    Vec4* slot = lookPoints.Take();
    *slot = Vec4{0.0f, -kLookDistance, 0.0f, 1.0f};
    // Pitch has to come before yaw: it tilts the vector about the x axis while it still points
    // along -y, and the turn about z then carries the tilt round to the facing. With yaw and both
    // angles 0 the point lies 100000 units along -y from the head.
    slot->RotateX(static_cast<float>(GetArgInt(args[2].value)) * kScriptDegrees);
    slot->RotateZ(-(c->motion.yaw + static_cast<float>(GetArgInt(args[1].value)) * kScriptDegrees));
    const Vec4 head = HeadPosition(c->xform.headNode);
    slot->x += head.x;
    slot->y += head.y;
    slot->z += head.z;
    LookAtSlot(*c, slot);
  }
  return CommandFinished(next, advance, context);
}

// At the other's head, following it as it moves.
const uint8_t* LookChrHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  CCharMgr* other = FindScriptChar(args[1].text, owner);
  // Only the other character needs a head node here. No ring slot is taken, because the point is
  // the other's own matrix.
  if (c != nullptr && other != nullptr && other->xform.headNode != nullptr) {
    c->xform.lookTarget = other;
    c->xform.lookPoint = HeadPoint(other->xform.headNode);
  }
  return CommandFinished(next, advance, context);
}

const uint8_t* LookToHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                             ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  if (c != nullptr && c->xform.headNode != nullptr) {
    Vec4* slot = lookPoints.Take();
    slot->x = GetArgFloat(args[1].value);
    slot->y = GetArgFloat(args[2].value);
    slot->z = GetArgFloat(args[3].value);
    LookAtSlot(*c, slot);
  }
  return CommandFinished(next, advance, context);
}

// A direction relative to the character's facing.
const uint8_t* LookVecHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  if (c != nullptr && c->xform.headNode != nullptr) {
    Vec4 d = Vec4::Vec4XYZ(GetArgFloat(args[1].value), GetArgFloat(args[2].value), GetArgFloat(args[3].value));
    // Makes the length of the script's vector irrelevant: (0, -2, 0) and (0, -1, 0) give the same
    // point.
    d.Normalize3();
    // From the character's frame into the world's, with the same sign as in LookHandler. The yaw
    // is read once, so the look does not swing along with a later turn.
    d.RotateZ(-c->motion.yaw);
    const Vec4 p = d.Scale(kLookDistance).Add(HeadPosition(c->xform.headNode));
    Vec4* slot = lookPoints.Take();
    slot->x = p.x;
    slot->y = p.y;
    slot->z = p.z;
    LookAtSlot(*c, slot);
  }
  return CommandFinished(next, advance, context);
}

const uint8_t* LookResetHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase* owner) {
  if (CCharMgr* c = FindScriptChar(args[0].text, owner)) LookAtSlot(*c, nullptr);
  return CommandFinished(next, advance, context);
}

// The head update plays the gesture: kind 0 nods, 1 shakes.
const uint8_t* Gesture(int32_t kind, const uint8_t* next, int32_t* advance, StatementContext* context,
                       ScriptArg* args, CArrangeBase* owner) {
  if (CCharMgr* c = FindScriptChar(args[0].text, owner)) {
    c->xform.gestureRepeats = GetArgInt(args[1].value);
    c->xform.gestureKind = kind;
    // Back to the start, so a gesture given during another one plays from its beginning.
    c->xform.gestureTime = 0.0f;
    c->xform.gestureCycle = GetArgInt(args[2].value);
  }
  return CommandFinished(next, advance, context);
}

const uint8_t* HeadYesHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase* owner) {
  return Gesture(0, next, advance, context, args, owner);
}

const uint8_t* HeadNoHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                             ScriptArg* args, CArrangeBase* owner) {
  return Gesture(1, next, advance, context, args, owner);
}

// At once switches the layer; otherwise a request the character may refuse
// or defer.
const uint8_t* ChangeAnimationHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                      ScriptArg* args, CArrangeBase* owner) {
  if (CCharMgr* c = FindChar(args[0].text, AsCharMgr(owner), 0)) {
    const int32_t layer = GetArgInt(args[2].value);
    if (GetArgInt(args[3].value) != 0)
      c->ChangeAnimationByName(args[1].text, layer, 1);
    else
      c->RequestAnimationByName(args[1].text, layer, 1);
  }
  return CommandFinished(next, advance, context);
}

// Values from 1 up count as living, so a remainder of 0.5 counts as fallen.
bool Standing(const CCharMgr& c) { return c.GetParam(2) >= 1.0f; }

// "ALL": every living character; "PARTYALL": every party member, fallen
// or not; else the named character while it lives.
const uint8_t* ResetMotionHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase* owner) {
  const int32_t force = GetArgInt(args[1].value);
  const char* name = args[0].text;
  // The two group words are matched exactly, case included; another spelling such as "All" is
  // looked up as a character's name.
  if (std::strcmp(name, "ALL") == 0) {
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
      // The list also holds objects that are not characters, so the cast result is tested before
      // its kind is read.
      CCharMgr* c = AsCharMgr(GetArrangeObject(i));
      if (c != nullptr && (c->kind & kKindCharacters) != 0 && Standing(*c)) c->ResetMotion(force);
    }
  } else if (std::strcmp(name, "PARTYALL") == 0) {
    if (CGame* game = GetGame()) {
      for (PartyCharacterSlot& entry : game->partyChars.entries)
        if (entry.character != nullptr) entry.character->ResetMotion(force);
    }
  } else if (CCharMgr* c = FindScriptChar(name, owner); c != nullptr && Standing(*c)) {
    c->ResetMotion(force);
  }
  return CommandFinished(next, advance, context);
}

const uint8_t* ResetTracksHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg*, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) {
    // Taken by reference to the pair, since a copy would leave the scene's trail unchanged. Both
    // coordinates get the marker.
    for (int16_t(&point)[2] : scene->LeaderTrail) point[0] = point[1] = kTrailEmpty;
  }
  return CommandFinished(next, advance, context);
}

// A loaded texture on a named node's material; an empty name (an object
// named "") releases the face instead.
const uint8_t* ChangeFaceHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  if (c == nullptr) return CommandFinished(next, advance, context);
  if (args[0].text[0] == '\0') {
    c->SetFace(-1, nullptr, nullptr, 0);
    return CommandFinished(next, advance, context);
  }
  char base[kScriptArgTextBytes];
  GetBaseName(base, args[3].text);
  // The command loads nothing itself. A missing manager gives -1, and a negative slot leaves the
  // present face as it is; slot 0 is a valid texture.
  const TexSlot slot = g_texMgr != nullptr ? g_texMgr->FindByName(base) : -1;
  if (slot >= 0) c->SetFace(slot, args[1].text, args[2].text, 1);
  return CommandFinished(next, advance, context);
}

}  // namespace

// The handlers are local to this file and are reached through the table. The argument indexes they
// read have to fit the kinds listed for their words in event_words.cpp: Turn is "sff", so the name
// is at 0, the yaw at 1 and the step at 2.
void InstallTurnCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &TurnHandler, {kEvTurn});
  InstallHandler(table, &Turn2Handler, {kEvTurn2});
  InstallHandler(table, &TurnToHandler, {kEvTurnTo});
  InstallHandler(table, &TurnToVecHandler, {kEvTurnToVec});
  InstallHandler(table, &TurnToChrHandler, {kEvTurnToChr});
  InstallHandler(table, &LookHandler, {kEvLook});
  InstallHandler(table, &LookChrHandler, {kEvLookChr});
  InstallHandler(table, &LookToHandler, {kEvLookTo});
  InstallHandler(table, &LookVecHandler, {kEvLookVec});
  InstallHandler(table, &LookResetHandler, {kEvLookReset});
  InstallHandler(table, &HeadYesHandler, {kEvHeadYes});
  InstallHandler(table, &HeadNoHandler, {kEvHeadNo});
  InstallHandler(table, &ChangeAnimationHandler, {kEvChangeAnimation});
  InstallHandler(table, &ResetMotionHandler, {kEvResetMotion});
  InstallHandler(table, &ResetTracksHandler, {kEvResetTracks});
  InstallHandler(table, &ChangeFaceHandler, {kEvChangeFace});
}
