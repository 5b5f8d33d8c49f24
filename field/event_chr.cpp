/*
 * Event volumes of several shapes that test a position and act on a touch. Init and then SetShape
 * must come before Check, which asks HitTest and requests the talkLabel event when the answer
 * turns from 0 to 1. The item box, the PA circle and the enemy box do work of their own inside
 * HitTest, and where they return 0 Check requests nothing. They reach the scene through GetGame,
 * and without a scene no prompt is shown.
 */
#include "field/event_chr.h"

#include <cmath>
#include <cstdio>

#include "core/sys/text_field.h"
#include "core/table/number.h"
#include "effect/emotion_balloon.h"
#include "field/event_node.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"

namespace {

constexpr float kRadiansPerDegree = 0.0174533f;
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

// Whether the point lies within the margin (squared: q) of the rectangle's
// outline: bottom, right, top and left edges as segments.
bool NearOutline(float x, float y, float x0, float y0, float x1, float y1, float q) {
  // Distances stay squared, so no root is needed. The comparison is strict: with q 0 even a point
  // on the edge is not near.
  const Vec4 p = Vec4::Vec4XYZ(x, y, 0.0f);
  return DistSqPointSegment2XY(p, x0, y0, x1, y0) < q || DistSqPointSegment2XY(p, x1, y0, x1, y1) < q ||
         DistSqPointSegment2XY(p, x1, y1, x0, y1) < q || DistSqPointSegment2XY(p, x0, y1, x0, y0) < q;
}

GameMain* Scene() {
  CGame* game = GetGame();
  return game != nullptr ? game->gameMain : nullptr;
}

CCharMgr* Controlled() {
  CGame* game = GetGame();
  return game != nullptr ? game->ControlledCharacter : nullptr;
}

}  // namespace

// ---- the plain volume -----------------------------------------------------------

CEventChrMgr::CEventChrMgr() = default;

int CEventChrMgr::Init() {
  CArrangeBase::Init();
  inside = disabled = param = 0;
  ClearShape();
  return 1;
}

int32_t CEventChrMgr::HitTest(const Vec4*, float, int32_t) { return 0; }

// Answers 0, 1, 1, 0, 1 on successive calls request the event at the second and the fifth.
// Disabling clears the mark, even under peek, so enabling the volume around a waiting position
// counts as a new entry. Peek spares only the mark and the request made here; whatever HitTest
// itself does still happens.
int32_t CEventChrMgr::Check(const Vec4* position, float margin, int32_t peek, int32_t controlled) {
  if (disabled != 0) {
    inside = 0;
    return 0;
  }
  const int32_t result = HitTest(position, margin, controlled);
  if (peek != 0) return result;
  if (result == 1) {
    if (inside == 0) {
      if (CGame* game = GetGame(); game != nullptr) game->RequestEvent(talkLabel, nullptr);
    }
    inside = 1;
    return 1;
  }
  inside = 0;
  return result;
}

// ---- boxes ------------------------------------------------------------------------

void CEventBox::ClearShape() { minCorner = maxCorner = Vec4{}; }

void CEventBox::SetShape(const float a[kShapeArgs]) {
  // Sorted per axis, since Touches needs the lower corner first: x values 5 and 1 are stored as 1
  // and 5.
  minCorner = Vec4::Vec4XYZ(std::fmin(a[0], a[3]), std::fmin(a[1], a[4]), std::fmin(a[2], a[5]));
  maxCorner = Vec4::Vec4XYZ(std::fmax(a[0], a[3]), std::fmax(a[1], a[4]), std::fmax(a[2], a[5]));
}

void CEventBox::SetPos(float x, float y, float z) {
  // The reference point is the minimum corner plus half the maximum one.
  const float dx = x - (minCorner.x + 0.5f * maxCorner.x);
  const float dy = y - (minCorner.y + 0.5f * maxCorner.y);
  const float dz = z - (minCorner.z + 0.5f * maxCorner.z);
  // Both corners take the same shift, which keeps the size and the corner order.
  minCorner = Vec4::Vec4XYZ(minCorner.x + dx, minCorner.y + dy, minCorner.z + dz);
  maxCorner = Vec4::Vec4XYZ(maxCorner.x + dx, maxCorner.y + dy, maxCorner.z + dz);
}

