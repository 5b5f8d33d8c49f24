// Vertex packs: a run of vertices in a layout built from a 16-bit element
// mask, with its bounds, bone palette and material, and the index lists
// that draw them as triangle lists. The model reader fills them, instancing
// copies them, and the graphics layer copies them into its own layouts.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

// Element bits of a vertex-format mask, laid out in increasing bit order.
enum : uint32_t {
  kElemPosition = 0x1,    // four floats (x, y, z, 1)
  kElemNormal = 0x10,     // four signed normalised bytes
  kElemColour = 0x40,     // four bytes r, g, b, a
  kElemColour2 = 0x80,
  kElemTexCoord = 0x100,  // four floats
  kElemWeights = 0x1000,  // four bytes
  kElemIndices = 0x4000,  // four bytes
  kElemIndices2 = 0x8000,
};

// Element format codes.
enum : uint32_t {
  kElemFloat4 = 1,
  kElemNormalBytes = 2,
  kElemBytes = 3,
};

// The layout file data is converted into: a 52-byte vertex.
constexpr uint32_t kFileVertexMask = 0x51D1;
constexpr int kPackElements = 16;
constexpr int kPackPaletteEntries = 8;

// Where a pack's vertex buffer comes from, and so how it is freed.
enum : int32_t {
  kPackBufferNone = 0,
  kPackBufferFront = 1,  // front of the arena
  kPackBufferHook = 2,   // the graphics layer's allocation hook
  kPackBufferBack = 3,   // back of the arena
};

struct VertexPack {
  Vec4 sphere;  // centre x, y, z and radius
  Vec4 boxMin;
  Vec4 boxMax;
  uint8_t* vertices;  // tag "CVPACKV100"
  int32_t vertexCount;
  uint32_t stride;
  uint32_t mask;
  int32_t elementCount;
  uint32_t elementFormat[kPackElements];
  uint32_t elementOffset[kPackElements];
  uint32_t elementSize[kPackElements];
  uint32_t elementBit[kPackElements];
  int32_t bufferKind;
  int16_t material;  // into the node's materials
  uint8_t carried;   // a byte of the file record kept as it is
  uint8_t paletteCount;
  int32_t palette[kPackPaletteEntries];  // 1-based model bones; below 1 no bone
};

// Kinds of an index list.
enum : int32_t {
  kIndexBorrowed = 0,  // 32-bit indices inside a block owned elsewhere
  kIndexOwn32 = 1,     // own u32 array
  kIndexOwn16 = 2,     // own u16 array
};

struct VertexPackIndex {
  int32_t kind;
  int32_t count;
  void* indices;  // own arrays have the tag "m_index"
};

// The graphics layer's allocator for buffer kind 2; with no allocation hook
// installed such a buffer cannot be had.
struct VertexBufferHooks {
  void* (*alloc)(uint32_t bytes);
  void (*release)(void* block);
};
void SetVertexBufferHooks(const VertexBufferHooks& hooks);

// Clears bounds, buffer pointer, counts, stride, mask, buffer kind, element
// tables, material and palette; frees nothing.
void InitVertexPack(VertexPack* pack);
// Bounds cleared, then InitVertexPack. Returns the pack.
VertexPack* ConstructVertexPack(VertexPack* pack);
// Frees the buffer by its kind, then InitVertexPack.
void ReleasePartBuffer(VertexPack* pack);
inline void DestroyVertexPack(VertexPack* pack) { ReleasePartBuffer(pack); }
// ReleasePartBuffer on each of count packs; nothing for null or count <= 0.
void ReleasePartBuffers(VertexPack* packs, int count);

