// The per-frame model update: a model's tree and a time become world
// matrices, colours, IK poses and skin palettes. Every owner of a model
// calls UpdateModel once per displayed frame before drawing it.
#pragma once

#include <cstdint>

struct Mat44;
struct ModelNode;

// Resets the tree's frame state unless noReset is set, publishes t as the
// graphics system's model time, then walks the tree: over the flat update
// list when the root is flattened (returns 1), else recursively from the
// root (returns 0). base is the owner's world matrix; view the camera's
// view matrix (null: no billboards); aux is handed only to the controller
// hook; a negative t selects blend frame -t-1. bonePass is null and noReset
// 0 in every outside call.
int UpdateModel(ModelNode* root, const Mat44* base, const Mat44* view, void* aux, float t, const Mat44* bonePass,
                int noReset);
int UpdateModelInt(ModelNode* root, const Mat44* base, const Mat44* view, void* aux, int t, const Mat44* bonePass,
                   int noReset);
// Only the colour tracks of the tree at t (each node at its own time
// source when it has one), as the full update evaluates them; matrices,
// skins and node times are left as they are. Returns 1 for a flattened
// tree, else 0.
int UpdateModelColourTracks(ModelNode* root, float t);
// The recursive walk from one node with its parent's world matrix. Inside a
// skin's bone pass (bonePass set) bones take the bone path; outside it they
// are left to their skin. Returns 0.
int UpdateNodeTree(ModelNode* node, const Mat44* parentWorld, const Mat44* view, void* aux, float t,
                   const Mat44* bonePass, int fromBone);
// The visibility cells of a map model against the graphics system's camera
// point: the cells whose box holds the point, and the cells they link to,
// are flagged visible, every other cell hidden. 0 when the root has no cell
// block (or no graphics system is published), else 1.
int TestVisibilityCells(ModelNode* root);
