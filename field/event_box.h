// The event-box table of the current map: invisible volumes, each a box
// turned about the vertical axis or an upright cylinder, that movement, the
// camera, area effects, sounds and AI ask about. The game scene holds the
// table; the map loader fills it from the map's ".evb" file, in its current
// form ("MISCEVENTBOX", version 2000, 108-byte records) or the older one (a
// bare count and 92-byte records).
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class EntBase;

// Event box shapes.
constexpr int32_t kEvBoxShapeBox = 0;
constexpr int32_t kEvBoxShapeCylinder = 1;

constexpr uint32_t kEventBoxBytes = 108;
constexpr uint32_t kOldEventBoxBytes = 92;
constexpr uint32_t kEventBoxVersion = 2000;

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
static_assert(sizeof(EventBoxRecord) == kEventBoxBytes);

// Whether the point lies in the box turned by the angle about the vertical
// axis (half extents x and y, from the centre's height up by the height),
// grown by the margin across and by the vertical margin below and above.
// Bounds are inclusive.
bool TurnedBoxHolds(const float centre[3], float halfX, float halfY, float height, float angle, const Vec4& point,
                    float margin, float verticalMargin);

class EvBox {
public:
  // Frees the old records, then reads the file in either form. 1 loaded (a
  // count of 0 gives an empty table); 0 when the file is missing, short or
  // damaged, or its records cannot be had, the table then empty.
  int32_t Load(const char* path);
  // The record, or null when the index is outside 0..count-1.
  EventBoxRecord* GetBox(int32_t index) const;
  // The first record of the name (exact bytes), or -1 / null.
  int32_t FindIndex(const char* name) const;
  EventBoxRecord* FindByName(const char* name) const;
  // The index of the first enabled box of the kind (-1 any kind) at or
  // after start that holds the point, or -1. A box is grown by the margin
  // on every side; a cylinder only below and above, and it is marked
  // entered when it answers.
  int32_t HitTest(int32_t kind, int32_t start, const Vec4* point, float margin);
  // The first enabled box at or after start that holds the point (as
  // HitTest) and was not entered yet (it is then marked entered), or -1.
  // Boxes passed over that do not hold the point are marked left; disabled
  // ones are not touched. With peek the first box holding the point
  // answers, marks unchanged.
  int32_t CheckEnter(const Vec4* point, float margin, int32_t start, int32_t peek);
  // Zeroes every entered word. 1.
  int32_t ClearEntered();
  // Stores the value in the enabled word: 1, or 0 when there is no such box.
  int32_t SetEnabled(int32_t index, uint32_t value);
  int32_t SetEnabledByName(const char* name, uint32_t value);

  int32_t count = 0;
  EventBoxRecord* records = nullptr;  // an arena block with this field as holder
};

// Frees the records (their holders cleared): count 0, records null. 0.
int32_t ReleaseCountedTable(EntBase& table);
int32_t ReleaseCountedTable(EvBox& table);
// Forgets the records without freeing them: count 0, records null. 1.
int32_t ClearCountedTable(EntBase& table);
int32_t ClearCountedTable(EvBox& table);
