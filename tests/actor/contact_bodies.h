// Characters with one contact volume for the contact and target tests.
#pragma once

#include <cstdint>

#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "model/model_node.h"
#include "tests/support/model_tree_builder.h"

// Exact comparison of x, y and z for the tests' expectations.
inline bool SameXYZ(const Vec4& a, const Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

enum Shape { kBox, kSphere, kCylinder };

// Class and filter bytes as characters get them: a party character is class
// 1 and reacts to 2, 4 and 8; a monster is class 4, a field object class 8,
// another character class 2, each reacting to all four.
struct Classes {
  uint8_t cls, filter;
};
constexpr Classes kPartyClasses{1, 14};
constexpr Classes kMonsterClasses{4, 15};
constexpr Classes kObjectClasses{8, 15};
constexpr Classes kOtherClasses{2, 15};

// Gives the character one body volume at `at` (unit box, sphere of
// effective radius 0.578, or cylinder of radius 1 from z - 1 to z + 1) on
// the contact layer, its contact entries with the flags, and puts it there
// taking part in the scene.
inline ModelNode* GiveVolume(CCharMgr& c, Shape shape, Vec4 at, Classes classes, uint32_t entryFlags) {
  namespace mt = model_tree;
  c.motion.model = mt::Root();
  ModelNode* v = nullptr;
  switch (shape) {
    case kBox: v = mt::Box(c.motion.model, "V", {-1, -1, -1, 0}, {1, 1, 1, 0}, 0x80); break;
    case kSphere: v = mt::Sphere(c.motion.model, "V", {0, 0, 0, 1.0f}, 0x80); break;
    case kCylinder:
      v = mt::Cylinder(c.motion.model, "V", {-1, -1, -1, 1.0f}, {1, 1, 1, 0.0f}, 0);
      v->m_attr |= 0x80;
      break;
  }
  v->m_world.SetTranslation(at);
  v->m_state |= 0x1;
  v->m_atkmask = classes.cls;
  v->m_defmask = classes.filter;
  c.BuildAtariList(entryFlags);
  c.SetPos(at.x, at.y, at.z);
  c.motion.previousPosition = *c.GetPos();
  c.motion.activityLevel = 1.0f;
  c.status.hp = 10.0f;
  return v;
}

