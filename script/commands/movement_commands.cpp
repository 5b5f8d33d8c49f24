// Character movement commands: placing, walking, running, swimming,
// circling, jumping and dashing characters under script control. A command
// only sets what the character does this frame; the waiting ones run again
// each frame until their move is over. The character is looked up on every
// run, so one deleted meanwhile ends the command.
#include <algorithm>
#include <cmath>

#include "actor/arrange_base.h"
#include "actor/char_mgr.h"
#include "actor/move_common.h"
#include "core/math/math_constants.h"
#include "core/math/vector.h"
#include "core/table/number.h"
#include "enemy/core/monster.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/commands/char_command_rules.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/frame_step.h"

namespace {

// Only the speed cap is scaled by this; the choice between walking and running uses the script's
// plain number. A script speed of 0.4 gives a maxSpeed of 0.6.
constexpr float kScriptSpeedFactor = 1.5f;
constexpr float kTurnInTicks = 150.0f;   // the gradual turn reaches its full rate after this
// From this speed on, inclusive, a party character runs even when its own threshold is higher; the
// other characters must go strictly above their threshold.
constexpr float kPartyRunSpeed = 0.4f;
constexpr float kPartyFreeRunFactor = 0.5f;
// In radians. FreeMoveHandler takes a step only while the facing is closer than this to the
// heading.
constexpr float kFacingTolerance = 0.002f;
constexpr uint32_t kKindParty = 0x1;
constexpr uint32_t kStateSwimming = 0x80000;
constexpr uint32_t kStateGlides = 0x83;  // "MoveZ" moves only these characters

// Scratch words.
constexpr size_t kStartWord = 3;  // 3 to 5: a start position or FreeMove's chosen point
// The same word as z of a start position. MoveZHandler stores no full position, so the two uses
// never meet within one command.
constexpr size_t kStartHeightWord = 5;
constexpr size_t kStartYawWord = 6;
// Zero while a free walk is still turning on the spot, nonzero from its first walking frame on.
constexpr size_t kStallWord = 7;
// Holds the address of the moving character as an integer, and zero once the move is over. The
// handlers here never read it back; they find the character by name again.
constexpr size_t kMoverWord = 8;
constexpr size_t kCircleRadiusWord = 9;
constexpr size_t kCircleStartWord = 10;
constexpr size_t kCircleMoverWord = 11;

// Filled by position in braces, so the order of the fields matters. OptionsOf never sets turns and
// faceTravel together.
struct MoveOptions {
  bool turns;       // gradually toward the direction of travel
  bool animates;    // walk while moving, stand on arrival
  bool faceTravel;  // snap to the direction of travel, turn back on arrival
};
constexpr MoveOptions kPlainMove{false, true, false};
constexpr MoveOptions kTurningMove{true, true, false};

// Facing the direction of travel wins over the gradual turn: with turns true and a faceTravel
// argument of 1 the result is {false, animate, true}.
MoveOptions OptionsOf(const ScriptArg& animate, const ScriptArg& faceTravel, bool turns) {
  const bool face = GetArgInt(faceTravel.value) != 0;
  return {turns && !face, GetArgInt(animate.value) != 0, face};
}

// Reads three arguments in a row, so ArgVec(args + 1) takes arguments 1 to 3 and the next one free
// for other use is 4.
Vec4 ArgVec(const ScriptArg* args) {
  return Vec4::Vec4XYZ(GetArgFloat(args[0].value), GetArgFloat(args[1].value), GetArgFloat(args[2].value));
}

// Takes the given word and the two after it, so a vector stored at word 3 also fills words 4 and
// 5.
Vec4 ScratchVec(const StatementContext* context, size_t word) {
  return Vec4::Vec4XYZ(ScratchFloat(context, word), ScratchFloat(context, word + 1), ScratchFloat(context, word + 2));
}

void SetScratchVec(StatementContext* context, size_t word, const Vec4& v) {
  SetScratchFloat(context, word, v.x);
  SetScratchFloat(context, word + 1, v.y);
  SetScratchFloat(context, word + 2, v.z);
}

// True only while no time has been counted for the statement. The handlers capture their start
// values under this test, so later runs work from the same start.
bool FirstRun(const StatementContext* context) { return context->elapsed == 0.0f; }

// The speed above which a character runs: its walking speed.
float RunThreshold(const CCharMgr& c) { return c.motion.runThreshold; }

// Only monsters walk back to a home point.
void SetHomePoint(CCharMgr& c) {
  // The cast gives null for a character that is no monster, which leaves it untouched.
  if (auto* monster = dynamic_cast<CMonster*>(&c)) monster->homePoint = *c.GetPos();
}

// One frame of a move toward the direction d.
void MoveStep(CCharMgr& c, Vec4 d, float speed, const MoveOptions& o, StatementContext* context, size_t moverWord) {
  CharMotion& m = c.motion;
  // The height difference stays in d and so takes part in the direction, although MoveToPoint
  // measures arrival horizontally.
  d.w = 0.0f;
  d.Normalize3();
  c.SetMoveVector(d.x, d.y, d.z);
  // The turn rate grows with the time the command has run: 0 at the start, 0.5 after 75 ticks and
  // 1 from 150 ticks on.
  if (o.turns) c.TurnToDir(d.x, d.y, std::min(1.0f, context->elapsed / kTurnInTicks));
  c.TurnMoveVector();
  // Overwrites the character's own cap on every frame of the move; Arrive puts baseMaxSpeed back.
  m.maxSpeed = speed * kScriptSpeedFactor;
  context->scratch[moverWord] = reinterpret_cast<uintptr_t>(&c);
  // The flag lets the yaw be saved and snapped on the first step only. Without it the second frame
  // would save the travel yaw, and Arrive would have no old facing to turn back to. It also means
  // that a later change of direction does not move the yaw again.
  if (o.faceTravel && m.savedYawSet == 0) {
    m.savedYaw = m.yaw;
    m.savedYawSet = 1;
    m.yaw = m.drawYaw = ScriptHeading(d.x, d.y);
  }
  // Gets the unscaled speed, because the run thresholds are compared with the script's number.
  if (o.animates) RequestScriptWalk(c, speed);
}

// The move is over; a missing character only ends the command.
const uint8_t* Arrive(CCharMgr* c, const MoveOptions& o, const uint8_t* next, int32_t* advance,
                      StatementContext* context, size_t moverWord) {
  // Cleared before the null test, so that no address of a deleted character stays behind in the
  // scratch words.
  context->scratch[moverWord] = 0;
  if (c == nullptr) return CommandFinished(next, advance, context);
  CharMotion& m = c->motion;
  m.maxSpeed = m.baseMaxSpeed;
  if (o.animates) RequestScriptStand(*c, "ANI_WAIT");
  // A monster's home moves along to the place it reached; otherwise its home would still be the
  // place from before the move.
  SetHomePoint(*c);
  if (o.faceTravel) {
    // A move that is over before its first step has saved no yaw, for example when the character
    // already stands within the radius. The facing is then left alone.
    if (m.savedYawSet == 1) {
      m.yaw = m.drawYaw = m.savedYaw;
      m.savedYawSet = 0;
    }
    // The decaying copy of the move vector would carry the character on.
    m.lastMoveVector = m.moveVector = m.extraVelocity = Vec4{};
  }
  return CommandFinished(next, advance, context);
}

// Toward a point until within the radius (horizontally; strictly inside).
const uint8_t* MoveToPoint(CCharMgr* c, const Vec4& target, float radius, float speed, const MoveOptions& o,
                           const uint8_t* next, int32_t* advance, StatementContext* context) {
  if (c == nullptr) return Arrive(nullptr, o, next, advance, context, kMoverWord);
  // The target is measured afresh on each run, so it may move between frames.
  const Vec4 d = target.Sub(*c->GetPos());
  // With radius 2, a distance of exactly 2 compares 4 > 4 and takes another step, while 1.9
  // compares 4 > 3.61 and arrives. A radius of 0 can never satisfy the test, so the radius must
  // not be zero if the command is to end by arriving.
  if (radius * radius > d.LengthSq2()) return Arrive(c, o, next, advance, context, kMoverWord);
  MoveStep(*c, d, speed, o, context, kMoverWord);
  return CommandHolds(next, advance);
}

// Along a direction for a number of ticks.
const uint8_t* MoveForTicks(CCharMgr* c, const Vec4& d, float speed, int32_t ticks, const MoveOptions& o,
                            const uint8_t* next, int32_t* advance, StatementContext* context) {
  // With 30 ticks the character still moves at 29.5 and is done at 30. Zero or negative ticks end
  // the command on its first run without a step. Arrive copes with the null character.
  if (c == nullptr || static_cast<float>(ticks) - context->elapsed <= 0.0f)
    return Arrive(c, o, next, advance, context, kMoverWord);
  MoveStep(*c, d, speed, o, context, kMoverWord);
  return CommandHolds(next, advance);
}

// The position of the other character, the origin when it is missing.
Vec4 PositionOf(const char* name, CArrangeBase* owner) {
  // Looked up on each run, which is what makes the commands that move to a character follow one
  // that walks away.
  CCharMgr* other = FindScriptChar(name, owner);
  return other != nullptr ? *other->GetPos() : Vec4{};
}

// Unlike the other commands here, this one places several characters found under the same name, by
// asking FindChar with a rising number until it returns null. It finishes in a single run.
const uint8_t* SetChrPosHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase* owner) {
  const Vec4 at = ArgVec(args + 1);
  CCharMgr* self = AsCharMgr(owner);
  const auto count = static_cast<int32_t>(GetArrangeObjectCount());
  // The object count caps the search, so the loop ends even if FindChar kept finding something.
  for (int32_t n = 0; n <= count; ++n) {
    CCharMgr* c = FindChar(args[0].text, self, n);
    if (c == nullptr) break;
    c->SetPos(at.x, at.y, at.z);
    // Set after the new position, because the home point is copied from where the character stands
    // now.
    SetHomePoint(*c);
    CharMotion& m = c->motion;
    // All motion left from before is dropped; otherwise a running move, push or dash would carry
    // the character off the point it was just put on.
    m.controlVector = m.moveVector = m.pushVector = m.extraVelocity = m.driveVector = m.lastMoveVector = Vec4{};
  }
  return CommandFinished(next, advance, context);
}

