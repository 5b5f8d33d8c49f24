/*
 * Turns stored vertices and strips into vertex packs and triangle lists. There are two routes to a
 * pack: DecodePackRecord fills a record that ConvertVertexPack then converts, while ReadPackBlock
 * takes a self-describing block once CheckPackBlock has accepted it. Both have SetPackFormat lay
 * out the pack first and then fill it one element at a time, using the offsets and stride found in
 * the pack. BuildStripTriangles stands apart and derives an index list from the marker bytes of
 * compact vertices.
 */
#include "model/pack_file.h"

#include <cmath>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "model/stored_values.h"

namespace {

constexpr uint32_t kPackBlockVersion = 0x00010000;
constexpr uint32_t kFullMask = 0xFFFF;

void StoreFloats(uint8_t* at, const float* f, int n) { std::memcpy(at, f, sizeof(float) * static_cast<size_t>(n)); }

// NaN takes the lower bound.
float Clamp(float v, float lo, float hi) {
  // Comparisons with NaN are false, so the negated form catches it here; a plain v <= lo would let
  // it through to come out as hi.
  if (!(v > lo)) return lo;
  return v < hi ? v : hi;
}

// A 0..1 value as a colour byte, rounded.
uint8_t UnitByte(float v) { return static_cast<uint8_t>(Clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A signed colour byte (-127..127 for 0..1) as a colour byte, rounded.
uint8_t SignedColourByte(int8_t c) {
  // 64 becomes 129.0 and is stored as 129; 127 becomes 255.5, which the clamp holds at 255;
  // negative values end at 0.
  return static_cast<uint8_t>(Clamp(static_cast<float>(c) / 127.0f * 255.0f + 0.5f, 0.0f, 255.0f));
}

int8_t NormalByte(float v) {
  // Clamp would turn NaN into -1, a full-length component, so it is caught first and becomes 0.
  if (std::isnan(v)) return 0;
  // Truncates toward zero, so 0.5 gives 63. The result stays within -127..127.
  return static_cast<int8_t>(Clamp(v, -1.0f, 1.0f) * 127.0f);
}

// Negative weights count as 1; the four are normalised to their sum and
// stored as bytes.
void WeightBytes(float w[4], uint8_t out[4]) {
  float sum = 0.0f;
  for (int k = 0; k < 4; ++k) {
    // Changes the caller's array, so callers pass a local copy.
    if (w[k] < 0.0f) w[k] = 1.0f;
    sum += w[k];
  }
  for (int k = 0; k < 4; ++k) {
    // A sum near zero gives four zero bytes instead of a division by zero. Each weight is rounded
    // by itself, so the bytes need not add up to 255: 0.5 and 0.5 give 128 and 128.
    const float n = sum < 0.001f ? 0.0f : w[k] / sum;
    out[k] = static_cast<uint8_t>(Clamp(n * 255.0f + 0.5f, 0.0f, 255.0f));
  }
}

// Compact colour bytes by their stored value, computed once.
struct SignedColourTable {
  uint8_t byte[256];
  SignedColourTable() {
    // The index is the raw stored byte. 128 to 255 are read as negative numbers and so map to 0.
    for (int i = 0; i < 256; ++i) byte[i] = SignedColourByte(static_cast<int8_t>(i));
  }
};
const SignedColourTable& SignedColours() {
  static const SignedColourTable table;
  return table;
}

// Runs f(vertex bytes, element bytes) over every vertex.
template <uint32_t kInStride, class F>
void EachVertex(const uint8_t* v, uint8_t* at, int32_t count, uint32_t stride, F&& f) {
  // The output pointer already stands on the element in the first vertex, so adding a whole stride
  // reaches the same element in the next one. A count of 0 or less runs nothing.
  for (int32_t i = 0; i < count; ++i, v += kInStride, at += stride) f(v, at);
}

void StorePosition(const uint8_t* v, uint8_t* at) {
  // Three floats are stored; the fourth is set to 1, which makes the position a point under a 4x4
  // matrix.
  const float p[4] = {LoadF32(v), LoadF32(v + 4), LoadF32(v + 8), 1.0f};
  StoreFloats(at, p, 4);
}

// One element of every vertex, from full (112-byte) vertices.
void FullElement(uint32_t bit, const uint8_t* in, uint8_t* out, int32_t count, uint32_t stride) {
  constexpr uint32_t n = kFullVertexBytes;
  // Byte offsets in a full vertex: position 0, normal 16, colour 32, texture coordinates 48,
  // second colour 64, blend indices 80, weights 96. A bit without a case writes nothing, so its
  // bytes stay as SetPackFormat left them.
  switch (bit) {
    case kElemPosition: EachVertex<n>(in, out, count, stride, StorePosition); break;
    case kElemNormal:
      EachVertex<n>(in, out, count, stride, [](const uint8_t* v, uint8_t* at) {
        for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(NormalByte(LoadF32(v + 16 + 4 * k)));
      });
      break;
    case kElemColour:
      EachVertex<n>(in, out, count, stride, [](const uint8_t* v, uint8_t* at) {
        for (int k = 0; k < 4; ++k) at[k] = UnitByte(LoadF32(v + 32 + 4 * k));
      });
      break;
    case kElemColour2:
      EachVertex<n>(in, out, count, stride, [](const uint8_t* v, uint8_t* at) {
        for (int k = 0; k < 3; ++k) at[k] = UnitByte(LoadF32(v + 64 + 4 * k));
        // The stored fourth float is not read; alpha becomes 255 here, while the compact path
        // writes 0.
        at[3] = UnitByte(1.0f);
      });
      break;
    case kElemTexCoord:
      EachVertex<n>(in, out, count, stride, [](const uint8_t* v, uint8_t* at) {
        const float t[4] = {LoadF32(v + 48), LoadF32(v + 52), LoadF32(v + 56), LoadF32(v + 60)};
        StoreFloats(at, t, 4);
      });
      break;
    case kElemWeights:
      EachVertex<n>(in, out, count, stride, [](const uint8_t* v, uint8_t* at) {
        float w[4] = {LoadF32(v + 96), LoadF32(v + 100), LoadF32(v + 104), LoadF32(v + 108)};
        WeightBytes(w, at);
      });
      break;
    case kElemIndices:
      // Stored as three times index / 255.
      EachVertex<n>(in, out, count, stride, [](const uint8_t* v, uint8_t* at) {
        // Index 10 is stored as about 0.1176; a third of that times 255 is 10, and the rounding in
        // UnitByte absorbs the float error.
        for (int k = 0; k < 4; ++k) at[k] = UnitByte(LoadF32(v + 80 + 4 * k) / 3.0f);
      });
      break;
    default: break;
  }
}

// One element of every vertex, from compact (40-byte) vertices.
void CompactElement(uint32_t bit, const uint8_t* in, uint8_t* out, int32_t count, uint32_t stride) {
  constexpr uint32_t n = kCompactVertexBytes;
  const uint8_t* colours = SignedColours().byte;
  // Byte offsets in a compact vertex: position 0, texture coordinates 12, colour 20, second colour
  // 24, blend indices 28, weights 32, normal 36.
  switch (bit) {
    case kElemPosition: EachVertex<n>(in, out, count, stride, StorePosition); break;
    case kElemNormal:
      EachVertex<n>(in, out, count, stride, [](const uint8_t* v, uint8_t* at) {
        at[0] = v[36];
        at[1] = v[37];
        at[2] = v[38];
        // The three stored bytes are already signed normals; 127 is what NormalByte makes of 1.0.
        at[3] = 127;
      });
      break;
    case kElemColour:
    case kElemColour2: {
      // The first colour keeps its stored alpha; the second has none.
      const bool first = bit == kElemColour;
      const uint32_t from = first ? 20 : 24;
      EachVertex<n>(in, out, count, stride, [colours, from, first](const uint8_t* v, uint8_t* at) {
        for (uint32_t k = 0; k < 3; ++k) at[k] = colours[v[from + k]];
        // Alpha is copied as it stands; the signed colour table applies to the first three bytes
        // alone.
        at[3] = first ? v[23] : 0;
      });
      break;
    }
    case kElemTexCoord:
      EachVertex<n>(in, out, count, stride, [](const uint8_t* v, uint8_t* at) {
        const float t[4] = {LoadF32(v + 12), LoadF32(v + 16), 0.0f, 0.0f};
        StoreFloats(at, t, 4);
      });
      break;
    case kElemWeights:
      EachVertex<n>(in, out, count, stride, [](const uint8_t* v, uint8_t* at) {
        float w[4];
        // Byte 64 gives 0.5. Byte 128 reads as -128 and gives -1, which WeightBytes counts as 1,
        // the same as 128 / 128 would be.
        for (int k = 0; k < 4; ++k) w[k] = static_cast<float>(static_cast<int8_t>(v[32 + k])) * (1.0f / 128.0f);
        WeightBytes(w, at);
      });
      break;
    case kElemIndices:
      // Copied unchanged, without the division by three that the full layout needs.
      EachVertex<n>(in, out, count, stride, [](const uint8_t* v, uint8_t* at) { std::memcpy(at, v + 28, 4); });
      break;
    default: break;
  }
}

// An element's stored bytes into the pack: floats by their byte order.
void CopyStoredElement(uint8_t* at, const uint8_t* from, uint32_t format, uint32_t size) {
  if (format != kElemFloat4) {
    std::memcpy(at, from, size);
    return;
  }
  for (uint32_t k = 0; k < size; k += 4) {
    // Loading as little-endian and storing as a native word gives the right float on a host of
    // either byte order.
    const uint32_t word = LoadLe32(from + k);
    std::memcpy(at + k, &word, 4);
  }
}

// The counts are signed so that a stored value with its top bit set shows up as negative and can
// be turned away by CheckPackBlock.
struct BlockHeader {
  int32_t vertexCount;
  int32_t dataBytes;
  uint32_t mask;
  int32_t elementCount;
};

BlockHeader ReadBlockHeader(const uint8_t* block) {
  return {static_cast<int32_t>(LoadLe32(block + 56)), static_cast<int32_t>(LoadLe32(block + 60)),
          LoadLe32(block + 64) & 0xFFFF, static_cast<int32_t>(LoadLe32(block + 68))};
}

// The block's element carrying the bit, or -1.
int BlockElement(const uint8_t* block, int32_t elementCount, uint32_t bit) {
  // Reads the table at byte 264 without a bounds check, so elementCount must already have passed
  // CheckPackBlock, except where that function calls it after its own test. If a bit is listed
  // twice, the first entry counts.
  for (int i = 0; i < elementCount; ++i)
    if (LoadLe32(block + 264 + 4 * i) == bit) return i;
  return -1;
}

// Stride of a vertex in the layout of the mask.
uint32_t MaskStride(uint32_t mask) {
  uint32_t stride = 0;
  for (uint32_t bit = 1; bit <= 0x8000; bit <<= 1) {
    uint32_t size = 0;
    // Bits that VertexElementInfo does not know add nothing to the stride.
    if ((mask & bit) != 0 && VertexElementInfo(bit, nullptr, &size)) stride += size;
  }
  return stride;
}

}  // namespace

// A fresh record needs this before AllocPackVertices, which first releases the old vertices and
// would otherwise act on an unset ownership bit and pointer. Material, box and palette entries are
// not cleared.
void InitPackRecord(VertexPackRecord* record) {
  record->sphere = {};
  record->ownsVertices = 0;
  record->vertexCount = 0;
  record->carried = 0;
  record->paletteCount = 0;
  record->vertices = nullptr;
}

int FreePackRecordVertices(VertexPackRecord* record) {
  // Borrowed vertices are just dropped. Clearing the pointer and the bit below makes a second call
  // free nothing.
  if ((record->ownsVertices & 1) != 0) MemFree(const_cast<uint8_t*>(record->vertices));
  record->vertices = nullptr;
  record->ownsVertices = 0;
  record->paletteCount = 0;
  return 1;
}

int AllocPackVertices(VertexPackRecord* record, int32_t count) {
  // This also zeroes paletteCount, so a palette count decoded earlier is lost. DecodePackRecord
  // leaves the vertex pointer and ownership alone and can follow this call.
  FreePackRecordVertices(record);
  // The product is taken in 64 bits: 40,000,000 vertices need 4,480,000,000 bytes, which would
  // wrap in 32. A negative count becomes 0 and is turned down below.
  const uint64_t bytes = static_cast<uint64_t>(count < 0 ? 0 : count) * kFullVertexBytes;
  if (bytes == 0 || bytes > 1000000000) return 0;
  auto* block = static_cast<uint8_t*>(MemAllocBack(static_cast<uint32_t>(bytes), "pVPack"));
  if (block == nullptr) return 0;
  std::memset(block, 0, bytes);
  record->vertices = block;
  record->ownsVertices = 1;
  return 1;
}

void DecodePackRecord(const uint8_t* bytes, bool withPalette, VertexPackRecord* record) {
  record->sphere = LoadVec4(bytes);
  record->material = static_cast<int16_t>(LoadLe16(bytes + 20));
  record->vertexCount = static_cast<int32_t>(LoadLe32(bytes + 28));
  record->boxMin = LoadVec4(bytes + 32);
  record->boxMax = LoadVec4(bytes + 48);
  record->carried = bytes[64];
  // Without a palette just the count is forced to 0; the entries are still loaded below.
  record->paletteCount = withPalette ? bytes[68] : 0;
  for (int i = 0; i < kPackPaletteEntries; ++i) record->palette[i] = static_cast<int32_t>(LoadLe32(bytes + 80 + 4 * i));
}

int ConvertVertexPack(VertexPack* pack, const VertexPackRecord* record, uint32_t mask, int32_t bufferKind, bool full) {
  // The vertices must hold vertexCount entries of 112 bytes when full is set, else of 40; the
  // record carries no size to check this against.
  if (record->vertexCount <= 0 || record->vertices == nullptr) {
    ReleasePartBuffer(pack);
    return 0;
  }
  if (SetPackFormat(pack, record->vertexCount, mask, bufferKind) == 0) return 0;
  pack->sphere = {record->sphere.x, record->sphere.y, record->sphere.z, 0.0f};
  pack->boxMin = record->boxMin;
  pack->boxMax = record->boxMax;
  pack->material = record->material;
  pack->carried = record->carried;
  pack->paletteCount = record->paletteCount;
  // Stored 12 becomes bone 4. ReadPackBlock takes its entries undivided.
  for (int i = 0; i < kPackPaletteEntries; ++i) pack->palette[i] = record->palette[i] / 3;

  // Element by element, so that each pass is one simple loop.
  for (int e = 0; e < pack->elementCount; ++e) {
    uint8_t* at = pack->vertices + pack->elementOffset[e];
    if (full)
      FullElement(pack->elementBit[e], record->vertices, at, record->vertexCount, pack->stride);
    else
      CompactElement(pack->elementBit[e], record->vertices, at, record->vertexCount, pack->stride);
  }
  return 1;
}

BlockCheck CheckPackBlock(const uint8_t* block, uint32_t bytes, int maskOption) {
  // Eight bytes cover magic and version. They are compared before the whole header is asked for,
  // so a short block of another kind is refused rather than called damaged.
  if (block == nullptr || bytes < 8) return BlockCheck::kDamaged;
  if (std::memcmp(block, "VPAC", 4) != 0 || LoadLe32(block + 4) != kPackBlockVersion) return BlockCheck::kRefused;
  if (bytes < kPackBlockHeaderBytes) return BlockCheck::kDamaged;
  const BlockHeader h = ReadBlockHeader(block);
  // A count above 0 is also what makes the division by count further down valid.
  if (h.vertexCount <= 0) return BlockCheck::kRefused;
  // The negative test comes before the cast, and the sum is taken in 64 bits so that a large data
  // size cannot wrap to a small one.
  if (h.dataBytes < 0 || uint64_t{kPackBlockHeaderBytes} + static_cast<uint32_t>(h.dataBytes) > bytes ||
      h.elementCount < 0 || h.elementCount > kPackElements)
    return BlockCheck::kDamaged;
  const uint32_t data_bytes = static_cast<uint32_t>(h.dataBytes);
  const auto count = static_cast<uint32_t>(h.vertexCount);
  if (maskOption != 0) {
    // An empty mask has stride 0 and would pass the size test for any vertex count.
    if (h.mask == 0) return BlockCheck::kRefused;
    return uint64_t{MaskStride(h.mask)} * count <= data_bytes ? BlockCheck::kOk : BlockCheck::kDamaged;
  }
  // Each element the full layout takes must lie inside the block's stride.
  const uint32_t stride = data_bytes / count;
  for (uint32_t bit = 1; bit <= 0x8000; bit <<= 1) {
    const int e = BlockElement(block, h.elementCount, bit);
    // An element may be absent; ReadPackBlock then skips it.
    if (e < 0) continue;
    uint32_t size = 0;
    VertexElementInfo(bit, nullptr, &size);
    const uint32_t offset = LoadLe32(block + 136 + 4 * e);
    // With stride 40, a 16-byte element at offset 32 would end at 48, running into the next vertex
    // and, for the last vertex, past the stride's share of the data.
    if (uint64_t{offset} + size > stride) return BlockCheck::kDamaged;
  }
  return BlockCheck::kOk;
}

int ReadPackBlock(VertexPack* pack, const uint8_t* block, uint32_t bytes, int maskOption, int32_t bufferKind) {
  // The reads below do no bounds checks of their own and rest on this one.
  if (CheckPackBlock(block, bytes, maskOption) != BlockCheck::kOk) {
    ReleasePartBuffer(pack);
    return 0;
  }
  const BlockHeader h = ReadBlockHeader(block);
  if (SetPackFormat(pack, h.vertexCount, maskOption != 0 ? h.mask : kFullMask, bufferKind) == 0) return 0;
  // The sphere is taken with its fourth component, which ConvertVertexPack sets to 0.
  pack->sphere = LoadVec4(block + 8);
  pack->boxMin = LoadVec4(block + 24);
  pack->boxMax = LoadVec4(block + 40);
  pack->material = static_cast<int16_t>(LoadLe16(block + 328));
  pack->carried = block[330];
  pack->paletteCount = block[331];
  for (int i = 0; i < kPackPaletteEntries; ++i) pack->palette[i] = static_cast<int32_t>(LoadLe32(block + 332 + 4 * i));

  const uint8_t* data = block + kPackBlockHeaderBytes;
  const auto count = static_cast<uint32_t>(h.vertexCount);
  // With the block's mask the data is in the pack's own layout.
  const uint32_t in_stride = maskOption != 0 ? pack->stride : static_cast<uint32_t>(h.dataBytes) / count;
  for (int e = 0; e < pack->elementCount; ++e) {
    const uint32_t bit = pack->elementBit[e];
    uint32_t in_offset = pack->elementOffset[e];
    if (maskOption == 0) {
      const int b = BlockElement(block, h.elementCount, bit);
      // The pack's bytes for an element the block lacks stay as SetPackFormat left them.
      if (b < 0) continue;
      in_offset = LoadLe32(block + 136 + 4 * b);
    }
    const uint8_t* from = data + in_offset;
    uint8_t* at = pack->vertices + pack->elementOffset[e];
    for (uint32_t v = 0; v < count; ++v, from += in_stride, at += pack->stride)
      CopyStoredElement(at, from, pack->elementFormat[e], pack->elementSize[e]);
  }
  return 1;
}

int BuildStripTriangles(VertexPackIndex* list, const uint8_t* compactVertices, int32_t vertexCount, int32_t count) {
  ReleaseIndexRecord(list);
  // Nothing to build counts as success, with an empty list.
  if (count <= 0) return 1;
  // Keeps the size at 1,000,000,000 bytes or less, so the 32-bit product below cannot wrap.
  if (count > 250000000) return 0;
  auto* indices = static_cast<uint32_t*>(MemAllocBack(static_cast<uint32_t>(count) * 4u, "VPA5i"));
  if (indices == nullptr) return 0;
  // Entries beyond the last whole triangle keep this zero: a count of 8 gives two triangles and
  // leaves entries 6 and 7 at 0.
  std::memset(indices, 0, static_cast<size_t>(count) * 4);
  // The list takes the array over before the walk starts, so that fail can release it through
  // ReleaseIndexRecord.
  list->kind = kIndexOwn32;
  list->count = count;
  list->indices = indices;
  const auto fail = [list] {
    ReleaseIndexRecord(list);
    return 0;
  };

  // A vertex whose marker byte is 0 starts a strip; the walk never reads a
  // marker past the pack.
  const int64_t last = vertexCount;
  const auto marker = [&](int64_t v) { return compactVertices[v * kCompactVertexBytes + 35]; };
  int64_t j = 0;
  // With markers of 0 at vertices 0 and 6 alone, the walk skips vertex 0 and gives (1,3,2),
  // (2,3,4) and (3,5,4). At 4 it meets the marker of 6; the one at 10 is not 0, so it moves on by
  // 5 to 9 and gives (9,11,10).
  for (int32_t t = 0; t < count / 3; ++t) {
    if (j >= last) return fail();
    if (marker(j) == 0) ++j;
    for (;;) {
      // Each bound is tested before the marker it protects is read; this one also covers the three
      // vertices of the triangle.
      if (j + 2 >= last) return fail();
      if (marker(j + 2) != 0) break;
      if (j + 6 >= last) return fail();
      j += marker(j + 6) == 0 ? 6 : 5;
    }
    // Neighbouring triangles of a strip wind in opposite directions, so odd ones swap their last
    // two corners. Parity comes from the vertex number in the pack, not from the place in the
    // strip.
    const bool odd = (j & 1) != 0;
    indices[3 * t] = static_cast<uint32_t>(j);
    indices[3 * t + 1] = static_cast<uint32_t>(odd ? j + 2 : j + 1);
    indices[3 * t + 2] = static_cast<uint32_t>(odd ? j + 1 : j + 2);
    ++j;
  }
  return 1;
}
