// Gauge orbs: small sprites that fly to the HUD gauges. So far the call of
// the deferred-release flush; the orbs come with the effect system.
#pragma once

// Frees the orbs that have died (their drawing is over).
void OrbSpriteFreeDead();
