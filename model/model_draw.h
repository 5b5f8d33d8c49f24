// Drawing a model: an updated model tree becomes mesh draws, at once or
// through the model draw list that the 3D pass flushes by pass number.
#pragma once

#include <cstdint>

struct Mat44;
struct Vec4;
struct ModelNode;

// Draws the tree of the node with the two camera matrices and an optional
// 128-byte parameter block, the draw mask and the colour multiplier (null:
// white) and addend (null: none); a, b go to the mesh draw, addOverride
// replaces the addend of this node. 1 when drawn, 0 while drawing is off.
int DrawModel(ModelNode* node, const Mat44* unused, const Mat44* view, const Mat44* projection, const void* params,
              uint32_t mask, const Vec4* multiply, const Vec4* add, int32_t a, int32_t b, const Vec4* addOverride);
// Empties the model draw list. 0.
int ResetModelDrawList();
// Draws the entries of the list queued for the pass.
void FlushModelDrawList(const Mat44* unused, const Mat44* view, const Mat44* projection, const void* params,
                        int32_t pass);
