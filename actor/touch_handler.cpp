#include "actor/touch_handler.h"

// Windows and the map screen take their regions once they exist.
int32_t OnTouchRegion(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
