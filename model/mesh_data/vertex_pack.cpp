/*
 * Builds and edits packed vertex buffers and the index lists that go with them. SetPackFormat
 * turns a mask into element tables and a zeroed buffer; copying, bounds, bone remapping and
 * single-element access find their bytes through those tables. A pack records where its buffer
 * came from and an index list whether it owns its array, and releasing goes by those kinds, so a
 * record must be initialised before it is first released, laid out or allocated into.
 */
#include "model/mesh_data/vertex_pack.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace {

VertexBufferHooks g_hooks = {};

constexpr uint32_t kMaxBufferBytes = 1000000000;
constexpr uint32_t kBlendIndexElements[] = {kElemIndices, kElemIndices2};

bool IsSingleBit(uint32_t v) { return v != 0 && (v & (v - 1)) == 0 && v <= 0x8000; }

void* AllocBuffer(uint32_t bytes, int32_t kind) {
  switch (kind) {
    case kPackBufferHook: return g_hooks.alloc != nullptr ? g_hooks.alloc(bytes) : nullptr;
    case kPackBufferBack: return MemAllocBack(bytes, "CVPACKV100");
    default: return MemAlloc(bytes, "CVPACKV100");
  }
}

// Front and back arena blocks both go back through MemFree. A hook buffer goes to the release hook
// installed at this moment, so the hooks have to stay matched to the buffers still held.
void FreeBuffer(void* block, int32_t kind) {
  if (block == nullptr || kind == kPackBufferNone) return;
  if (kind == kPackBufferHook) {
    if (g_hooks.release != nullptr) g_hooks.release(block);
    return;
  }
  MemFree(block);
}

void CopyPackHeader(VertexPack* dst, const VertexPack* src) {
  dst->sphere = src->sphere;
  dst->boxMin = src->boxMin;
  dst->boxMax = src->boxMax;
  dst->material = src->material;
  dst->carried = src->carried;
  dst->paletteCount = src->paletteCount;
  std::memcpy(dst->palette, src->palette, sizeof(dst->palette));
}

uint8_t ClampByte(float v) {
  // Written as a negated test so that NaN also ends up as 0; in range the fraction is dropped,
  // 254.9 giving 254.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

int8_t ClampSignedByte(float v) {
  if (!(v > -128.0f)) return -128;
  if (v >= 127.0f) return 127;
  return static_cast<int8_t>(v);
}

}  // namespace

void SetVertexBufferHooks(const VertexBufferHooks& hooks) { g_hooks = hooks; }

bool VertexElementInfo(uint32_t element, uint32_t* format, uint32_t* size) {
  if (!IsSingleBit(element)) return false;
  uint32_t f = kElemBytes;
  uint32_t s = 4;
  if (element <= 0x8) {
    f = kElemFloat4;
    s = 16;
  } else if (element <= 0x20) {
    f = kElemNormalBytes;
  } else if (element >= 0x100 && element <= 0x800) {
    f = kElemFloat4;
    s = 16;
  }
  if (format != nullptr) *format = f;
  if (size != nullptr) *size = s;
  return true;
}

void InitVertexPack(VertexPack* pack) {
  pack->sphere = {};
  pack->boxMin = {};
  pack->boxMax = {};
  pack->vertices = nullptr;
  pack->vertexCount = 0;
  pack->stride = 0;
  pack->mask = 0;
  pack->elementCount = 0;
  std::memset(pack->elementFormat, 0, sizeof(pack->elementFormat));
  std::memset(pack->elementOffset, 0, sizeof(pack->elementOffset));
  std::memset(pack->elementSize, 0, sizeof(pack->elementSize));
  std::memset(pack->elementBit, 0, sizeof(pack->elementBit));
  pack->bufferKind = kPackBufferNone;
  pack->material = 0;
  pack->carried = 0;
  pack->paletteCount = 0;
  std::memset(pack->palette, 0, sizeof(pack->palette));
}

VertexPack* ConstructVertexPack(VertexPack* pack) {
  InitVertexPack(pack);
  return pack;
}

void ReleasePartBuffer(VertexPack* pack) {
  FreeBuffer(pack->vertices, pack->bufferKind);
  InitVertexPack(pack);
}

void ReleasePartBuffers(VertexPack* packs, int count) {
  if (packs == nullptr) return;
  for (int i = 0; i < count; ++i) ReleasePartBuffer(&packs[i]);
}

