// Vertex packs as model files store them: the 112-byte pack record with its
// full (112-byte) or compact (40-byte) vertices, the self-describing pack
// block of the newest chunk, and the strip order from which one chunk
// derives its triangle lists. All of them become VertexPacks in the layout
// of a vertex-format mask.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "model/mesh_data/vertex_pack.h"

constexpr uint32_t kPackRecordBytes = 112;
constexpr uint32_t kFullVertexBytes = 112;
constexpr uint32_t kCompactVertexBytes = 40;
constexpr uint32_t kPackBlockHeaderBytes = 364;

// How a stored block looks to its reader: usable, refused by its magic,
// version or counts (the reader goes on without it), or damaged (its sizes
// or offsets leave the block).
enum class BlockCheck { kOk, kRefused, kDamaged };

// A pack record read from a file, with its vertices (file bytes).
struct VertexPackRecord {
  Vec4 sphere;
  uint32_t ownsVertices;  // bit 0: `vertices` is the record's own block
  int16_t material;
  int32_t vertexCount;
  Vec4 boxMin;
  Vec4 boxMax;
  uint8_t carried;
  uint8_t paletteCount;
  int32_t palette[kPackPaletteEntries];  // three times each bone number
  const uint8_t* vertices;
};

// Clears the sphere, ownership, vertex count, carried byte, palette count
// and vertex pointer.
void InitPackRecord(VertexPackRecord* record);
// Frees own vertices; clears the vertex pointer, ownership and palette
// count. Returns 1.
int FreePackRecordVertices(VertexPackRecord* record);
// An own zeroed array (back of the arena) of count full vertices. 0 when it
// cannot be had.
int AllocPackVertices(VertexPackRecord* record, int32_t count);
// The 112 stored bytes into a record (vertices not touched); without a
// palette the count is taken as 0.
void DecodePackRecord(const uint8_t* bytes, bool withPalette, VertexPackRecord* record);

// Fills a pack of the mask from a record and its full or compact vertices:
// normals, colours, weights and blend indices become bytes, palette entries
// are divided by 3, the sphere's radius is dropped. 0, with a reset pack,
// when the vertex count is not above 0 or the format cannot be made.
int ConvertVertexPack(VertexPack* pack, const VertexPackRecord* record, uint32_t mask, int32_t bufferKind, bool full);

// The stored pack block of `bytes` bytes: "VPAC", version 0x00010000, a
// vertex count above 0, then data and element tables inside the block.
// With maskOption the data is taken whole in the layout of the block's
// mask, else element by element into the full layout (mask 0xFFFF).
BlockCheck CheckPackBlock(const uint8_t* block, uint32_t bytes, int maskOption);
// 1 when the block is usable and was taken; else 0 with a reset pack.
int ReadPackBlock(VertexPack* pack, const uint8_t* block, uint32_t bytes, int maskOption, int32_t bufferKind);

// Triangle lists of packs stored in strip order: count entries (count / 3
// triangles) into an own u32 array (tag "VPA5i", back of the arena), built
// from the restart markers of the compact vertices (their fourth weight
// byte). 0 when the walk would leave the pack's vertices or memory is out;
// the list is empty then.
int BuildStripTriangles(VertexPackIndex* list, const uint8_t* compactVertices, int32_t vertexCount, int32_t count);
