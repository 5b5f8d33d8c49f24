// Instancing a loaded model: a duplicate owns its nodes and light data and
// shares the heavy data (mesh objects with their packs, key animations,
// baked matrices) through the shared model tables.
#pragma once

struct ModelNode;

// Releases the target and rebuilds it as a duplicate of the source tree.
// Returns 1.
int DuplicateModel(ModelNode* target, const ModelNode* source);
// Mesh, packs, collision triangles, collision tree, materials and bounds of
// one node. 0 for a null source, else 1.
int ShareNodeMesh(ModelNode* target, const ModelNode* source);
// Plug-in data, key animation, local matrix and baked motion of one node;
// with copyKeyFlag a key-animated source makes the target key-animated. A
// null source only frees the target's plug-in data and baked motion.
// Returns 0.
int CopyNodeAnimation(ModelNode* target, const ModelNode* source, int copyKeyFlag);
// CopyNodeAnimation for every node of the target tree from the node of the
// same name in the source tree ('@' names match by prefix). Returns 1.
int CopyNamedNodeAnims(ModelNode* target, ModelNode* source, int copyKeyFlag);
