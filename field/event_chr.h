// Trigger volumes: invisible placed objects (type codes 256 to 8192, kind
// bits 0x7F00) that react when a character stands in them: they queue
// their talk label as a script event on entering, show the examine prompt,
// register an action prompt or wake a hidden character. The mover's entry
// check runs Check on each of them every tick. The trigger factory makes
// them from their type code (field/event_node.h).
//
// They are characters only so that an action prompt can name them as its
// target; they have no model, motion or update of their own.
#pragma once

#include <cstdint>

#include "actor/char_mgr.h"

// Kind bits of trigger volumes as the exit check walks them.
constexpr uint32_t kTriggerVolumeKinds = 0x7F00;

// Type codes of the volume kinds; any other code makes a plain volume.
constexpr uint32_t kEventBoxCode = 256;
constexpr uint32_t kEventCircleCode = 512;
constexpr uint32_t kEventItemBoxCode = 1024;
constexpr uint32_t kEventBox2Code = 2048;
constexpr uint32_t kEventPACircleCode = 4096;
constexpr uint32_t kEventEnemyBoxCode = 8192;

// The arrangement's nine shape numbers (a1 to a9).
constexpr int32_t kShapeArgs = 9;

class CEventChrMgr : public CCharMgr {
public:
  CEventChrMgr();

  // The placed part made anew, the three words zeroed and the shape cleared.
  int Init() override;
  int Reset() override { return 1; }
  int UpdatePose(int32_t) override { return 1; }
  int Release() override { return 1; }
  int Update(int32_t, int32_t, int32_t) override { return 1; }
  int Draw(void*, CTexMgr*, int32_t) override { return 1; }
  void DrawShadow(const Mat44*, const Mat44*, const Mat44*, float) override {}
  // The object's own position, not the shape's.
  Vec4* GetPos() override { return &position; }
  // Places the shape; a plain volume has none.
  void SetPos(float, float, float) override {}
  void SetPosV(const Vec4* v) override { SetPos(v->x, v->y, v->z); }

  // 1 when the position lies in the volume grown by the margin; the
  // controlled flag is 1 for the character the player controls.
  virtual int32_t HitTest(const Vec4* position, float margin, int32_t controlled);
  virtual void SetShape(const float[kShapeArgs]) {}
  using CCharMgr::SetParam;
  virtual void SetParam(uint32_t value) { param = value; }

  // The per-tick test: 0 and the latch cleared while disabled; else the
  // hit. Unless peeking, the talk label is queued on entering (the latch
  // going from 0 to 1).
  int32_t Check(const Vec4* position, float margin, int32_t peek, int32_t controlled);

  uint32_t inside = 0;    // the last non-peeking check found the character inside
  uint32_t disabled = 0;  // non-zero: never reports a hit
  uint32_t param = 0;     // non-zero keeps the volume off the mover's list

protected:
  virtual void ClearShape() {}
};

// An axis-aligned box.
class CEventBox : public CEventChrMgr {
public:
  // Moves both corners by p - (min + 0.5 max).
  void SetPos(float x, float y, float z) override;
  int32_t HitTest(const Vec4* position, float margin, int32_t controlled) override;
  // a1..a3 and a4..a6: two opposite corners in any order.
  void SetShape(const float a[kShapeArgs]) override;

  Vec4 minCorner{};
  Vec4 maxCorner{};

protected:
  void ClearShape() override;
  // Inside the box, or touching it within the margin of its outline in
  // all three projections.
  bool Touches(const Vec4& p, float margin) const;
};

// A box over an examinable spot: only the controlled character touches it,
// and then the item pick-up's question is answered or the examine prompt
// shown.
class CEventItemBox : public CEventBox {
public:
  // The param word starts at 1: the mover never lists item boxes.
  CEventItemBox() { param = 1; }
  int Init() override;
  int32_t HitTest(const Vec4* position, float margin, int32_t controlled) override;
  // As a box, then moved by the map-model node of the type name when the
  // map has one.
  void SetShape(const float a[kShapeArgs]) override;
  void SetParam(uint32_t value) override { promptParam = value; }

  uint32_t promptParam = 0;
};

// An upright cylinder; a1..a3 centre, a4 radius, a5 height.
class CEventCircle : public CEventChrMgr {
public:
  void SetPos(float x, float y, float z) override { centre = Vec4::Vec4XYZ(x, y, z); }
  int32_t HitTest(const Vec4* position, float margin, int32_t controlled) override;
  void SetShape(const float a[kShapeArgs]) override;

  Vec4 centre{};
  float radius = 0.0f;
  float height = 0.0f;

protected:
  void ClearShape() override;
  // Within the height grown by the margin and strictly within the radius
  // grown by it.
  bool Holds(const Vec4& p, float margin) const;
};

// A cylinder that registers an action prompt for the controlled character
// while it stands inside; acting on it starts the event "PA_<name>". It
// never reports a hit. a6 prompt kind, a7..a9 prompt point.
class CEventPACircle : public CEventCircle {
public:
  int32_t HitTest(const Vec4* position, float margin, int32_t controlled) override;
  void SetShape(const float a[kShapeArgs]) override;

  Vec4 promptPoint{};
  int32_t promptKind = 0;
};

// A box turned about the vertical axis; a1..a3 centre, a4 a5 half
// extents, a6 height, a7 angle in degrees.
class CEventBox2 : public CEventChrMgr {
public:
  // Sets the centre and the bounding radius.
  void SetPos(float x, float y, float z) override;
  int32_t HitTest(const Vec4* position, float margin, int32_t controlled) override;
  void SetShape(const float a[kShapeArgs]) override;

  Vec4 centre{};
  float halfX = 0.0f;
  float halfY = 0.0f;
  float height = 0.0f;
  float angle = 0.0f;  // radians in (-pi, pi]
  float boundRadius = 0.0f;

protected:
  void ClearShape() override;
  // The square column about the centre (reach: the bounding radius grown
  // by the margin, height unchanged), then the turned box.
  bool InColumn(const Vec4& d, float margin) const;
  bool InTurnedBox(Vec4 d, float margin) const;
};

// Wakes a hidden character once when the controlled character steps in: the
// character (found by name) is placed at the wake position, updated once and
// started on its animation, and the volume moves itself out of play. In
// square-column mode (non-zero) a1..a3 centre, a4 column radius, a5 height;
// else as CEventBox2.
class CEventEnemyBox : public CEventBox2 {
public:
  int Init() override;
  void SetPos(float x, float y, float z) override;
  int32_t HitTest(const Vec4* position, float margin, int32_t controlled) override;
  void SetShape(const float a[kShapeArgs]) override;
  // Names are copied up to their field's size less one and terminated.
  void SetTarget(const char* character, float x, float y, float z, const char* animation);
  void SetSquareMode(uint32_t mode) { squareMode = mode; }

  Vec4 wakePosition{};
  char characterName[32] = {};
  char animationName[32] = {};
  uint32_t squareMode = 0;
};

// Where a woken enemy box goes: out of play.
constexpr float kFiredVolumeX = -100000.0f;
