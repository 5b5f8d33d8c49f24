// Model drawing: an updated model tree becomes mesh draws of the graphics
// layer. Each node is drawn at once or, with attribute 0x2, queued in the
// program's one model draw list for the pass its m_pass names; the 3D pass
// empties the list, draws its models and then flushes the list pass by pass.
// Layered nodes of map models fade in and out by their visibility cell, and
// a root named "fogset" carries the map's fog.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

struct CpMCObj;
struct ModelNode;

constexpr int32_t kModelDrawSlots = 256;
// A full list keeps its count here: later submissions overwrite the last
// slot, which is never drawn.
constexpr int32_t kModelDrawLast = kModelDrawSlots - 1;
constexpr uint32_t kModelDrawBlockBytes = 128;
constexpr uint8_t kModelDrawNone = 0xFF;  // an entry without block or matrix pair
// m_fade of a fully shown node; a hidden layer takes one step a draw.
constexpr uint8_t kModelFadeFull = 30;

struct ModelDrawEntry {
  ModelNode* node;
  uint8_t pass;
  uint8_t faceOrder;  // the graphics system's face order when queued
  uint8_t block;      // parameter block slot, kModelDrawNone without
  uint8_t pair;       // matrix pair slot, kModelDrawNone without
  Vec4 colourMul;
  Vec4 colourAdd;
  // The graphics system's model light when queued, given back when drawn.
  Vec4 light;
  int32_t lightValue;
};

struct ModelDrawList {
  int32_t count;
  ModelDrawEntry entries[kModelDrawSlots];
  int32_t blockCount;
  uint8_t blocks[kModelDrawSlots][kModelDrawBlockBytes];
  int32_t pairCount;
  Mat44 pairs[kModelDrawSlots][2];
};

// The program's list.
ModelDrawList& GetModelDrawList();

// Draws the node's tree: at once, or queued for a later flush. The first
// matrix is not read; view and projection are the camera's; the parameter
// block (128 bytes or null) goes to the mesh draw, the bone upload and the
// node callbacks. A node draws when its attribute word is 0 or shares a bit
// with the draw mask. Null colours are (1, 1, 1, 1) and 0; value1 and value2
// go to the mesh draw as its forced blend and cull (-1 none); the override
// replaces the addend of nodes whose render group asks for it. 1 when drawn,
// 0 when drawing is off.
int32_t DrawModel(ModelNode* node, const Mat44* unused, const Mat44* view, const Mat44* projection, void* params,
                  uint32_t drawMask, const Vec4* colourMul, const Vec4* colourAdd, int32_t value1, int32_t value2,
                  const Vec4* addOverride);
// Queues the node for the pass with its colours (null: 1 and 0), a copy of
// the parameter block and, when both are given, of the two matrices. 0.
int32_t SubmitModelDraw(ModelNode* node, const void* params, const Mat44* m1, const Mat44* m2, const Vec4* colourMul,
                        const Vec4* colourAdd, int32_t pass);
// Empties the list and the constant cache. 0.
int32_t ResetModelDrawList();
// Draws the queued entries of the pass in order; the list keeps them.
void FlushModelDrawList(const Mat44* unused, const Mat44* view, const Mat44* projection, void* params, int32_t pass);

// The fog of a root named "fogset" (any case after the 'f'): its light
// colour, third and fourth light parameters as near and far, and its light
// power as density. Nothing for another node.
void ApplyModelFog(const ModelNode* node);
// The tests a node passes to be drawn: attributes against the mask and the
// restricted-draw switch, not a bone, not hidden or a collision volume, and
// prepared.
bool IsNodeDrawable(const ModelNode* node, uint32_t drawMask);
// The colours a node draws with before the fade: the draw's colours
// combined with its own (its own alone with state 0x800); a render group
// with the override flag takes the override, else the node's addend.
void ModelNodeColours(const ModelNode* node, const Vec4& mul, const Vec4& add, const Vec4* addOverride, Vec4* outMul,
                      Vec4* outAdd);
// One immediate draw of a node's mesh with the node's render settings:
// texture addressing, depth writes, depth compare and alpha reference (its
// own, or `alphaRef` when it has none) around DrawMesh, restored after it;
// the model-drawn flag as the render group says. Nothing is drawn for a
// "SHADOW:" name when asked to test it; with publishShade the node's m_shade
// is published to the mesh callbacks for the draw.
void DrawNodeMesh(ModelNode* node, CpMCObj* mesh, const Mat44* world, const Mat44* view, const Mat44* projection,
                  void* params, const Vec4& mul, const Vec4& add, int32_t value1, int32_t value2, int32_t alphaRef,
                  bool testShadowName, bool publishShade);
// The bone palette of a skinned node into its mesh: its own set's, or the
// one of the node its set is linked to.
void UploadNodeBones(const ModelNode* node, CpMCObj* mesh);

// Line figures with the debug texture: kind 0 a sphere of radii a around b,
// 1 the box from a to b, 3 the upright cylinder inside that box, 2 and 4 a
// four-sided pyramid from a to b whose base is `size` from its axis. 0.
int32_t DrawDebugShape(int32_t kind, const Vec4& a, const Vec4& b, const Mat44* world, const Mat44* view,
                       const Mat44* projection, float size);