// Rejects by the grown box, accepts a point inside, then wants the rest near the outline in all
// three views (xy, xz, yz). For a cube from 0 to 10 and margin 1, (10.5, 10.5, 10.5) touches,
// being about 0.71 from the corner in each view.
bool CEventBox::Touches(const Vec4& p, float m) const {
  const Vec4& lo = minCorner;
  const Vec4& hi = maxCorner;
  if (lo.x > p.x + m || p.x - m > hi.x || lo.y > p.y + m || p.y - m > hi.y || lo.z > p.z + m || p.z - m > hi.z)
    return false;
  if (lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z) return true;
  const float q = m * m;
  return NearOutline(p.x, p.y, lo.x, lo.y, hi.x, hi.y, q) && NearOutline(p.x, p.z, lo.x, lo.z, hi.x, hi.z, q) &&
         NearOutline(p.y, p.z, lo.y, lo.z, hi.y, hi.z, q);
}

int32_t CEventBox::HitTest(const Vec4* position, float margin, int32_t) {
  return position != nullptr && Touches(*position, margin) ? 1 : 0;
}

// ---- item boxes -------------------------------------------------------------------

int CEventItemBox::Init() {
  CEventChrMgr::Init();
  // Must follow the base Init, which zeroes param.
  param = 1;
  return 1;
}

void CEventItemBox::SetShape(const float a[kShapeArgs]) {
  CEventBox::SetShape(a);
  // typeName must be set by now. The corners are offsets from that node's position at this moment:
  // its turn is not applied and later movement is not followed. Without the node they stay as
  // given.
  const ModelNode* node = FindMapModelNode(typeName);
  if (node == nullptr) return;
  const float* t = node->m_world.GetTranslationPtr();
  minCorner = Vec4::Vec4XYZ(minCorner.x + t[0], minCorner.y + t[1], minCorner.z + t[2]);
  maxCorner = Vec4::Vec4XYZ(maxCorner.x + t[0], maxCorner.y + t[1], maxCorner.z + t[2]);
}

int32_t CEventItemBox::HitTest(const Vec4* position, float margin, int32_t controlled) {
  if (controlled == 0 || position == nullptr || !Touches(*position, margin)) return 0;
  CGame* game = GetGame();
  GameMain* scene = Scene();
  if (scene == nullptr) return 0;
  // While the query bit is set a touch is recorded and answered with 1, so Check goes on to the
  // event; otherwise the touch can only raise a balloon.
  if ((scene->ItemBoxQueryFlag & 1) != 0) {
    scene->ItemBoxTouched = 1;
    return 1;
  }
  // A scene was found, so game cannot be null here.
  CCharMgr* leader = game->ControlledCharacter;
  if ((game->EventStateBits & kStateEvent) != 0 || promptParam == 0 || leader == nullptr || leader->motion.linked != nullptr)
    return 0;
  EmoBalloonSetPrompt(&scene->balloons, leader, nullptr, 0, 1, 5, 0, 1.0f, 0);
  return 0;
}

// ---- cylinders --------------------------------------------------------------------

void CEventCircle::ClearShape() {
  centre = Vec4{};
  radius = height = 0.0f;
}

void CEventCircle::SetShape(const float a[kShapeArgs]) {
  centre = Vec4::Vec4XYZ(a[0], a[1], a[2]);
  radius = a[3];
  height = a[4];
}

bool CEventCircle::Holds(const Vec4& p, float m) const {
  // The margin widens the radius too: radius 3 and margin 1 hold a point 3.5 away, as 16 > 12.25.
  const float r = radius + m;
  if (centre.z > p.z + m || p.z - m > centre.z + height) return false;
  const float dx = p.x - centre.x, dy = p.y - centre.y;
  return r * r > dx * dx + dy * dy;
}

int32_t CEventCircle::HitTest(const Vec4* position, float margin, int32_t) {
  return position != nullptr && Holds(*position, margin) ? 1 : 0;
}

void CEventPACircle::SetShape(const float a[kShapeArgs]) {
  CEventCircle::SetShape(a);
  promptKind = RoundToInt(a[5]);
  promptPoint = Vec4::Vec4XYZ(a[6], a[7], a[8]);
}

int32_t CEventPACircle::HitTest(const Vec4* position, float margin, int32_t controlled) {
  inside = 0;
  if (position == nullptr || controlled == 0 || !Holds(*position, margin)) return 0;
  GameMain* scene = Scene();
  if (scene == nullptr) return 0;
  // Four extra bytes hold "PA_" and the terminator; the precision below stops at the field's end
  // if name has none.
  char event[sizeof name + 4];
  std::snprintf(event, sizeof event, "PA_%.*s", static_cast<int>(sizeof name), name);
  scene->SetAreaActionPrompt(promptKind, &promptPoint, name, event, this, Controlled());
  inside = 1;
  // The action-prompt handling starts the event when the player acts.
  return 0;
}

