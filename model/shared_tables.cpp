/*
 * Keeps three fixed-size tables of node data, animations and meshes, keyed by file name plus node
 * name and counted by use. An empty key marks a free slot. A search either finds an entry or
 * claims a free slot by writing the key into it; the caller then registers the loaded object there
 * or gives the claim back with a Forget function. Later counting goes through the index stored in
 * the object itself, and the release that brings the count to 0 frees the slot.
 */
#include "model/shared_tables.h"

#include <cstring>

#include "graphics/device/mesh_obj.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_node.h"
#include "model/node_anim.h"

namespace {

// The three prefixes have the same length, so one can be written over another inside a key without
// moving the rest.
constexpr size_t kAliasPrefixBytes = 5;
constexpr const char* kAliasPrefixes[] = {"Bone_", "Mesh_", "Null_"};

// Null until the tables exist; searches then miss and the other functions do nothing.
SharedNodeDataEntry* NodeDataTable() {
  return g_sharedModelTables.node != nullptr ? g_sharedModelTables.node->nodeData : nullptr;
}
SharedAnimEntry* AnimTable() { return g_sharedModelTables.node != nullptr ? g_sharedModelTables.node->anim : nullptr; }
SharedMeshEntry* MeshTable() { return g_sharedModelTables.mesh != nullptr ? g_sharedModelTables.mesh->mesh : nullptr; }

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// file followed by node into key; false when the two do not fit together.
template <size_t N>
bool MakeKey(char (&key)[N], const char* file, const char* node) {
  const size_t a = std::strlen(file);
  const size_t b = std::strlen(node);
  // Equal lengths are turned down too, because the terminator needs the last byte.
  if (a + b >= N) return false;
  std::memcpy(key, file, a);
  std::memcpy(key + a, node, b + 1);
  return true;
}

bool HasAliasPrefix(const char* node) {
  for (const char* prefix : kAliasPrefixes)
    if (std::strncmp(node, prefix, kAliasPrefixBytes) == 0) return true;
  return false;
}

// Returns the entry's index or -1. A miss changes the table: the first free slot gets the key and
// a use count of 0, even when freeIndex is null. A second search for the same names therefore
// finds that slot before anything is registered in it, so a claim has to be followed by a
// registration or a Forget call.
template <class Entry, int N>
int Find(Entry* entries, const char* file, const char* node, int* freeIndex, bool forceMiss, bool alias) {
  if (freeIndex != nullptr) *freeIndex = -1;
  file = OrEmpty(file);
  node = OrEmpty(node);
  char key[sizeof(Entry::key)];
  // Names too long for a key return -1 with freeIndex at -1 as well, so nothing is claimed.
  if (entries == nullptr || !MakeKey(key, file, node)) return -1;

  int free_at = -1;
  for (int i = 0; i < N; ++i) {
    Entry& e = entries[i];
    if (e.key[0] == '\0') {
      if (free_at < 0) {
        free_at = i;
        e.useCount = 0;
      }
    } else if (!forceMiss && std::strcmp(e.key, key) == 0) {
      // On a hit, freeIndex names a free slot seen before the match, or -1, and that slot is not
      // claimed.
      if (freeIndex != nullptr) *freeIndex = free_at;
      return i;
    }
  }

  // Runs after the exact search has failed: "Bone_arm" may then be answered by an entry for
  // "Mesh_arm" or "Null_arm" of the same file. With several candidates the lowest table index
  // wins, not the order of the prefixes.
  if (alias && HasAliasPrefix(node)) {
    // The aliases keep the key's length, so they fit as the key did.
    char aliases[3][sizeof(Entry::key)];
    const size_t file_bytes = std::strlen(file);
    for (int k = 0; k < 3; ++k) {
      std::memcpy(aliases[k], key, sizeof(key));
      std::memcpy(aliases[k] + file_bytes, kAliasPrefixes[k], kAliasPrefixBytes);
    }
    for (int i = 0; i < N; ++i) {
      const Entry& e = entries[i];
      if (e.key[0] == '\0') continue;
      for (const auto& a : aliases) {
        if (std::strcmp(e.key, a) == 0) {
          if (freeIndex != nullptr) *freeIndex = free_at;
          return i;
        }
      }
    }
  }

  // In a full table nothing is written and freeIndex reports -1.
  if (free_at >= 0) std::memcpy(entries[free_at].key, key, sizeof(key));
  if (freeIndex != nullptr) *freeIndex = free_at;
  return -1;
}

template <class Entry, int N>
Entry* At(Entry* entries, int index) {
  return entries != nullptr && index >= 0 && index < N ? &entries[index] : nullptr;
}

// Returns the new count, or 0 when there is no table or the index is out of range.
template <class Entry, int N>
int AddRef(Entry* entries, int index) {
  Entry* e = At<Entry, N>(entries, index);
  if (e == nullptr) return 0;
  e->useCount = static_cast<decltype(e->useCount)>(e->useCount + 1);
  return e->useCount;
}

// Returns the uses left. 0 stands both for the last release and for an invalid index, and the
// object itself is not freed here.
template <class Entry, int N>
int Release(Entry* entries, int index) {
  Entry* e = At<Entry, N>(entries, index);
  if (e == nullptr) return 0;
  e->useCount = static_cast<decltype(e->useCount)>(e->useCount - 1);
  if (e->useCount > 0) return e->useCount;
  // The pointers stay; the next registration overwrites them.
  e->key[0] = '\0';
  e->useCount = 0;
  return 0;
}

// Returns 0 when a slot is free and -1 when none is, so the result must not be read as a truth
// value.
template <class Entry, int N>
int HasFree(const Entry* entries) {
  if (entries == nullptr) return -1;
  for (int i = 0; i < N; ++i)
    if (entries[i].key[0] == '\0') return 0;
  return -1;
}

// Joins file and node in the same order as MakeKey, which is what lets Find match the entry later.
template <class Entry, int N>
void SetKey(Entry* entries, int index, const char* file, const char* node) {
  Entry* e = At<Entry, N>(entries, index);
  if (e == nullptr) return;
  CopyCut(e->key, file);
  const size_t used = std::strlen(e->key);
  CopyCut(e->key + used, sizeof(e->key) - used, node);
}

// Motion data carries its table index in its first integer. A null pointer gives -1, which At
// rejects, so counting does nothing for it.
int MotionIndex(const int32_t* motion) { return motion != nullptr ? *motion : -1; }
int AnimIndex(const NodeAnim* anim) { return anim != nullptr ? anim->sharedIndex : -1; }
int MeshIndex(const CpMCObj* mesh) { return mesh != nullptr ? mesh->sharedIndex : -1; }

constexpr int kNodes = kSharedNodeEntries;
constexpr int kMeshes = kSharedMeshEntries;

}  // namespace