int SetPackFormat(VertexPack* pack, int32_t vertexCount, uint32_t mask, int32_t bufferKind) {
  // The old buffer goes first, and with it bounds, material and palette, so a caller that wants
  // those must set them after this call, as CopyVertexPack does.
  ReleasePartBuffer(pack);
  mask &= 0xFFFF;
  if (mask == 0 || vertexCount < 0) return 0;
  uint32_t offset = 0;
  int n = 0;
  // Walking the bits upward gives the offsets. For 0x51D1 the sizes 16, 4, 4, 4, 16, 4, 4 put the
  // elements at 0, 16, 20, 24, 28, 44 and 48 and leave a stride of 52.
  for (uint32_t bit = 1; bit <= 0x8000; bit <<= 1) {
    if ((mask & bit) == 0) continue;
    uint32_t format = 0;
    uint32_t size = 0;
    VertexElementInfo(bit, &format, &size);
    pack->elementFormat[n] = format;
    pack->elementOffset[n] = offset;
    pack->elementSize[n] = size;
    pack->elementBit[n] = bit;
    offset += size;
    ++n;
  }
  // Multiplied in 64 bits, since the stride can reach 160 and the product could pass 32 bits
  // before the limit is checked.
  const uint64_t bytes = uint64_t{offset} * static_cast<uint64_t>(vertexCount);
  if (bytes > kMaxBufferBytes) {
    // The element tables are already filled here, so the reset keeps a failed pack from showing a
    // layout without a buffer.
    InitVertexPack(pack);
    return 0;
  }
  // Zero vertices is a valid layout: the pack gets its stride and tables, no buffer, and stays at
  // kPackBufferNone.
  if (bytes > 0) {
    const int32_t kind = bufferKind == kPackBufferHook || bufferKind == kPackBufferBack ? bufferKind : kPackBufferFront;
    auto* buffer = static_cast<uint8_t*>(AllocBuffer(static_cast<uint32_t>(bytes), kind));
    if (buffer == nullptr) {
      InitVertexPack(pack);
      return 0;
    }
    std::memset(buffer, 0, bytes);
    pack->vertices = buffer;
    pack->bufferKind = kind;
  }
  pack->elementCount = n;
  pack->stride = offset;
  pack->vertexCount = vertexCount;
  pack->mask = mask;
  return 1;
}

int CopyVertexPack(VertexPack* dst, const VertexPack* src, uint32_t mask, int32_t bufferKind) {
  // Checked before the destination is touched. The two packs must be distinct, because
  // SetPackFormat frees the destination's buffer before the source is read.
  if (src->vertexCount <= 0 || src->vertices == nullptr) return 0;
  if (SetPackFormat(dst, src->vertexCount, mask, bufferKind) == 0) return 0;
  CopyPackHeader(dst, src);
  const auto count = static_cast<size_t>(src->vertexCount);
  // The layout follows from the mask alone, so equal masks mean equal strides and offsets, and one
  // block copy is enough.
  if (dst->mask == src->mask) {
    std::memcpy(dst->vertices, src->vertices, count * src->stride);
    return 1;
  }
  for (int e = 0; e < dst->elementCount; ++e) {
    const int s = FindPackElement(src, dst->elementBit[e]);
    if (s < 0) continue;
    const uint32_t size = dst->elementSize[e];
    const uint8_t* from = src->vertices + src->elementOffset[s];
    uint8_t* to = dst->vertices + dst->elementOffset[e];
    // An element's size depends only on its bit, so the destination's size fits the source too;
    // only offsets and strides differ.
    for (size_t v = 0; v < count; ++v) std::memcpy(to + v * dst->stride, from + v * src->stride, size);
  }
  return 1;
}

void RemapPackBoneIndices(VertexPack* pack, int32_t defaultIndex) {
  if (pack->paletteCount == 0) return;
  // Bytes beyond the palette's entries name no bone.
  const int entries = pack->paletteCount < kPackPaletteEntries ? pack->paletteCount : kPackPaletteEntries;
  uint8_t map[256];
  // Each byte value is resolved once up front. With palette 5, 0, 7 and count 3, byte 1 becomes 4,
  // byte 3 becomes 6, and bytes 0, 2 and 4 upward take defaultIndex, cut to eight bits.
  for (int b = 0; b < 256; ++b) {
    const bool named = b >= 1 && b <= entries && pack->palette[b - 1] > 0;
    map[b] = static_cast<uint8_t>(named ? pack->palette[b - 1] - 1 : defaultIndex);
  }
  if (pack->vertices != nullptr && pack->vertexCount > 0) {
    for (const uint32_t bit : kBlendIndexElements) {
      const int e = FindPackElement(pack, bit);
      if (e < 0) continue;
      uint8_t* at = pack->vertices + pack->elementOffset[e];
      for (int32_t v = 0; v < pack->vertexCount; ++v, at += pack->stride)
        for (int k = 0; k < 4; ++k) at[k] = map[at[k]];
    }
  }
  pack->paletteCount = 0;
  std::memset(pack->palette, 0, sizeof(pack->palette));
}

