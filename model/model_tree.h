// Operations on a tree of model nodes. Whole-tree operations visit the node
// and then each of its m_numchild children in list order, recursively,
// unless said otherwise.
#pragma once

#include <cstdint>

struct Mat44;
struct ModelNode;

// A new child (tag "m_child[m_numchild]") named `name` ("none" for null),
// made unique in its tree, with the parent's file names, group 8 and
// attribute 0x40. It goes to `index` when 0 <= index < m_numchild, else
// after the last child. Null when the parent already has 64 children or
// memory is out; nothing changes then.
ModelNode* AddModelNode(ModelNode* parent, const char* name, int index);
// Takes the child out of the list and, unless keep is set, releases and
// frees it. A node that is not a child changes nothing. Returns 0.
int RemoveModelNode(ModelNode* parent, ModelNode* child, int keep);
// n = 0 frees the lists (m_childcap stays); a larger n grows them, the name
// list only when withNames is set; a smaller n does nothing. m_numchild is
// not changed by growing. When memory is out the old lists stay.
void ResizeChildList(ModelNode* node, uint8_t n, int withNames);
// Tree: frees every child-name list.
void FreeChildNames(ModelNode* node);

// Depth-first search, a node before its children, for the skip-th node
// (0: the first) whose name equals `name` without regard to case; a name
// beginning with '@' matches every node whose name begins with the rest.
ModelNode* FindModelNode(ModelNode* start, const char* name, int skip);
ModelNode* GetRootNode(ModelNode* node);
// Climbs while the parent carries attribute 0x1000.
ModelNode* GetAttachRoot(ModelNode* node);
// Renames the node and every bone-set name equal to its old name (any case)
// in its tree. Returns 0.
int RenameModel(ModelNode* node, const char* newName);
// Gives the node "name(1)", "name(2)" ... while another node of its tree
// already answers to its name.
void MakeUniqueNodeName(ModelNode* node);

// Tree: state bit 0x1 cleared, colours to (1, 1, 1, 1) and 0. Returns 1.
int ResetModelNodeState(ModelNode* node);
// Tree: every IK record re-seated at the node's world position, at rest.
// Returns 1.
int ResetModelIkState(ModelNode* node);
// Shifts the updated nodes so that the reference translation (the node's
// own world matrix when ref is null) lands on (x, y, z). A node not updated
// this frame stops the walk there. Returns 1.
int MoveModelTo(ModelNode* node, float x, float y, float z, const Mat44* ref);
// The blend code on every part of the node's mesh object; with wholeTree,
// over the tree. Returns 1.
int SetModelBlendMode(ModelNode* node, int32_t code, int wholeTree);
// Tree: every mesh part whose material is named `material` (any case) gets
// the slot at the stage. Returns 1.
int ReplaceMaterialTexture(ModelNode* node, const char* material, int32_t slot, int32_t stage);
// Tree, children first: the texture of every used stage of every mesh part
// gets the keep level (CTexMgr::MarkLevel / UnmarkLevel). Returns 1.
int MarkModelTextures(ModelNode* node, int32_t level);
int UnmarkModelTextures(ModelNode* node, int32_t level);
// Tree: every node not in the list releases its shared baked motion.
// Returns 1.
int ReleaseModelMotions(ModelNode* node, ModelNode* const* keep, int count);

// Flag walks; each returns 1.
int SetModelAttrFlags(ModelNode* node, uint32_t mask);
int SetNodeAttrFlags(ModelNode* node, uint32_t mask);
int ClearModelAttrFlags(ModelNode* node, uint32_t mask);
int ClearNodeAttrFlags(ModelNode* node, uint32_t mask);
int SetModelStateFlags(ModelNode* node, uint32_t mask);
// Clearing 0x1000 (IK off) also makes every IK record capture its rest pose
// again.
int ClearModelStateFlags(ModelNode* node, uint32_t mask);