// Arguments 1 to 3 are a direction, 4 the speed and 5 the ticks. MoveStep normalizes the
// direction, so (3, 0, 0) moves no faster than (1, 0, 0). The facing is not turned.
const uint8_t* MoveHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                           ScriptArg* args, CArrangeBase* owner) {
  return MoveForTicks(FindScriptChar(args[0].text, owner), ArgVec(args + 1), GetArgFloat(args[4].value),
                      GetArgInt(args[5].value), kPlainMove, next, advance, context);
}

// As MoveHandler, with argument 6 for the animation and 7 for facing the travel. There is no
// gradual turn: the facing is either kept or snapped.
const uint8_t* MoveExHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                             ScriptArg* args, CArrangeBase* owner) {
  return MoveForTicks(FindScriptChar(args[0].text, owner), ArgVec(args + 1), GetArgFloat(args[4].value),
                      GetArgInt(args[5].value), OptionsOf(args[6], args[7], false), next, advance, context);
}

// Arguments 1 to 3 are the point, 4 the speed and 5 the arrival radius. The character always
// animates and turns gradually.
const uint8_t* MoveToHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                             ScriptArg* args, CArrangeBase* owner) {
  return MoveToPoint(FindScriptChar(args[0].text, owner), ArgVec(args + 1), GetArgFloat(args[4].value),
                     GetArgFloat(args[5].value), kTurningMove, next, advance, context);
}

