// The process-wide hooks that mesh drawing calls while it records a mesh:
// the constant callbacks of the vertex, pixel, hull, domain and geometry
// stages, the hook that maps the shader set asked for to the one drawn
// with, and the culling test of a bounding sphere with its own argument.
// The game installs them at start-up; a null slot is skipped (a null stage
// callback leaves the engine's default constants).
#pragma once

#include <cstdint>

struct MeshDrawContext;
struct MeshPartRecord;
struct Vec4;

// Once per mesh, with the draw context.
using MeshVertexHook = void (*)(const MeshDrawContext* context);
// Once per material change and stage, with the part record.
using MeshPartHook = void (*)(const MeshPartRecord* part);
// The set asked for and the two override arguments of the draw; the set to
// draw with.
using MeshSetOverrideHook = int32_t (*)(int32_t set, int32_t arg1, int32_t arg2);
// The sphere (centre x, y, z and radius w) of a part or node, what the
// caller knows of the draw (null from the model draw list) and the hook's
// own argument; 0 skips the draw.
using MeshCullHook = int32_t (*)(const Vec4* sphere, const void* query, void* user);

struct MeshDrawHooks {
  MeshVertexHook vertex;
  MeshPartHook pixel;
  MeshPartHook hull;
  MeshPartHook domain;
  MeshPartHook geometry;
  MeshSetOverrideHook set_override;
  MeshCullHook cull;
  void* cull_user;
};

// The slots, all null until someone installs a hook.
MeshDrawHooks& GetMeshDrawHooks();