int FindSharedNodeData(const char* file, const char* node, int* freeIndex, int alias) {
  return Find<SharedNodeDataEntry, kNodes>(NodeDataTable(), file, node, freeIndex, false, alias != 0);
}
int FindSharedAnim(const char* file, const char* node, int* freeIndex, int alias) {
  return Find<SharedAnimEntry, kNodes>(AnimTable(), file, node, freeIndex, false, alias != 0);
}
// Bit 0 of flags skips the comparison, so a new slot is claimed even if the key is already
// present; later plain searches return whichever copy has the lower index. Meshes are not searched
// by alias.
int FindSharedMesh(const char* file, const char* node, int* freeIndex, uint32_t flags) {
  return Find<SharedMeshEntry, kMeshes>(MeshTable(), file, node, freeIndex, (flags & 1) != 0, false);
}

int AddRefSharedNodeData(const int32_t* motion) {
  return AddRef<SharedNodeDataEntry, kNodes>(NodeDataTable(), MotionIndex(motion));
}
int AddRefSharedAnim(const NodeAnim* anim) { return AddRef<SharedAnimEntry, kNodes>(AnimTable(), AnimIndex(anim)); }
int AddRefSharedMesh(const CpMCObj* mesh) { return AddRef<SharedMeshEntry, kMeshes>(MeshTable(), MeshIndex(mesh)); }