// Arguments 6 and 7 choose the animation and the snapped facing; when 7 is zero the character
// turns gradually as in MoveToHandler.
const uint8_t* MoveToExHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase* owner) {
  return MoveToPoint(FindScriptChar(args[0].text, owner), ArgVec(args + 1), GetArgFloat(args[4].value),
                     GetArgFloat(args[5].value), OptionsOf(args[6], args[7], true), next, advance, context);
}

// The target position is read again on every run, so the mover chases the other character until it
// comes within the radius of argument 3.
const uint8_t* MoveToChrHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase* owner) {
  return MoveToPoint(FindScriptChar(args[0].text, owner), PositionOf(args[1].text, owner),
                     GetArgFloat(args[2].value), GetArgFloat(args[3].value), kTurningMove, next, advance, context);
}

// With only a name in place of three coordinates, the speed, radius and two options sit at
// arguments 2 to 5.
const uint8_t* MoveToChrExHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase* owner) {
  return MoveToPoint(FindScriptChar(args[0].text, owner), PositionOf(args[1].text, owner),
                     GetArgFloat(args[2].value), GetArgFloat(args[3].value), OptionsOf(args[4], args[5], true), next,
                     advance, context);
}

// The offset is taken from where the character stood at the start.
const uint8_t* MoveToEx2Handler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  // Captured once: a target measured from the current position would move ahead with the character
  // and never be reached. From (10, 0, 0) with offset (5, 0, 0) the target stays (15, 0, 0)
  // throughout.
  if (c != nullptr && FirstRun(context)) SetScratchVec(context, kStartWord, *c->GetPos());
  const Vec4 target = ScratchVec(context, kStartWord).Add(ArgVec(args + 1));
  return MoveToPoint(c, target, GetArgFloat(args[4].value), GetArgFloat(args[5].value),
                     OptionsOf(args[6], args[7], true), next, advance, context);
}

