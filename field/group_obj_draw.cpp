// Least body until the group objects draw their models.
#include "field/group_obj.h"

void GroupObjDraw() {}
