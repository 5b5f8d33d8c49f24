/*
 * Classes a node by its name and flag bits alone. Apart from the "Bip" and "Bone" test, the name
 * checks look past a layer prefix first, so a prefixed node is classed like its plain namesake.
 */
#include "model/node_kinds.h"

#include <cstring>

#include "core/file/paths.h"
#include "model/model_node.h"

size_t LayerPrefixLength(const char* name) {
  size_t skip = 0;
  if (std::strncmp(name, "CDL", 3) == 0) skip = 6;
  if (std::strncmp(name, "OvF", 3) == 0) skip = 7;
  // The skip is capped at the name's length: "CDL1" would skip 6 but has 4 characters, so
  // NameAfterPrefix lands on the terminator and yields an empty name.
  const size_t length = strnlen(name, kNodeNameBytes);
  return skip < length ? skip : length;
}

const char* NameAfterPrefix(const char* name) { return name + LayerPrefixLength(name); }

bool BeginsNoCase(const char* text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return strnlen(text, n) == n && SameNameNoCase(text, prefix, n);
}

int IsCameraNode(const ModelNode* node) {
  return node->m_iscamera != 0 || BeginsNoCase(NameAfterPrefix(node->m_name), "camera") ? 1 : 0;
}

int IsDrawableMeshNode(const ModelNode* node) {
  if (node->m_isbone != 0) return 0;
  const uint32_t attr = node->m_attr;
  return (attr & 0x24) != 0x24 && (attr & kAttrCollisionVolume) == 0 ? 1 : 0;
}

bool IsSpecialMeshName(const ModelNode* node) {
  const char* name = NameAfterPrefix(node->m_name);
  // The test for an empty name keeps name[1] from reading past the terminator.
  return name[0] == 'C' || (name[0] != '\0' && (name[1] == 'A' || name[1] == 'S' || name[1] == 'T'));
}

bool IsCollisionName(const ModelNode* node) {
  const char* name = NameAfterPrefix(node->m_name);
  return name[0] == 'C' && (name[1] == 'A' || name[1] == 'S' || name[1] == 'T');
}

int CarriesMeshData(const ModelNode* node) {
  if (BeginsNoCase(node->m_name, "Bip") || BeginsNoCase(node->m_name, "Bone")) return 0;
  if ((node->m_attr & kAttrCollisionVolume) != 0) return 0;
  // The name decides just for 0x20 without 0x04; 0, 0x04 and 0x24 return 1 here.
  if ((node->m_attr & 0x24) != 0x20) return 1;
  return IsSpecialMeshName(node) ? 1 : 0;
}
