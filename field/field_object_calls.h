// What the field-object classes share among their source files.
#pragma once

#include <cstdint>

class CArrangeBase;
class CCharMgr;

// Requests the object's event label, unless it is empty or begins with "-".
void RequestOwnEvent(CArrangeBase* object);
// Whether the layer (-1 the top one) plays the object's motion of the name.
bool PlaysOnLayer(CCharMgr* object, int32_t layer, const char* motion);
bool PlaysOnTop(CCharMgr* object, const char* motion);
