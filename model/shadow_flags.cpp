/*
 * Derives a node's shadow bits, shade flag and shadow-volume flag from its light kind, its names
 * and the shadow setting. The light kind gives the starting bits, which the setting's mode then
 * changes. A node that is both a child and in the drawn list is handled twice, with the same
 * result while the setting stands.
 */
#include "model/shadow_flags.h"

#include <cstring>

#include "graphics/device/graphics_host.h"
#include "model/model_node.h"

namespace {

bool Has(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

}  // namespace

void ApplyNodeShadowFlags(ModelNode* node) {
  // With a kind bit set, the node keeps the shadow bits it already had.
  if ((node->m_lightkind & kLightKindMask) == 0) {
    const uint32_t casts = (node->m_lightkind & kLightCastShadow) != 0 ? uint32_t{kAttrCastShadow} : 0;
    const uint32_t receives = (node->m_lightkind & kLightReceiveShadow) != 0 ? uint32_t{kAttrReceiveShadow} : 0;
    node->m_attr = (node->m_attr & ~(kAttrCastShadow | kAttrReceiveShadow)) | casts | receives;
  }
  const char* name = node->m_name;
  const char* file = node->m_file;
  node->m_shade = Has(name, "SHADE") || Has(name, "cloud") ? 1 : 0;
  constexpr uint32_t kShadowBits = kAttrCastShadow | kAttrReceiveShadow;
  // One map piece is water in all but its name.
  const bool odd_water = Has(file, "mp2305") && Has(name, "l_gim01");
  switch (GetGraphicsHost().GetSettingByte(kSettingShadowMode)) {
    case 2: {
      bool water = false;
      if (Has(file, "mp")) {
        water = Has(name, "water");
        if (odd_water) {
          // This piece loses its shadow bits, while a node named "water" keeps those it came with.
          node->m_attr &= ~kShadowBits;
          water = true;
        }
      }
      if (Has(name, "SHADOW:") || water) {
        node->m_shadowvol = 1;
        // Returning here keeps a shadow volume from being given both shadow bits below.
        return;
      }
      node->m_attr |= kShadowBits;
      break;
    }
    case 0: node->m_attr &= ~kShadowBits; break;
    case 1:
      // Adds receiving alone; a cast bit from the light kind stays.
      if (Has(file, "mp") && !Has(name, "water") && !odd_water) node->m_attr |= kAttrReceiveShadow;
      break;
    default: break;
  }
}

void ApplyModelShadowFlags(ModelNode* root) {
  if (root == nullptr) return;
  ApplyNodeShadowFlags(root);
  for (int32_t i = 0; root->m_child != nullptr && i < root->m_numchild; ++i)
    if (root->m_child[i] != nullptr) ApplyNodeShadowFlags(root->m_child[i]);
  for (int32_t i = 0; root->m_drawnodes != nullptr && i < root->m_numdrawnode; ++i)
    if (root->m_drawnodes[i] != nullptr) ApplyNodeShadowFlags(root->m_drawnodes[i]);
}
