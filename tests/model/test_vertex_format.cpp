// Offsets of vertex elements inside the vertex of a format mask.
#include "model/mesh_data/vertex_format.h"

#include <gtest/gtest.h>

namespace {

TEST(VertexFormat, AnElementFollowsTheMasksElementsBelowIt) {
  struct Case {
    uint32_t mask, element, offset;
  } cases[] = {
      // The model files' layout: position, normal, two colours, texture
      // coordinates, blend weights, blend indices.
      {0x51d1, 0x1, 0},    {0x51d1, 0x10, 16},  {0x51d1, 0x40, 20},   {0x51d1, 0x80, 24},
      {0x51d1, 0x100, 28}, {0x51d1, 0x1000, 44}, {0x51d1, 0x4000, 48},
      // Every element before the last of the full mask: 4 x 16 + 4 x 4 + 4 x 16 + 3 x 4.
      {0xffff, 0x8000, 156},
      // Not in the mask, not one bit, none, or above the 16 bits.
      {0x51d1, 0x200, 0},  {0x51d1, 0x50, 0},   {0x51d1, 0, 0},       {0x151d1, 0x10000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VertexElementOffset(c.mask, c.element), c.offset) << std::hex << c.mask << " " << c.element;
}

}  // namespace
