// Handing a node's vertex packs to the graphics layer, and letting go of the
// CPU copies once the device holds them.
#pragma once

#include <cstdint>

struct CpMCObj;
struct ModelNode;
struct VertexPack;
struct VertexPackIndex;

// Sets the node's mesh object up from its packs, index lists and materials
// (or, for a mesh whose CPU copies are gone, from the registered buffers)
// and marks the node ready; bones, collision-only nodes and collision
// volumes are skipped. Shadow flags are applied either way. With wholeTree
// every child follows. 1 when the node itself was prepared.
int PrepareModelBuffers(ModelNode* node, int wholeTree, int32_t optionA, int32_t optionB);
// Frees the packs and index lists of a mesh that only this node uses (its
// shared entry's count is exactly 1): the entry and the node keep a pack
// count of -1 and no lists.
void ReleaseCpuVertexData(ModelNode* node);
// Releases the node's mesh: with the last reference the mesh object, the
// packs and the index lists go. The node's mesh fields are cleared.
void ReleaseNodeMesh(ModelNode* node);
// Drops one reference on a shared mesh; the last one frees the mesh object
// with the packs and index lists it was built from. True when freed.
bool ReleaseMeshReference(CpMCObj* mesh, VertexPack* packs, VertexPackIndex* indices, int count);
// Frees pack and index lists the node owns outright (a node without a mesh
// object); lists that lie in the loaders' scratch block are not freed.
void FreeNodePackLists(ModelNode* node);
