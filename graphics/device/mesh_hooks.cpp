/*
 * Keeps one zeroed hook table and hands out a reference to it.
 */
#include "graphics/device/mesh_hooks.h"

MeshDrawHooks& GetMeshDrawHooks() {
  static MeshDrawHooks hooks{};
  return hooks;
}