// The offset is turned with the character's facing at the start.
const uint8_t* MoveToEx3Handler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  if (c != nullptr && FirstRun(context)) {
    SetScratchVec(context, kStartWord, *c->GetPos());
    // Saved before the first step, since MoveStep may turn or snap the yaw and a live value would
    // swing the target around.
    SetScratchFloat(context, kStartYawWord, c->motion.yaw);
  }
  Vec4 offset = ArgVec(args + 1);
  // The same turn as in AddImpulse, where -y is forward: an offset of (0, -5, 0) lies five units
  // ahead of the facing at the start.
  offset.RotateZ(-ScratchFloat(context, kStartYawWord));
  return MoveToPoint(c, ScratchVec(context, kStartWord).Add(offset), GetArgFloat(args[4].value),
                     GetArgFloat(args[5].value), OptionsOf(args[6], args[7], true), next, advance, context);
}

// Round a centre toward an end angle on the circle the character starts on.
const uint8_t* MoveRotateHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  const MoveOptions o = OptionsOf(args[8], args[9], false);
  if (c == nullptr) return Arrive(nullptr, o, next, advance, context, kCircleMoverWord);
  // Everything below is worked out relative to the centre: rel, the end point and the aim.
  const Vec4 rel = c->GetPos()->Sub(ArgVec(args + 1));
  const bool first = FirstRun(context);
  if (first) {
    // Start angle and radius are fixed on the first run, so that small drift on the way changes
    // neither the circle nor a relative end angle.
    SetScratchFloat(context, kCircleStartWord, ScriptHeading(rel.x, rel.y));
    SetScratchFloat(context, kCircleRadiusWord, rel.Length2());
  }
  const float radius = ScratchFloat(context, kCircleRadiusWord);
  float end = GetArgFloat(args[4].value) * kScriptDegrees;
  // With a nonzero argument 6 the end angle counts from the start: a start at 90 degrees and an
  // argument of 45 end at 135.
  if (GetArgInt(args[6].value) != 0) end += ScratchFloat(context, kCircleStartWord);
  // Arrival is not tested on the first run, so a character that already stands at the end point
  // still takes a step.
  if (!first) {
    Vec4 endPoint = Vec4::Vec4XYZ(0.0f, -radius, 0.0f);
    endPoint.RotateZ(-end);
    const float arrival = GetArgFloat(args[5].value);
    if (rel.DistSq2(endPoint) < arrival * arrival) return Arrive(c, o, next, advance, context, kCircleMoverWord);
  }
  const float speed = GetArgFloat(args[7].value);
  const float a = ScriptHeading(rel.x, rel.y);
  // Only the sign of the wrapped difference is used, to choose the way round; a difference of zero
  // goes the positive way.
  const float diff = WrapAngle(end - a);
  // A character on the centre has no circle to walk: it steps nowhere
  // rather than by an angle divided by zero.
  float step = 0.0f;
  // The expected speed, capped by the scripted one, over the circumference: 0.6 on a radius of 2
  // gives about 0.048. It only sets how far ahead the aim lies, since MoveStep normalizes the
  // direction and the distance covered comes from maxSpeed.
  if (radius > 0.0f)
    step = std::min(c->motion.currentSpeed + c->motion.acceleration, speed * kScriptSpeedFactor) /
           (2.0f * radius * kPi);
  if (diff < 0.0f) step = -step;
  Vec4 aim = Vec4::Vec4XYZ(0.0f, -radius, 0.0f);
  // The aim lies on the starting circle, slightly ahead of the current angle, so a character that
  // has drifted in or out is steered back to the radius. Its height is the centre's.
  aim.RotateZ(-(a + step));
  MoveStep(*c, aim.Sub(rel), speed, o, context, kCircleMoverWord);
  return CommandHolds(next, advance);
}

