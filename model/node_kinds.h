// What the model code tells about a node from its name and flags.
#pragma once

#include <cstddef>

struct ModelNode;

// Characters of a layer prefix before the name proper: 6 after "CDL", 7
// after "OvF", else 0 (never past the name's end).
size_t LayerPrefixLength(const char* name);
// The name after its layer prefix.
const char* NameAfterPrefix(const char* name);
// The text begins with the prefix, ignoring case.
bool BeginsNoCase(const char* text, const char* prefix);

// A camera: m_iscamera set, or the name after the prefix begins "camera".
int IsCameraNode(const ModelNode* node);
// Not a bone, not collision-only (0x24 both set) and no collision volume.
int IsDrawableMeshNode(const ModelNode* node);
// Whether the file's material and vertex-pack chunks are read for the node:
// never for bones ("Bip", "Bone") or collision volumes; hidden nodes only
// when their name marks a collision or special mesh.
int CarriesMeshData(const ModelNode* node);
// Collision or special mesh by name: after the prefix 'C', or a second
// character 'A', 'S' or 'T'.
bool IsSpecialMeshName(const ModelNode* node);
// Collision geometry by name: after the prefix 'C' followed by 'A', 'S' or
// 'T'.
bool IsCollisionName(const ModelNode* node);
