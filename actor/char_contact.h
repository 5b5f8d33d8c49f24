// Landing on another character's volume.
#pragma once

#include <cstdint>

struct CharAtari;
struct ModelNode;
struct Vec4;

// Whether the entry's volume, moved by the offset, rests on the other
// volume: its bottom at or above the other's top and the top above the
// bottom plus the tolerance (the tolerance is the fall of this tick, so
// negative), with the footprints meeting. No scale factor applies. Writes
// the other's top; 1 or 0.
int32_t StandOnTest(const CharAtari* entry, const Vec4* offset, const ModelNode* other, float tolerance, float* top);
