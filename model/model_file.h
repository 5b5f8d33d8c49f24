// The chunked model file: a run of nodes, each opened by an INFO chunk and
// described by the chunks after it, linked into a tree by child names at the
// end. ReadIt3Model builds such a file into the tree of a root node.
#pragma once

#include <cstdint>

class CSafeFile;
struct ModelNode;

// Nodes one file may hold, its first (the root) included.
constexpr int kModelFileNodes = 1024;
constexpr int kLoadedTextureSlots = 128;

// The textures a model file brought in, one reference each, so that the
// loader can drop them once the materials hold their own.
struct LoadedTextureList {
  int32_t count;
  int32_t slot[kLoadedTextureSlots];
};
LoadedTextureList& GetLoadedTextureList();

// Reads the file from its position into the root (initialised, empty) and
// the nodes made for it. Mesh flags: 2 gives nodes with attribute 0x4 mesh
// data of their own instead of a shared mesh, and keeps the CPU copies of
// collision nodes. The buffer option goes to PrepareModelBuffers, the
// texture options to the texture manager. 1 on success; 0 on a damaged or
// cut file, a node past the file's limit or memory running out, with
// everything the read made released and the root left empty.
int ReadIt3Model(ModelNode* root, CSafeFile* file, uint32_t meshFlags, int32_t bufferOption, int32_t textureOption1,
                 int32_t textureOption2);

// The node's box and sphere from its vertex packs: the box over every pack
// with vertices (each pack's own bounds recomputed), the sphere around the
// box. Nothing for a node whose CPU copies were released. Returns 1.
int ComputeNodeBounds(ModelNode* node);