// Ends a free walk: the speed back, standing.
const uint8_t* EndFreeMove(CCharMgr& c, const uint8_t* next, int32_t* advance, StatementContext* context) {
  // Unlike Arrive, this sets no home point and asks for the standing animation by name, without
  // the choice made for swimmers.
  context->scratch[kMoverWord] = 0;
  c.motion.maxSpeed = c.motion.baseMaxSpeed;
  c.RequestAnimationByName("ANI_WAIT", -1, 1);
  return CommandFinished(next, advance, context);
}

// The farthest of three random points within r of the centre offset.
Vec4 PickFreePoint(const Vec4& offset, const Vec4& position, float r) {
  // The points are kept relative to the centre, while the distances are measured with the offset
  // added. The caller must therefore add the offset to the result itself.
  Vec4 candidates[3];
  float distances[3];
  for (int32_t i = 0; i < 3; ++i) {
    candidates[i] = Vec4::Vec4XYZ(RandFloat() * r, 0.0f, 0.0f);
    candidates[i].RotateZ(RandFloat() * 2.0f * kPi);
    distances[i] = candidates[i].Add(offset).DistSq2(position);
  }
  // A tie for the farthest falls through to the later candidates; when all three are equal the
  // third is taken.
  if (distances[0] > distances[1] && distances[0] > distances[2]) return candidates[0];
  return distances[1] > distances[2] ? candidates[1] : candidates[2];
}

// To a random point near a centre, until it is passed or the walk stalls.
const uint8_t* FreeMoveHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase* owner) {
  // Drawn on every run although only the first one uses it, so moving this line changes the
  // sequence of random numbers.
  const float r = RandFloat() * GetArgFloat(args[4].value);
  const Vec4 offset = ArgVec(args + 1);
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  if (c == nullptr) {
    context->scratch[kMoverWord] = 0;
    return CommandFinished(next, advance, context);
  }
  CharMotion& m = c->motion;
  context->scratch[kMoverWord] = reinterpret_cast<uintptr_t>(c);
  const Vec4& p = *c->GetPos();
  // The first run only chooses the point and marks the walk as not yet begun; movement starts with
  // the next run.
  if (FirstRun(context)) {
    SetScratchVec(context, kStartWord, PickFreePoint(offset, p, r));
    SetScratchFloat(context, kStallWord, 0.0f);
    return CommandHolds(next, advance);
  }
  const Vec4 point = ScratchVec(context, kStartWord).Add(offset);
  const Vec4 fromHere = point.Sub(p);
  const Vec4 fromBefore = point.Sub(m.previousPosition);
  // The point has been passed when it lies on opposite sides of the previous and the current
  // position. With the point at 10 and a step from 9.8 to 10.3, the product is 0.2 times -0.3,
  // which is negative. No arrival radius is needed.
  if (Vec3Dot(fromBefore, fromHere) < 0.0f) return EndFreeMove(*c, next, advance, context);
  Vec4 d = Vec4::Vec4XYZ(fromHere.x, fromHere.y, 0.0f);
  d.Normalize3();
  const float heading = ScriptHeading(d.x, d.y);
  // The drawn facing takes the heading at once, while yaw is only compared here; walking waits
  // until yaw matches.
  m.drawYaw = heading;
  const float diff = WrapAngle(m.yaw - heading);
  const float factor = GetArgFloat(args[5].value);
  if (std::fabs(diff) < kFacingTolerance) {
    c->SetMoveVector(d.x, d.y, d.z);
    c->TurnMoveVector();
    // Argument 5 is a share of the character's own top speed, not a speed of its own, and the
    // script speed factor is not applied.
    m.maxSpeed = m.baseMaxSpeed * factor;
    const bool runs = factor > RunThreshold(*c) || ((c->kind & kKindParty) != 0 && factor >= kPartyFreeRunFactor);
    c->RequestAnimationByName(runs ? "ANI_RUN" : "ANI_WALK", -1, 1);
    const float scale = m.modelScaleH;
    const float expected = m.maxSpeed * factor * 0.3f * scale;
    // The distance between the two vectors is the ground covered since the previous position. With
    // maxSpeed 2, factor 0.5 and scale 1, less than 0.3 counts as stalling once currentSpeed is
    // above 0.5. Either branch leaves the word nonzero, and that alone is what the test further
    // down asks.
    if (m.currentSpeed > m.maxSpeed * factor * 0.5f && fromHere.DistSq2(fromBefore) < expected * expected)
      SetScratchFloat(context, kStallWord, ScratchFloat(context, kStallWord) + static_cast<float>(GetFrameStep()) * scale);
    else
      SetScratchFloat(context, kStallWord, 1.0f);
    return CommandHolds(next, advance);
  }
  // Once the character has walked, losing the heading ends the command instead of starting another
  // turn on the spot.
  if (ScratchFloat(context, kStallWord) != 0.0f) return EndFreeMove(*c, next, advance, context);
  const int32_t left = c->cachedAnims[kAnimRotateL];
  const int32_t right = c->cachedAnims[kAnimRotateR];
  // A negative id means there is no such turning animation, and the walk is used in its place. The
  // sign of yaw minus heading picks the side.
  if (diff < 0.0f && left >= 0)
    c->RequestAnimation(left, -1, 1);
  else if (diff > 0.0f && right >= 0)
    c->RequestAnimation(right, -1, 1);
  else
    c->RequestAnimationByName("ANI_WALK", -1, 1);
  return CommandHolds(next, advance);
}

