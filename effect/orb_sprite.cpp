#include "effect/orb_sprite.h"

void OrbSpriteFreeDead() {}
