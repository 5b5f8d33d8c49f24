// Drawable model nodes made in memory: packs set up as the node's mesh
// object with its render group and registered in the shared mesh table
// under the node's file and name, as a loaded model leaves them once the
// CPU copies went. Releasing the model releases the mesh.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "graphics/device/mesh_obj.h"
#include "model/model_node.h"
#include "model/shared_tables.h"
#include "tests/support/mesh_builder.h"

// One triangle, skinned by the palette when one is given.
inline MeshPackSpec TriangleMeshPack(const std::vector<int32_t>& palette = {}) {
  MeshPackSpec spec;
  spec.vertices = {{.pos = {0, 0, 0}}, {.pos = {1, 0, 0}}, {.pos = {0, 1, 0}}};
  spec.indices = {0, 1, 2};
  spec.palette = palette;
  return spec;
}

// The node's mesh from the packs (one triangle when none are given).
inline CpMCObj* GiveNodeMesh(ModelNode* node, const std::vector<MeshPackSpec>& packs = {}, int32_t bones = 0) {
  auto* mesh = static_cast<CpMCObj*>(MemAlloc(sizeof(CpMCObj), "test"));
  std::memset(static_cast<void*>(mesh), 0, sizeof(CpMCObj));
  mesh->InitCpMCObj();
  mesh->sharedIndex = -1;
  MeshDataBuilder data(packs.empty() ? std::vector<MeshPackSpec>{TriangleMeshPack()} : packs);
  mesh->SetMeshData(data.Packs(), data.Indices(), data.Count(), nullptr, 1, node->m_group, 0, bones, 0);
  int free = -1;
  EXPECT_LT(FindSharedMesh(node->m_file, node->m_name, &free, 0), 0);
  mesh->sharedIndex = free;
  RegisterSharedMesh(free, node->m_file, node->m_name, mesh, nullptr, nullptr, -1);
  node->m_mesh = mesh;
  node->m_numvpack = -1;
  node->m_ready = 1;
  return mesh;
}