// A height glide over the ticks with an easing (2 sine in and out, 4 sine
// out, others linear).
const uint8_t* MoveZHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                            ScriptArg* args, CArrangeBase* owner) {
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  // Any one of the three bits in the mask is enough; other characters end the command without
  // moving.
  if (c == nullptr || (c->motion.stateBits & kStateGlides) == 0) return CommandFinished(next, advance, context);
  // A reference into the character's own position, so assigning z moves it directly.
  float& z = c->GetPos()->z;
  if (FirstRun(context)) {
    SetScratchFloat(context, kStartHeightWord, z);
    return CommandHolds(next, advance);
  }
  const float start = ScratchFloat(context, kStartHeightWord);
  const float height = GetArgFloat(args[1].value);
  const bool relative = GetArgInt(args[2].value) != 0;
  const auto ticks = static_cast<float>(GetArgInt(args[4].value));
  // Tested before the division below, so ticks is above zero there. The last run writes the exact
  // end height rather than an eased value.
  if (ticks - context->elapsed <= 0.0f) {
    z = relative ? start + height : height;
    return CommandFinished(next, advance, context);
  }
  float u = context->elapsed / ticks;
  // At a quarter of the time the progress is about 0.15 with easing 2, 0.38 with easing 4 and 0.25
  // otherwise. Each curve runs from 0 to 1.
  switch (GetArgInt(args[3].value)) {
    case 2: u = (1.0f - std::cos(u * kPi)) * 0.5f; break;
    case 4: u = std::sin(u * 0.5f * kPi); break;
    default: break;
  }
  // Halfway from height 10 with argument 4, a relative glide is at 12 and an absolute one at 7.
  z = start + u * (relative ? height : height - start);
  return CommandHolds(next, advance);
}

// The ground flag and the hit count are set before the call, so Jump meets a grounded character
// whatever its state was.
const uint8_t* JumpHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                           ScriptArg* args, CArrangeBase* owner) {
  if (CCharMgr* c = FindScriptChar(args[0].text, owner)) {
    c->motion.grounded = 1;
    c->motion.downHitCount = 0;
    c->Jump(GetArgFloat(args[1].value));
  }
  return CommandFinished(next, advance, context);
}

