/*
 * Adds up the sizes of the mask's elements from the lowest bit until the wanted one is reached:
 * with mask 0x111, element 0x100 lies at 16 + 4 = 20.
 */
#include "model/mesh_data/vertex_format.h"

namespace {

constexpr uint32_t kElementBits = 16;

constexpr uint32_t ElementSize(uint32_t bit) { return (bit < 4 || (bit >= 8 && bit < 12)) ? 16 : 4; }

}  // namespace

uint32_t VertexElementOffset(uint32_t mask, uint32_t element) {
  if (element == 0 || (element & (element - 1)) != 0 || (mask & element) == 0) return 0;
  uint32_t offset = 0;
  for (uint32_t bit = 0; bit < kElementBits; ++bit) {
    const uint32_t value = 1u << bit;
    if (value == element) return offset;
    if ((mask & value) != 0) offset += ElementSize(bit);
  }
  return 0;  // a bit above the low 16
}
