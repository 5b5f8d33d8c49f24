// The event-box table of the current map: invisible volumes, each a box
// turned about the vertical axis or an upright cylinder, that movement, the
// camera, area effects, sounds and AI ask about. The game scene holds the
// table; the map loader fills it from the map's ".evb" file.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

// Event box shapes.
constexpr int32_t kEvBoxShapeBox = 0;
constexpr int32_t kEvBoxShapeCylinder = 1;

struct EventBoxRecord {
  char name[32];   // matched by the name queries
  char label[32];  // a parameter text for the code that handles the kind
  int32_t kind;
  uint32_t enabled;  // disabled boxes are never reported
  int32_t shape;
  uint32_t entered;
  float centre[3];  // bottom centre; z is the base height
  // Box: half extents along the box's own x and y axes. Cylinder: sizeX
  // holds the radius squared (the loader squares the file's radius).
  float sizeX;
  float sizeY;
  float height;  // the volume spans z from centre z to centre z + height
  float angle;   // box: turn about the vertical axis, radians
};

// Whether the point grown by the radius lies in the box turned by the angle
// about the vertical axis: half extents x and y, from the centre's height
// up by the height.
bool TurnedBoxTouches(const float centre[3], float halfX, float halfY, float height, float angle, const Vec4& point,
                      float radius);

class EvBox {
public:
  // The record, or null when the index is outside 0..count-1.
  EventBoxRecord* GetBox(int32_t index) const;
  // The index of the first enabled box of the kind (-1 any kind) at or
  // after start that holds the point grown by the radius, or -1; that box
  // is marked entered.
  int32_t HitTest(int32_t kind, int32_t start, const Vec4* point, float radius);
  // The first enabled box at or after start that holds the point grown by
  // the radius and was not entered yet (it is then marked entered), or -1.
  // Boxes passed over that do not hold the point are marked left. With peek
  // the first box holding the point answers, marks unchanged.
  int32_t CheckEnter(const Vec4* point, float radius, int32_t start, int32_t peek);

  int32_t count = 0;
  EventBoxRecord* records = nullptr;
};