// Forward at the facing turned by the angle: (0, -speed, 0) turned by
// -(yaw + angle).
const uint8_t* AddImpulse(Vec4 CharMotion::*into, const uint8_t* next, int32_t* advance, StatementContext* context,
                          ScriptArg* args, CArrangeBase* owner) {
  // The vector to change is passed as a member pointer, which lets both dash commands share this
  // code. The impulse is added, so repeated commands pile up. With yaw 0, speed 2 and angle 180,
  // (0, -2, 0) becomes (0, 2, 0), straight back.
  if (CCharMgr* c = FindScriptChar(args[0].text, owner)) {
    Vec4 v = Vec4::Vec4XYZ(0.0f, -GetArgFloat(args[1].value), 0.0f);
    v.RotateZ(-(c->motion.yaw + GetArgFloat(args[2].value) * kScriptDegrees));
    (c->motion.*into).AddAssign(v);
  }
  return CommandFinished(next, advance, context);
}

// Goes into extraVelocity, which Arrive clears at the end of a move that faces its travel.
const uint8_t* DashHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                           ScriptArg* args, CArrangeBase* owner) {
  return AddImpulse(&CharMotion::extraVelocity, next, advance, context, args, owner);
}

// Goes into pushVector, which Arrive leaves alone, so this impulse outlasts the end of a scripted
// move; SetChrPosHandler clears it.
const uint8_t* ForceDashHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase* owner) {
  return AddImpulse(&CharMotion::pushVector, next, advance, context, args, owner);
}

}  // namespace

// Null both when there is no scene and when the name is not found, so each caller has to test the
// result before using it.
CCharMgr* FindScriptChar(const char* name, CArrangeBase* owner) {
  GameMain* scene = GetGameMain();
  return scene != nullptr ? scene->FindCharByName(name, AsCharMgr(owner)) : nullptr;
}

// The kind must be exactly the party bit here, whereas the run tests accept it among other bits. A
// kind of 0x3 can run like a party character but does not count as swimming.
bool IsSwimmingPartyChar(const CCharMgr& c) { return c.kind == kKindParty && (c.motion.stateBits & kStateSwimming) != 0; }

// On the same scale as yaw, into which MoveStep stores it directly. The sum is not wrapped here,
// so differences between headings go through WrapAngle.
float ScriptHeading(float dx, float dy) { return CalcAngle2D(dx, dy) + kPi; }

void RequestScriptWalk(CCharMgr& c, float speed) {
  const char* name = "ANI_WALK";
  if (IsSwimmingPartyChar(c))
    name = "ANI_SWIM_L";
  else if (speed > RunThreshold(c) || ((c.kind & kKindParty) != 0 && speed >= kPartyRunSpeed))
    name = "ANI_RUN";
  c.RequestAnimationByName(name, -1, 1);
}

// The name asked for is ignored for a swimming party character, which has its own idle animation.
void RequestScriptStand(CCharMgr& c, const char* name) {
  c.RequestAnimationByName(IsSwimmingPartyChar(c) ? "ANI_SWIM_S" : name, -1, 1);
}

// Each event word has a handler of its own, so none of the handlers above needs to look at the
// opcode.
void InstallMovementCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &SetChrPosHandler, {kEvSetChrPos});
  InstallHandler(table, &MoveHandler, {kEvMove});
  InstallHandler(table, &MoveToHandler, {kEvMoveTo});
  InstallHandler(table, &MoveToChrHandler, {kEvMoveToChr});
  InstallHandler(table, &MoveExHandler, {kEvMoveEx});
  InstallHandler(table, &MoveToExHandler, {kEvMoveToEx});
  InstallHandler(table, &MoveToEx2Handler, {kEvMoveToEx2});
  InstallHandler(table, &MoveToChrExHandler, {kEvMoveToChrEx});
  InstallHandler(table, &MoveToEx3Handler, {kEvMoveToEx3});
  InstallHandler(table, &MoveRotateHandler, {kEvMoveRotate});
  InstallHandler(table, &FreeMoveHandler, {kEvFreeMove});
  InstallHandler(table, &MoveZHandler, {kEvMoveZ});
  InstallHandler(table, &JumpHandler, {kEvJump});
  InstallHandler(table, &DashHandler, {kEvDash});
  InstallHandler(table, &ForceDashHandler, {kEvForceDash});
}
