#include "field/group_obj.h"

ObjectPool GroupObjPool{};
