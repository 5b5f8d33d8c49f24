#include "actor/touch_handler.h"

// Windows and the map screen take their regions once they exist.
int32_t OnTouchRegion(int32_t, uintptr_t, int32_t, uint32_t, uint32_t) { return 0; }
