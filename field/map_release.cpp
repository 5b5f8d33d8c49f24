#include "field/map_release.h"

void ReleaseMap(GameMain*) {}
