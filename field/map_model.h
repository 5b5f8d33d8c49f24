// The map model of the current map: the main and second model bound into
// the scene's map record with one node list per tag prefix, the scene's
// directional light, and their release.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class GameMain;
struct ModelNode;

// At most this many nodes are kept in one prefix list.
constexpr int32_t kMaxListedNodes = 127;

// Loads the models (a second name that is empty or begins with "-" gives
// none) into the scene's free map record at the position, makes the "MAP"
// node and the "@SHADE_" nodes visible, builds the prefix lists and takes
// the light from "@DLight" (or the default light). 1; 0 when a model cannot
// be loaded, the record then released.
int32_t BindMapModel(GameMain* scene, const Vec4& position, const char* modelName, const char* secondName);
// Releases the models, lists and node sets when the record holds a model of
// the name, and zeroes the record. Returns 1.
int32_t ReleaseMapModel(GameMain* scene, const char* name);

// A zeroed, initialised model node of the tag; null when the heap is short.
ModelNode* NewMapModelNode(const char* tag);
// After loading: bones, buffers of the whole tree, the flattened tree.
void PrepareMapModelNode(ModelNode* model);
// Releases the model with its textures, frees it and clears the pointer.
void FreeMapModelNode(ModelNode*& model);