int ReleaseSharedNodeData(const int32_t* motion) {
  return Release<SharedNodeDataEntry, kNodes>(NodeDataTable(), MotionIndex(motion));
}
int ReleaseSharedAnim(const NodeAnim* anim) { return Release<SharedAnimEntry, kNodes>(AnimTable(), AnimIndex(anim)); }
int ReleaseSharedMesh(const CpMCObj* mesh) {
  return Release<SharedMeshEntry, kMeshes>(MeshTable(), MeshIndex(mesh));
}

int HasFreeSharedNodeData() { return HasFree<SharedNodeDataEntry, kNodes>(NodeDataTable()); }
int HasFreeSharedAnim() { return HasFree<SharedAnimEntry, kNodes>(AnimTable()); }

void SetSharedNodeDataKey(int index, const char* file, const char* node) {
  SetKey<SharedNodeDataEntry, kNodes>(NodeDataTable(), index, file, node);
}
void SetSharedAnimKey(int index, const char* file, const char* node) {
  SetKey<SharedAnimEntry, kNodes>(AnimTable(), index, file, node);
}
void SetSharedMeshKey(int index, const char* file, const char* node) {
  SetKey<SharedMeshEntry, kMeshes>(MeshTable(), index, file, node);
}

// Checks the range but not the key, so a free slot is returned as well.
SharedNodeDataEntry* SharedNodeDataAt(int index) { return At<SharedNodeDataEntry, kNodes>(NodeDataTable(), index); }
SharedAnimEntry* SharedAnimAt(int index) { return At<SharedAnimEntry, kNodes>(AnimTable(), index); }
SharedMeshEntry* SharedMeshAt(int index) { return At<SharedMeshEntry, kMeshes>(MeshTable(), index); }

void RegisterSharedNodeData(int index, const char* file, const char* node, int32_t* motion, Mat44* animat,
                            int16_t frames) {
  SharedNodeDataEntry* e = SharedNodeDataAt(index);
  if (e == nullptr) return;
  SetSharedNodeDataKey(index, file, node);
  e->motion = motion;
  e->animat = animat;
  e->frameCount = frames;
  // Counts through the index inside the motion data, not through the index argument. That integer
  // must already hold the same index, or another entry, or none, gets the use.
  AddRefSharedNodeData(motion);
}

void RegisterSharedAnim(int index, const char* file, const char* node, NodeAnim* anim) {
  SharedAnimEntry* e = SharedAnimAt(index);
  if (e == nullptr) return;
  SetSharedAnimKey(index, file, node);
  e->anim = anim;
  // Here too anim->sharedIndex must be set to this index before the call.
  AddRefSharedAnim(anim);
}

void RegisterSharedMesh(int index, const char* file, const char* node, CpMCObj* mesh, VertexPack* packs,
                        VertexPackIndex* indices, int32_t packCount) {
  SharedMeshEntry* e = SharedMeshAt(index);
  if (e == nullptr) return;
  SetSharedMeshKey(index, file, node);
  e->mesh = mesh;
  e->packs = packs;
  e->indices = indices;
  e->packCount = packCount;
  // The same holds for mesh->sharedIndex.
  AddRefSharedMesh(mesh);
}

// Gives back a slot claimed by a search when nothing is registered in it. It clears the key
// without looking at the use count, so it is not a substitute for the release of an entry in use.
void ForgetSharedNodeDataClaim(int index) {
  if (SharedNodeDataEntry* e = SharedNodeDataAt(index)) e->key[0] = '\0';
}
void ForgetSharedAnimClaim(int index) {
  if (SharedAnimEntry* e = SharedAnimAt(index)) e->key[0] = '\0';
}
void ForgetSharedMeshClaim(int index) {
  if (SharedMeshEntry* e = SharedMeshAt(index)) e->key[0] = '\0';
}
