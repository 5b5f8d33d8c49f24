// Motion files: the chunk scheme of model files carrying animation only.
// Reading one onto a loaded model gives the nodes it names their new key
// animation, baked matrices and plug-in data, keeps their present pose for
// the blend into it, and drops the baked matrices of the nodes it does not
// name. Everything read is shared, under the motion file's name key and
// the node name, with every model that loads the same motion.
#pragma once

#include <cstdint>

class CSafeFile;
struct ModelNode;

// Opens the motion file (relative to the model folder; whole into memory
// first when loadIntoMemory is set and the arena can spare it) and reads it
// onto the node, the model's root or the node the motion is attached to.
// 1 when the file could be opened, else 0. The other options are unused.
int CNLM_OnM(ModelNode* node, const char* name, int32_t unused3, int32_t unused4, int32_t loadIntoMemory,
             int32_t unused6);
// Reads the motion from the file's position to its end onto the tree of
// root. A damaged chunk ends the read as the end of the file would.
// Returns 1. The options are unused.
int ReadMotionFile(ModelNode* root, CSafeFile* file, int32_t unused3, int32_t unused4, int32_t unused5);
