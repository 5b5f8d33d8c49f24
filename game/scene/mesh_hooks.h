// The game's hooks in mesh drawing: the stage constants from the game
// scene, the choice of the shader set a mesh draws with, and the culling of
// a mesh against the view of the pass being drawn. The game object installs
// them at start-up and puts the engine's back at shut-down.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

class CGame;
class GameMain;
struct MeshDrawContext;
struct MeshPartRecord;

// What culling knows of the object whose meshes are drawn.
struct MeshCullObject {
  int32_t kind;         // 0 a map piece, 1 a character
  uint32_t alwaysDraw;  // the character's record asks never to be culled
};

// The view of the pass being drawn.
struct MeshCullView {
  int32_t mode;   // 1 the main view, 2 the shadow view; others draw everything
  Vec4 eye;
  Mat44 view;
  float nearZ, farZ;
  Vec4 planes[4];  // side planes through the eye, normals pointing inwards
};

// The view the camera fills for culling (view space): the matrix drawn
// with, the planes through the eye (front, back, the two sides, the top
// and the bottom; normals inwards), near and far, the eye, and an override
// word that its users may set.
struct ViewCullBlock {
  const Mat44* matrix;
  Vec4 planes[6];
  float nearZ, farZ;
  const Vec4* eye;
  uint32_t override;
};

// The culling hook's own argument: the game object it belongs to, and what
// the pass points it at before it draws an object; with the object or the
// view null everything is drawn. A pass copies its view and each object's
// record into the two stores.
struct MeshHookContext {
  const CGame* owner;
  const MeshCullObject* object;
  const MeshCullView* view;
  MeshCullView passView;
  MeshCullObject drawnObject;
};

// Pixel-stage constants of a part, from the game scene.
void MeshHookShader(const MeshPartRecord* part);
// Vertex-stage constants of a draw, from the game scene.
void MeshHookShaderAlt(const MeshDrawContext* context);
// For the hull and domain stages: nothing.
void MeshHookNothing(const MeshPartRecord* part);
// The shader set to draw with for the one asked for, the mesh's attribute
// flags and the pass byte.
int32_t MeshHookShaderChoice(int32_t kind, int32_t flags, int32_t pass);
// 1 to draw the sphere (centre x, y, z, radius w), 0 to skip it; the game
// scene (null outside play) gives the special draw mode.
int32_t MeshHookCull(const Vec4& sphere, const MeshCullObject& object, const MeshCullView& view,
                     const GameMain* scene);
// The form mesh drawing calls: the context is a MeshHookContext.
int32_t MeshHookCullSlot(const Vec4* sphere, const void* query, void* context);

// Culling for a pass of the 3D draw: mode 1 the main view, 2 a shadow
// cascade, over the view the camera last filled the game's culling block
// with. Until the pass ends every object drawn is culled against it.
void BeginMeshCullPass(CGame* game, int32_t mode);
// The object whose models are drawn next: kind 0 a map piece, 1 a
// character with its never-cull flag.
void SetMeshCullObject(CGame* game, int32_t kind, uint32_t alwaysDraw);
// No object: what is drawn next is not culled (the model draw list's
// flushes, the effects).
void ClearMeshCullObject(CGame* game);
void EndMeshCullPass(CGame* game);
