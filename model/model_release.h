// Release of what a model tree holds, returning shared data only when its
// last user lets go.
#pragma once

struct ModelNode;

// Frees everything the node and its subtree hold, frees the children and
// resets the node with InitModelNode, keeping its parent link.
void ReleaseModel(ModelNode* node, int releaseTextures);
// Drops the node's reference to its key animation; frees the tracks and
// the animation with the last reference.
void DropNodeAnim(ModelNode* node);
// Drops the node's reference to its shared baked matrices; frees the handle
// and the matrices with the last reference. m_motion, m_animat and
// m_numanimat are cleared in every case.
void ReleaseBakedMotion(ModelNode* node);