// ---- turned boxes -----------------------------------------------------------------

void CEventBox2::ClearShape() {
  centre = Vec4{};
  halfX = halfY = height = angle = boundRadius = 0.0f;
}

void CEventBox2::SetShape(const float a[kShapeArgs]) {
  halfX = a[3];
  halfY = a[4];
  height = a[5];
  // The angle is given in degrees: 270 becomes 4.712 and is brought to about -1.571.
  float turn = a[6] * kRadiansPerDegree;
  // Into (-pi, pi]; a value that is no number turns nothing.
  turn = std::isfinite(turn) ? std::fmod(turn, kTwoPi) : 0.0f;
  while (turn > kPi) turn -= kTwoPi;
  while (turn <= -kPi) turn += kTwoPi;
  angle = turn;
  // Comes last because SetPos derives boundRadius from the half sizes.
  SetPos(a[0], a[1], a[2]);
}

void CEventBox2::SetPos(float x, float y, float z) {
  centre = Vec4::Vec4XYZ(x, y, z);
  boundRadius = std::sqrt(halfX * halfX + halfY * halfY);
}

// A cheap test before the sine and cosine: half sizes 3 and 4 give a reach of 5 plus the margin,
// enough for any turn. The height takes no margin here, which also bounds the callers that go on
// to InTurnedBox.
bool CEventBox2::InColumn(const Vec4& d, float m) const {
  const float reach = boundRadius + m;
  return !(std::fabs(d.x) > reach || std::fabs(d.y) > reach || d.z < 0.0f || d.z > height);
}

bool CEventBox2::InTurnedBox(Vec4 d, float m) const {
  // Into the box's own axes: turned back by its angle.
  const float c = std::cos(angle), s = std::sin(angle);
  // At a quarter turn, offset (0, 2) becomes x 2, y 0.
  const float x = d.x * c + d.y * s;
  const float y = -d.x * s + d.y * c;
  return -(halfX + m) <= x && x <= halfX + m && -(halfY + m) <= y && y <= halfY + m && d.z >= -m &&
         d.z <= height + m;
}

int32_t CEventBox2::HitTest(const Vec4* position, float margin, int32_t) {
  if (position == nullptr) return 0;
  const Vec4 d = position->Sub(centre);
  return InColumn(d, margin) && InTurnedBox(d, margin) ? 1 : 0;
}

// ---- enemy boxes ------------------------------------------------------------------

int CEventEnemyBox::Init() {
  CEventChrMgr::Init();
  // Square mode has to be chosen after Init and before SetShape, which reads its values
  // differently by mode.
  squareMode = 0;
  return 1;
}

void CEventEnemyBox::SetShape(const float a[kShapeArgs]) {
  if (squareMode == 0) {
    CEventBox2::SetShape(a);
    return;
  }
  boundRadius = a[3];
  height = a[4];
  SetPos(a[0], a[1], a[2]);
}

void CEventEnemyBox::SetPos(float x, float y, float z) {
  if (squareMode == 0) {
    CEventBox2::SetPos(x, y, z);
  } else {
    // boundRadius is left alone: in this mode it is the half side from SetShape, not a value
    // derived from halfX and halfY.
    centre = Vec4::Vec4XYZ(x, y, z);
  }
}

void CEventEnemyBox::SetTarget(const char* character, float x, float y, float z, const char* animation) {
  CopyText(characterName, character);
  CopyText(animationName, animation);
  wakePosition = Vec4::Vec4XYZ(x, y, z);
}

// Wakes the named character on a touch by the controlled one: it is placed and updated, then given
// its animation. SetTarget must have run before. Firing moves the volume away instead of disabling
// it, so a later SetPos or SetShape arms it again.
int32_t CEventEnemyBox::HitTest(const Vec4* position, float margin, int32_t controlled) {
  if (controlled == 0 || position == nullptr) return 0;
  const Vec4 d = position->Sub(centre);
  if (!InColumn(d, margin) || (squareMode == 0 && !InTurnedBox(d, margin))) return 0;
  GameMain* scene = Scene();
  if (CCharMgr* sleeper = scene != nullptr ? scene->FindCharByName(characterName, nullptr) : nullptr) {
    sleeper->SetPosV(&wakePosition);
    sleeper->Update(0, 1, 0);
    sleeper->ChangeAnimationByName(animationName, -1, 1);
  }
  // It fires once, with or without its character.
  SetPos(kFiredVolumeX, 0.0f, 0.0f);
  // Answering 0 keeps Check from requesting a talk event as well.
  return 0;
}
