// Model views: snapshots of a flat model's pose that can be drawn later,
// used for after-image trails. A view copies, per drawable node, the world
// matrix, colours and bone palette, and holds a reference on the node's
// shared mesh so that the geometry outlives the model. Also the narrowing
// of collision boxes after a load.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

struct CpMCObj;
struct ModelNode;
struct VertexPack;
struct VertexPackIndex;

struct ModelViewEntry {
  Mat44 world;  // handed to the mesh draw as the world matrix
  Vec4 colourMul;
  Vec4 colourAdd;
  // The source node: attributes, group, fade, alpha reference, depth
  // compare and callback are read from it when drawn.
  ModelNode* node;
  Mat44* bones;       // the node's palette at the snapshot, or null
  int32_t boneCount;  // matrices the copy holds
  CpMCObj* mesh;      // referenced by the view, or null
  // Taken from the shared mesh entry, for the release of the last user.
  VertexPack* packs;
  VertexPackIndex* indices;
  int32_t packCount;
};

// Empty (no entries, no root) until built, and again once freed.
struct ModelView {
  Mat44 rootMatrix;
  ModelViewEntry* entries;
  ModelNode* root;
  int32_t count;
};

// Builds the view's entries for the root's drawable nodes (tag "CVN_SUB",
// bone copies "CVNTBONE"; from the back of the arena with fromBack). 1, or 0
// with the view left empty when the root is not flat.
int32_t InitModelSubs(ModelView* view, ModelNode* root, int32_t fromBack);
// Takes a snapshot of the root's matrix and every node's world matrix,
// colours and palette.
void UpdateModelSubs(ModelView* view);
// Draws the snapshot: the fog of a "fogset" root, then every entry. The
// arguments are those of DrawModel after its unused matrix.
void DrawModelSubs(ModelView* view, const Mat44* viewMatrix, const Mat44* projection, void* params, uint32_t drawMask,
                   const Vec4* colourMul, const Vec4* colourAdd, int32_t value1, int32_t value2,
                   const Vec4* addOverride);
// One entry as one step of a flat draw, with the snapshot in place of the
// live node: no debug volumes, culling, fade stepping, "SHADOW:" test or
// published shade; deferred nodes and nodes not updated this frame are not
// drawn.
void DrawModelSub(ModelViewEntry* entry, const Mat44* viewMatrix, const Mat44* projection, void* params,
                  uint32_t drawMask, const Vec4* colourMul, const Vec4* colourAdd, int32_t value1, int32_t value2,
                  const Vec4* addOverride);
// Releases everything the view holds and empties it; the last user of a
// shared mesh frees it.
void FreeModelSubs(ModelView* view);

// Takes 39 units off every side of the collision boxes below the node (the
// triangle blocks are built 40 units wide on every side). A flat root
// treats each node of its collision and drawn lists once. Once per block.
void TrimCollisionMargins(ModelNode* node);
