/*
 * Hands a node's packs and index lists to its mesh object and later lets go of them.
 * PrepareModelBuffers feeds the mesh; ReleaseCpuVertexData then drops the CPU lists of a mesh with
 * one user, leaving a pack count of -1 that a later prepare recognises. ReleaseNodeMesh gives up
 * the node's reference. Nodes without a mesh free their lists directly, while the lists of a
 * shared mesh go with its last reference.
 */
#include "model/mesh_prep.h"

#include <cstring>

#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "graphics/device/mesh_obj.h"
#include "model/bone.h"
#include "model/mesh_data/vertex_pack.h"
#include "model/model_node.h"
#include "model/node_kinds.h"
#include "model/shadow_flags.h"
#include "model/shared_tables.h"

namespace {

// Loaders may build a node's pack list at the start of the readers' scratch
// block and its index list 204,800 bytes into it; those are not heap blocks.
constexpr uint32_t kScratchIndexListAt = 204800;

bool IsScratchList(const void* list, uint32_t at) {
  const uint8_t* scratch = GetFileSystemState().reader_scratch;
  return scratch != nullptr && list == scratch + at;
}

// The records hold the pointers to the buffers, so their contents go before the arrays themselves.
// Lists built in the scratch block still have their buffers released; only the list memory is left
// alone.
void FreeLists(VertexPack* packs, VertexPackIndex* indices, int count) {
  ReleasePartBuffers(packs, count);
  ReleaseIndexRecords(indices, count);
  if (!IsScratchList(packs, 0)) MemFree(packs);
  if (!IsScratchList(indices, kScratchIndexListAt)) MemFree(indices);
}

void ClearMeshFields(ModelNode* node) {
  node->m_mesh = nullptr;
  node->m_vpack = nullptr;
  node->m_vpackindex = nullptr;
  node->m_numvpack = 0;
}

bool IsIdentity(const Mat44& m) {
  // An exact test: entries 0, 5, 10 and 15 must be 1 and the others 0, with no tolerance.
  for (int i = 0; i < 16; ++i)
    if (m.m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
  return true;
}

// Map pieces whose looping clips hold their first frame.
bool HoldsFirstFrame(const ModelNode* node) {
  const char* file = node->m_file;
  const char* name = node->m_name;
  return (std::strcmp(file, "mp4308") == 0 && std::strcmp(name, "gim02") == 0) ||
         (std::strcmp(file, "mp6136") == 0 && std::strstr(name, "gim") != nullptr) ||
         (std::strcmp(file, "mp4302") == 0 && std::strcmp(name, "gim02b") == 0);
}

}  // namespace

int PrepareModelBuffers(ModelNode* node, int wholeTree, int32_t optionA, int32_t optionB) {
  if (node == nullptr) return 0;
  if (IsIdentity(node->m_local)) node->m_state |= kStateLocalIdentity;
  node->m_state &= ~kStateWorldDone;

  int prepared = 0;
  const bool skipped = IsDrawableMeshNode(node) == 0;
  CpMCObj* mesh = node->m_mesh;
  if (!skipped && mesh != nullptr) {
    const BoneSet* set = AsBoneSet(node->m_bone);
    const int32_t bones = set != nullptr ? set->boneCount : 0;
    if (node->m_vpack != nullptr && node->m_numvpack > 0) {
      mesh->SetMeshData(node->m_vpack, node->m_vpackindex, node->m_numvpack, node->m_material, optionA, node->m_group,
                        optionB, bones, node->m_nummaterial);
      // Done only after SetMeshData has been given the packs; a node with no bones keeps no
      // palette.
      if (node->m_bone == nullptr) {
        for (int i = 0; i < node->m_numvpack; ++i)
          if (node->m_vpack[i].paletteCount != 0) SetPackPalette(&node->m_vpack[i], 0, nullptr);
      }
      prepared = 1;
    } else if (node->m_vpack == nullptr && node->m_numvpack == -1) {
      // Null packs with a count of -1 are the mark that ReleaseCpuVertexData leaves.
      mesh->SetMeshData(nullptr, node->m_vpackindex, -1, node->m_material, optionA, node->m_group, optionB, bones,
                        node->m_nummaterial);
      prepared = 1;
    }
  }
  if (prepared != 0) node->m_ready = 1;
  ApplyNodeShadowFlags(node);
  if (HoldsFirstFrame(node)) node->m_state |= kStateHoldFirst;

  if (wholeTree != 0 && node->m_child != nullptr) {
    for (int i = 0; i < node->m_numchild; ++i)
      if (node->m_child[i] != nullptr) PrepareModelBuffers(node->m_child[i], wholeTree, optionA, optionB);
  }
  return prepared;
}

void ReleaseCpuVertexData(ModelNode* node) {
  const CpMCObj* mesh = node->m_mesh;
  if (mesh == nullptr) return;
  SharedMeshEntry* entry = SharedMeshAt(mesh->sharedIndex);
  // With other users of the shared entry the lists stay, so they go only at a count of exactly 1.
  // The entry is emptied before the memory is freed so that it does not point at released lists.
  if (entry == nullptr || entry->useCount != 1) return;
  entry->packCount = -1;
  entry->packs = nullptr;
  entry->indices = nullptr;
  FreeLists(node->m_vpack, node->m_vpackindex, node->m_numvpack);
  node->m_vpack = nullptr;
  node->m_vpackindex = nullptr;
  node->m_numvpack = -1;
}

void FreeNodePackLists(ModelNode* node) {
  if (node->m_mesh != nullptr) return;
  FreeLists(node->m_vpack, node->m_vpackindex, node->m_numvpack);
  ClearMeshFields(node);
}

void ReleaseNodeMesh(ModelNode* node) {
  CpMCObj* mesh = node->m_mesh;
  if (mesh == nullptr) {
    FreeNodePackLists(node);
    return;
  }
  ReleaseMeshReference(mesh, node->m_vpack, node->m_vpackindex, node->m_numvpack);
  // The node lets go either way; with other users left, the mesh and the lists stay for them.
  ClearMeshFields(node);
}

bool ReleaseMeshReference(CpMCObj* mesh, VertexPack* packs, VertexPackIndex* indices, int count) {
  // A non-zero result means the mesh is not to be freed yet, so the lists stay too.
  if (mesh == nullptr || ReleaseSharedMesh(mesh) != 0) return false;
  mesh->ReleaseCpMCObj();
  MemFree(mesh);
  FreeLists(packs, indices, count);
  return true;
}
