// The shared model tables: node data (baked matrices), node animations and
// mesh objects, each loaded once and shared by every node that comes from
// the same file under the same name. The tables are reached through
// g_sharedModelTables, published by the texture manager that stores them.
//
// Registering an object: a lookup miss with free index f >= 0 has already
// written the key into entry f (use count 0); the caller stores f in the
// object's index word, fills the entry's pointers and adds a reference,
// bringing the count to 1. On a hit the caller takes the entry's pointers
// and adds a reference. With f = -1 the object stays unregistered: it
// belongs to its node alone and is freed with it.
#pragma once

#include <cstdint>

#include "model/mesh_data/shared_model_tables.h"

struct NodeAnim;
struct CpMCObj;

// Index of the entry whose key is file followed by node, or -1; freeIndex
// (when given) receives the first free entry, which a miss claims by writing
// the key into it, or -1 when the table is full. A key that does not fit the
// table (31 characters for the node tables, 47 for the mesh table) neither
// matches nor claims: its data stays unshared. Keys compare byte for byte.
//
// With `alias`, a node named "Bone_x", "Mesh_x" or "Null_x" also finds an
// entry of the same file registered under either of the other two prefixes.
int FindSharedNodeData(const char* file, const char* node, int* freeIndex, int alias);
int FindSharedAnim(const char* file, const char* node, int* freeIndex, int alias);
// Flag bit 0 makes every used entry a miss.
int FindSharedMesh(const char* file, const char* node, int* freeIndex, uint32_t flags);

// The new use count of the object's entry; 0 for an unregistered object.
int AddRefSharedNodeData(const int32_t* motion);
int AddRefSharedAnim(const NodeAnim* anim);
int AddRefSharedMesh(const CpMCObj* mesh);

// The remaining use count; 0 also for an unregistered object. At 0 the
// entry is free again and the caller frees the shared data.
int ReleaseSharedNodeData(const int32_t* motion);
int ReleaseSharedAnim(const NodeAnim* anim);
int ReleaseSharedMesh(const CpMCObj* mesh);

// 0 when the table has a free entry, -1 when it is full.
int HasFreeSharedNodeData();
int HasFreeSharedAnim();

// Write file followed by node into the entry's key, cut to the key width.
void SetSharedNodeDataKey(int index, const char* file, const char* node);
void SetSharedAnimKey(int index, const char* file, const char* node);
void SetSharedMeshKey(int index, const char* file, const char* node);

// Registers the object in entry index (a claimed or free entry) under file
// followed by node, and adds its first reference. Nothing for index -1.
void RegisterSharedNodeData(int index, const char* file, const char* node, int32_t* motion, Mat44* animat,
                            int16_t frames);
void RegisterSharedAnim(int index, const char* file, const char* node, NodeAnim* anim);
void RegisterSharedMesh(int index, const char* file, const char* node, CpMCObj* mesh, VertexPack* packs,
                        VertexPackIndex* indices, int32_t packCount);
// Gives back an entry a lookup miss claimed but that was never registered.
// Nothing for index -1.
void ForgetSharedNodeDataClaim(int index);
void ForgetSharedAnimClaim(int index);
void ForgetSharedMeshClaim(int index);

// The entry at index, or null outside the table (or with no table published).
SharedNodeDataEntry* SharedNodeDataAt(int index);
SharedAnimEntry* SharedAnimAt(int index);
SharedMeshEntry* SharedMeshAt(int index);
