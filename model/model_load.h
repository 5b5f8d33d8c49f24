// Loading a model file into a root node, binding its textures, and the
// root's flat node lists that the update, the draw and the hit tests walk.
//
// Every site that loads into a fresh root runs: InitModelNode, CNL_OnMem,
// SetupModelBones, PrepareModelBuffers (whole tree), optionally
// SetModelStateFlags, FlattenModelTree, then its own steps.
#pragma once

#include <cstdint>

#include "core/file/paths.h"
#include "core/file/safe_file.h"

struct ModelNode;

// A file of the model folder open for reading: whole in memory first when
// asked and the arena can spare it, so that a reader's many small reads
// come from the file cache. The memory copy goes when the source closes.
class ModelFileSource {
public:
  ModelFileSource() = default;
  ~ModelFileSource() { Close(); }
  ModelFileSource(const ModelFileSource&) = delete;
  ModelFileSource& operator=(const ModelFileSource&) = delete;

  // The name is relative to the model folder and lower-cased first; the
  // memory copy is taken from the arena's back under the tag. False when
  // the file cannot be opened.
  bool Open(const char* name, bool loadIntoMemory, const char* tag);
  void Close();
  CSafeFile& File() { return file_; }
  const char* Path() const { return path_; }

private:
  CSafeFile file_;
  char path_[kPathChars] = {};
  bool cached_ = false;
};

// Releases what the node held, then reads the model file (relative to the
// engine's model folder, extension included) into it: whole into memory first when
// loadIntoMemory is set and the arena can spare it, so that the reader's
// many small reads come from the file cache. The textures the file brought
// in are bound to the meshes and the file's own references dropped.
// 1 on success; 0 when the file cannot be opened or the read fails.
int CNL_OnMem(ModelNode* node, const char* name, int32_t unused3, uint32_t meshFlags, int32_t unused5,
              int32_t bufferOption, int32_t unused7, int32_t loadIntoMemory, int32_t textureOption1,
              int32_t textureOption2);

// Depth first, a node before its children: every node with a mesh object,
// packs and materials has its part textures loaded from its materials.
// Returns 1.
int LoadModelTextures(ModelNode* node, int32_t option);

// Builds the root's three flat lists in one block (tag "FCHILD"):
// collision nodes (those with attribute 0x4000000 first), drawn nodes, and
// the nodes the update walks, a skeleton before the skin that uses it and
// every other node before its children. An empty tree gets no block.
int FlattenModelTree(ModelNode* root, ModelNode* unused2, int32_t unused3, int32_t unused4, int32_t unused5);

// Whether the node or a descendant needs per-frame work. A node with
// attribute 0x800 has its box squared in x and y first, at every call.
int NeedsNodeUpdate(ModelNode* node);
