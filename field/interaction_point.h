// Where a character using a field object as a gimmick turns to: the
// position the object keeps, which a moved or animated model may leave.
#pragma once

#include "actor/arrange_base.h"

inline const Vec4& GetInteractionPoint(const CArrangeBase& object) { return object.position; }
