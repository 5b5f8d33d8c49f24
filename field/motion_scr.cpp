#include "field/motion_scr.h"

ObjectPool MotionScrPool{};