int ComputeVertexPackBounds(VertexPack* pack, const Vec4& margin, const Vec4& scale, int radiusOption) {
  if (pack->bufferKind == kPackBufferNone || pack->elementCount <= 0 || pack->vertices == nullptr ||
      pack->vertexCount <= 0)
    return 0;
  const int e = FindPackElement(pack, kElemPosition);
  if (e < 0) return 0;
  // The start values lie far out on the wrong side, so the first vertex replaces them as long as
  // coordinates stay within 100,000,000 either way.
  Vec4 lo = {100000000.0f, 100000000.0f, 100000000.0f, 0.0f};
  Vec4 hi = {-100000000.0f, -100000000.0f, -100000000.0f, 0.0f};
  const uint8_t* at = pack->vertices + pack->elementOffset[e];
  for (int32_t v = 0; v < pack->vertexCount; ++v, at += pack->stride) {
    float p[3];
    std::memcpy(p, at, sizeof(p));
    if (p[0] < lo.x) lo.x = p[0];
    if (p[1] < lo.y) lo.y = p[1];
    if (p[2] < lo.z) lo.z = p[2];
    if (p[0] > hi.x) hi.x = p[0];
    if (p[1] > hi.y) hi.y = p[1];
    if (p[2] > hi.z) hi.z = p[2];
  }
  // Only the box takes the margin; centre and radius below use the tight limits. With x from -1 to
  // 3 and a margin of 0.5, the box runs from -1.5 to 3.5 and the centre is at 1.
  pack->boxMin = {lo.x - margin.x, lo.y - margin.y, lo.z - margin.z, pack->boxMin.w};
  pack->boxMax = {hi.x + margin.x, hi.y + margin.y, hi.z + margin.z, pack->boxMax.w};
  const Vec4 centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 0.0f};
  float radius = 0.0f;
  if (radiusOption == 1) {
    // Along one axis, with lo 2 below the centre, a scale of 0 leaves the corner at lo, distance
    // 2, while a scale of 1 pushes it out to distance 4.
    const Vec4 corner = lo.Add(lo.Sub(centre).Mul(scale));
    radius = centre.Dist3(corner);
  }
  pack->sphere = {centre.x, centre.y, centre.z, radius};
  return 1;
}

uint32_t VertexElementOffset(uint32_t mask, uint32_t element) {
  if (!IsSingleBit(element) || (mask & element) == 0) return 0;
  uint32_t offset = 0;
  for (uint32_t bit = 1; bit < element; bit <<= 1) {
    uint32_t size = 0;
    if ((mask & bit) != 0 && VertexElementInfo(bit, nullptr, &size)) offset += size;
  }
  return offset;
}

bool GetPackElement(const VertexPack* pack, int index, uint32_t* format, uint32_t* bit, uint32_t* size,
                    uint32_t* offset) {
  const bool ok = index >= 0 && index < pack->elementCount && index < kPackElements;
  if (format != nullptr) *format = ok ? pack->elementFormat[index] : 0;
  if (bit != nullptr) *bit = ok ? pack->elementBit[index] : 0;
  if (size != nullptr) *size = ok ? pack->elementSize[index] : 0;
  if (offset != nullptr) *offset = ok ? pack->elementOffset[index] : 0;
  return ok;
}

int FindPackElement(const VertexPack* pack, uint32_t bit) {
  for (int e = 0; e < pack->elementCount && e < kPackElements; ++e)
    if (pack->elementBit[e] == bit) return e;
  return -1;
}

namespace {

// The element's bytes in a vertex, or null.
uint8_t* ElementAt(const VertexPack* pack, int vertex, uint32_t bit, int* element) {
  if (!IsSingleBit(bit) || (pack->mask & bit) == 0 || pack->vertices == nullptr || vertex < 0 ||
      vertex >= pack->vertexCount)
    return nullptr;
  const int e = FindPackElement(pack, bit);
  if (e < 0) return nullptr;
  *element = e;
  return pack->vertices + static_cast<size_t>(vertex) * pack->stride + pack->elementOffset[e];
}

}  // namespace

