// The pair tests of contact between characters, one per pair of volume
// shapes (box, sphere, cylinder), filled once when the game object loads
// its resources. A volume is a collision node of a character's model: its
// world translation T, its box corners relative to T, and the radius of a
// sphere in the w of its centre vector. Every push is horizontal.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class CCharMgr;
struct ModelNode;

// The volume's shape from its attribute word: 0 box, 1 sphere, 2 cylinder.
int32_t ContactShape(const ModelNode* node);
// The factor a volume is sized by: the party effect scale for a party
// character's volume (0.3 while the shrinking item is in effect), else 1.0.
float ContactScale(const CCharMgr* owner);

// Node fields the tests read.
Vec4 ContactOrigin(const ModelNode* node);
// A sphere's radius as the tests take it, before scaling.
float ContactSphereRadius(const ModelNode* node);
// A cylinder's radius before scaling: from the box's footprint, or the low
// corner's w when the high corner's w is exactly 0.
float ContactCylinderRadius(const ModelNode* node);

// (test only, volume A, volume B, push for A or null, push for B or null,
// scale of A, scale of B) -> 1 touching, 0 not. With test only, or both
// pushes null, nothing is computed beyond the touch. Otherwise the push for
// A (z = 0) moves A out of B and the push for B is its opposite. Volumes
// whose centres coincide in x and y touch, but a circular pair then has no
// direction to part in and answers 0 when pushes are asked for.
using ContactTest = int32_t (*)(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                                float scaleA, float scaleB);

int32_t ContactBoxBox(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                      float scaleA, float scaleB);
int32_t ContactBoxSphere(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                         float scaleA, float scaleB);
int32_t ContactBoxCylinder(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                           float scaleA, float scaleB);
int32_t ContactSphereSphere(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                            float scaleA, float scaleB);
int32_t ContactSphereCylinder(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                              float scaleA, float scaleB);
int32_t ContactCylinderCylinder(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                                float scaleA, float scaleB);
// The cells below the diagonal: their mirror with the roles exchanged.
int32_t ContactSphereBox(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                         float scaleA, float scaleB);
int32_t ContactCylinderBox(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                           float scaleA, float scaleB);
int32_t ContactCylinderSphere(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                              float scaleA, float scaleB);

// Indexed by searcher shape x 3 + other shape.
extern ContactTest ContactTestTable[9];

void FillContactTestTable();
