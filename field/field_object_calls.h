// What the field-object classes share among their source files.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class CArrangeBase;
class CCharMgr;

// Requests the object's event label, unless it is empty or begins with "-".
void RequestOwnEvent(CArrangeBase* object);
// Whether the layer (-1 the top one) plays the object's motion of the name.
bool PlaysOnLayer(CCharMgr* object, int32_t layer, const char* motion);
bool PlaysOnTop(CCharMgr* object, const char* motion);
// The object's position as a minimap image position (with or without
// clamping to the map border); false when it does not convert.
bool ObjectMapPos(CCharMgr* object, int32_t clamp, int32_t* px, int32_t* py);
// Adds the object's minimap marker of the kind on the current map, with
// its world position and the value; nothing when the position does not
// convert.
void AddObjectMarker(CCharMgr* object, int32_t kind, int32_t clamp, uint32_t value);
// Removes the object's marker of the kind at its clamped position; false
// when the position does not convert.
bool RemoveObjectMarker(CCharMgr* object, int32_t kind);
// Once, while the character is not grounded (state bits 0x3): down onto
// the map floor below, then grounded.
void SnapToGround(CCharMgr& c);
// The map floor straight down from the start to the height; false when
// nothing is hit.
bool FloorBelow(CCharMgr& c, const Vec4& from, float toZ, Vec4* hit);
// Whether the object's position projects inside the screen's margins.
bool ObjectOnScreen(CCharMgr* object);
// What the common update resets on a character while the field is held:
// its time scale back to 1.0 and its script property 3 to 0.
void ResetTimingWords(CCharMgr& c);
