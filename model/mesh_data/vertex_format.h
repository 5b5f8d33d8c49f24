// The vertex-format mask shared by vertex packs, vertex declarations and
// shader sets: 16 bits, each naming one vertex element of a fixed size, laid
// out in increasing bit order (bits 0 to 3 and 8 to 11: four floats, 16
// bytes; the others four bytes).
#pragma once

#include <cstdint>

// Byte offset of one element inside a vertex of the mask: the sizes of the
// mask's elements below it. 0 when the element is not a single bit of the
// low 16, or is not in the mask.
uint32_t VertexElementOffset(uint32_t mask, uint32_t element);
