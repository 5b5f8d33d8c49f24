// Resolving a loaded model's bone sets to its nodes, the bind pose of its
// bones, the sharing of palettes between skins, and two queries that
// evaluate a node at any time without running the update.
#pragma once

struct Mat44;
struct ModelNode;

// BuildBoneParts(root, root), then ComputeBonePose over the tree. Returns 1.
int SetupModelBones(ModelNode* root);
// Marks bones by name, resolves a set's owner, skin bones and skeleton
// names to nodes (searching from the search root), gives bones their
// records and IK nodes their IK records; then each child with the node as
// its search root. Returns 1.
int BuildBoneParts(ModelNode* node, ModelNode* searchRoot);
// Bone lengths and bind matrices of the subtree's bones, once per bone.
// Returns 1.
int ComputeBonePose(ModelNode* node);
// A bone's source length: curLength from its motion at time 0 (key
// animation when key-animated, else first baked matrix, else local matrix);
// then bit 0 of m_attachflags set when it lies within 0.001 of refLength,
// cleared otherwise. Nothing for a node without a bone record.
void MeasureBoneLength(ModelNode* node);
// While skinning is on: each skin of the update list draws the palette of
// the first earlier skin with the same first bone and bone count.
void LinkSharedSkins(ModelNode* root);

// The node's matrix at time t, its parents' folded in first (onto base when
// useBase is set); motion controllers map t unless noControllers is set.
// Nothing in the tree changes. Returns 1.
int GetNodeMatrixAtTime(ModelNode* node, const Mat44* base, float t, Mat44* out, int useBase, int noControllers);
// The node's own matrix at time t: a negative time selects the blend into
// its motion (or a fixed matrix), others its animation or baked matrices,
// else its local matrix. False when that is a local matrix marked as the
// identity, which there is no need to apply.
bool NodeLocalAtTime(ModelNode* node, float t, Mat44* local);
// The queue index of the motion clip the node shows at t and its name, or
// -1 and null.
int GetModelClipAtTime(ModelNode* node, float t, const char** clipName);