// Frees the old buffer, resets the pack and lays it out for the mask with a
// zeroed buffer of vertexCount x stride bytes of the given kind. 0, with a
// reset pack, when the mask selects nothing, the count is negative or the
// buffer cannot be had.
int SetPackFormat(VertexPack* pack, int32_t vertexCount, uint32_t mask, int32_t bufferKind);
// Lays the destination out for the mask with the source's vertex count and
// copies bounds, material, carried byte and palette; the vertices whole when
// the masks are equal, else element by element (elements the source lacks
// stay zero). 0, with nothing done, when the source has no vertices.
int CopyVertexPack(VertexPack* dst, const VertexPack* src, uint32_t mask, int32_t bufferKind);
// Turns palette-relative blend indices (0 none, k the k-th palette entry)
// into 0-based model bones; bytes that name no bone take defaultIndex. The
// palette is emptied, so this happens once.
void RemapPackBoneIndices(VertexPack* pack, int32_t defaultIndex);
// Box and sphere from the vertex positions: the box grown by the margin;
// the radius, with radiusOption, the distance from the centre to
// minimum + (minimum - centre) x scale, else 0. 0, writing nothing, when
// the pack has no buffer, elements, vertices or position.
int ComputeVertexPackBounds(VertexPack* pack, const Vec4& margin, const Vec4& scale, int radiusOption);
// Byte offset of one element in a vertex of the mask; 0 for an element
// value that is not a single bit or not in the mask.
uint32_t VertexElementOffset(uint32_t mask, uint32_t element);
// Format code and size of one single-bit element; false for anything else.
bool VertexElementInfo(uint32_t element, uint32_t* format, uint32_t* size);

// True with the outputs (any may be null) for 0 <= index < elementCount,
// else false with every given output 0.
bool GetPackElement(const VertexPack* pack, int index, uint32_t* format, uint32_t* bit, uint32_t* size,
                    uint32_t* offset);
// Index of the element with that bit, or -1.
int FindPackElement(const VertexPack* pack, uint32_t bit);

// One element's value: code 0 four floats, 1 four signed bytes, 2 four
// bytes (in the first four data bytes).
struct VertexValue {
  int32_t code = 0;
  uint8_t data[16] = {};
};
// False, with a cleared value, for a vertex outside the pack or an element
// bit that is not a single bit of the mask.
bool ReadVertexElement(const VertexPack* pack, int vertex, uint32_t bit, VertexValue* out);
// Stores a value, converting floats to bytes (truncated) and bytes to
// floats as the element needs. False for an unknown element or code.
bool WriteVertexElement(VertexPack* pack, int vertex, uint32_t bit, const VertexValue* value);

inline uint32_t GetPackDataSize(const VertexPack* pack) {
  return pack->vertexCount > 0 ? pack->stride * static_cast<uint32_t>(pack->vertexCount) : 0;
}
inline int32_t GetPackVertexCount(const VertexPack* pack) { return pack->vertexCount; }
inline uint32_t GetPackFormat(const VertexPack* pack) { return pack->mask; }
inline uint8_t GetPackPaletteCount(const VertexPack* pack) { return pack->paletteCount; }
inline const int32_t* GetPackPalette(const VertexPack* pack) { return pack->palette; }
// Stores the count; the palette is cleared and, for a count above 0, the
// eight entries copied.
void SetPackPalette(VertexPack* pack, int count, const int32_t* palette);

// Kind 0 and no indices; the count is kept.
void InitVertexPackIndex(VertexPackIndex* list);
// Frees own indices, then clears the record. Returns 1.
int ReleaseIndexRecord(VertexPackIndex* list);
void ReleaseIndexRecords(VertexPackIndex* lists, int count);
// An own array of count entries, u16 (kind 2) or u32 (kind 1), zeroed,
// replacing own indices the list had. 0 when it cannot be had: the list is
// then empty.
int AllocIndexList(VertexPackIndex* list, int32_t count, int wide16);
// The source's indices into an own array of the same width. 0, with the
// destination's count 0, when the source is missing or empty or memory is
// out.
int CopyIndexList(VertexPackIndex* dst, const VertexPackIndex* src);
// Index i of a list of any kind.
inline uint32_t IndexAt(const VertexPackIndex* list, int i) {
  return list->kind == kIndexOwn16 ? static_cast<const uint16_t*>(list->indices)[i]
                                   : static_cast<const uint32_t*>(list->indices)[i];
}