bool ReadVertexElement(const VertexPack* pack, int vertex, uint32_t bit, VertexValue* out) {
  *out = {};
  int e = 0;
  const uint8_t* at = ElementAt(pack, vertex, bit, &e);
  if (at == nullptr) return false;
  // Format codes run from 1 and value codes from 0, so kElemFloat4 becomes 0, kElemNormalBytes 1
  // and kElemBytes 2.
  out->code = static_cast<int32_t>(pack->elementFormat[e]) - 1;
  std::memcpy(out->data, at, pack->elementSize[e] <= 16 ? pack->elementSize[e] : 16);
  return true;
}

bool WriteVertexElement(VertexPack* pack, int vertex, uint32_t bit, const VertexValue* value) {
  int e = 0;
  uint8_t* at = ElementAt(pack, vertex, bit, &e);
  if (at == nullptr || value->code < 0 || value->code > 2) return false;
  const uint32_t format = pack->elementFormat[e];
  float f[4];
  std::memcpy(f, value->data, sizeof(f));
  if (format == kElemFloat4) {
    if (value->code == 0) {
      std::memcpy(at, value->data, 16);
    } else {
      // Bytes become floats by plain value with no scaling: signed -128 gives -128.0, unsigned 200
      // gives 200.0.
      for (int k = 0; k < 4; ++k)
        f[k] = value->code == 1 ? static_cast<float>(static_cast<int8_t>(value->data[k])) : value->data[k];
      std::memcpy(at, f, sizeof(f));
    }
    return true;
  }
  if (format != kElemNormalBytes && format != kElemBytes) return false;
  if (value->code != 0) {
    std::memcpy(at, value->data, 4);
    return true;
  }
  // No scaling here either: 300.0 is stored as 127 in a normal element and as 255 in a plain byte
  // one.
  for (int k = 0; k < 4; ++k)
    at[k] = format == kElemNormalBytes ? static_cast<uint8_t>(ClampSignedByte(f[k])) : ClampByte(f[k]);
  return true;
}

void SetPackPalette(VertexPack* pack, int count, const int32_t* palette) {
  // The count is cut to eight bits but not limited to the eight entries; RemapPackBoneIndices
  // applies that limit. The copy below takes eight entries whatever the count, so the caller's
  // array must hold that many.
  pack->paletteCount = static_cast<uint8_t>(count);
  std::memset(pack->palette, 0, sizeof(pack->palette));
  if (count > 0 && palette != nullptr) std::memcpy(pack->palette, palette, sizeof(pack->palette));
}

void InitVertexPackIndex(VertexPackIndex* list) {
  list->kind = kIndexBorrowed;
  list->indices = nullptr;
}

int ReleaseIndexRecord(VertexPackIndex* list) {
  // A borrowed list points into another owner's block, so only its record is cleared.
  if (list->kind != kIndexBorrowed && list->indices != nullptr) MemFree(list->indices);
  *list = {};
  return 1;
}

void ReleaseIndexRecords(VertexPackIndex* lists, int count) {
  if (lists == nullptr) return;
  for (int i = 0; i < count; ++i) ReleaseIndexRecord(&lists[i]);
}

int AllocIndexList(VertexPackIndex* list, int32_t count, int wide16) {
  // Releasing first means that each failure below leaves an empty list.
  ReleaseIndexRecord(list);
  if (count == 0) return 1;
  const uint32_t width = wide16 ? 2 : 4;
  if (count < 0 || static_cast<uint64_t>(count) * width > kMaxBufferBytes) return 0;
  void* block = MemAlloc(static_cast<uint32_t>(count) * width, "m_index");
  if (block == nullptr) return 0;
  std::memset(block, 0, static_cast<size_t>(count) * width);
  list->kind = wide16 ? kIndexOwn16 : kIndexOwn32;
  list->count = count;
  list->indices = block;
  return 1;
}

int CopyIndexList(VertexPackIndex* dst, const VertexPackIndex* src) {
  dst->count = 0;
  if (src == nullptr || src->count <= 0 || src->indices == nullptr) return 0;
  // A borrowed list counts as 32-bit, so its copy becomes a kIndexOwn32 array and no longer
  // depends on the block the source points into.
  const bool narrow = src->kind == kIndexOwn16;
  if (AllocIndexList(dst, src->count, narrow ? 1 : 0) == 0) return 0;
  std::memcpy(dst->indices, src->indices, static_cast<size_t>(src->count) * (narrow ? 2 : 4));
  return 1;
}
