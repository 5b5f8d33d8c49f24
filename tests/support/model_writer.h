// Builders for the model system's stored data, written from its formats.
//
// WriteMotionController: the MotionController plug-in block (3348 bytes,
// little-endian): u32 size at 0; flags byte at 8; i32 queue length at 12;
// 127 i32 clip indices at 16; i32 base frame at 524; i32 clip count at 528;
// 64 names of 32 bytes at 532; 64 i32 first frames at 2580; 64 i32 end
// frames at 2836; 64 u32 clip flags at 3092 (0x1 backwards, 0x2 hold the
// last frame).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct MotionClipSpec {
  std::string name;
  int32_t start = 0;
  int32_t end = 0;
  uint32_t flags = 0;
};

struct MotionControllerSpec {
  uint8_t flags = 0x1;  // the queue maps the time
  std::vector<MotionClipSpec> clips;
  std::vector<int32_t> queue;
  int32_t baseFrame = 0;
  // Raw overrides, for damaged blocks: the stored counts and size word.
  std::optional<int32_t> queueLength;
  std::optional<int32_t> clipCount;
  std::optional<uint32_t> sizeWord;
};

constexpr size_t kMotionControllerBlockBytes = 3348;
constexpr size_t kControllerQueueLengthAt = 12;
constexpr size_t kControllerQueueAt = 16;
constexpr size_t kControllerBaseFrameAt = 524;

std::vector<uint8_t> WriteMotionController(const MotionControllerSpec& spec);

// ---- Model files (".it3") ----
//
// A model file is a run of chunks: a 4-character tag, a u32 body size and
// the body, every number little-endian. It3Writer strings chunks together;
// the body builders below write each chunk's layout from a spec. Packed
// blocks are LzPackBlock streams (u32 length, then the stream); split data
// is consecutive packed blocks of 262,144 unpacked bytes each, the last one
// shorter (one block when shorter, also for 0 bytes).
//
//   It3Writer w;
//   w.Chunk("INFO", InfoBody({.name = "root"}));
//   w.Chunk("MAT3", MaterialBody("MAT3", {{.name = "skin", .textures = {"body"}}}));
//   w.Chunk("VPA5", VertexPackBody("VPA5", {pack}));
//   std::vector<uint8_t> file = w.Bytes();

using ByteVector = std::vector<uint8_t>;

// Little-endian fields one after the other.
class ByteWriter {
public:
  ByteWriter& U8(uint32_t v);
  ByteWriter& U16(uint32_t v);
  ByteWriter& U32(uint32_t v);
  ByteWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  ByteWriter& F32(float v);
  ByteWriter& Floats(std::initializer_list<float> v);
  ByteWriter& Floats(const float* v, size_t n);
  // A fixed-width text field: the text cut to the width, zero-padded.
  ByteWriter& Text(std::string_view text, size_t width);
  ByteWriter& Raw(const ByteVector& bytes);
  ByteWriter& Zeros(size_t n);
  ByteWriter& Packed(const ByteVector& data);
  ByteWriter& Split(const ByteVector& data);
  const ByteVector& Bytes() const { return out_; }
  size_t Size() const { return out_.size(); }

private:
  ByteVector out_;
};

// Split data as stored.
ByteVector SplitBlocks(const ByteVector& data);

class It3Writer {
public:
  // The size word is the body's length unless given.
  It3Writer& Chunk(std::string_view tag, const ByteVector& body, std::optional<uint32_t> size = std::nullopt);
  It3Writer& Chunk(std::string_view tag, const ByteWriter& body) { return Chunk(tag, body.Bytes()); }
  const ByteVector& Bytes() const { return out_; }
  // Where each chunk's header starts, in order.
  const std::vector<size_t>& ChunkStarts() const { return starts_; }

private:
  ByteVector out_;
  std::vector<size_t> starts_;
};

struct InfoSpec {
  std::string name = "root";
  std::array<float, 16> local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint32_t attr = 0;
  float hdrparam = 0.0f;
  uint32_t pass = 0;
};
ByteVector InfoBody(const InfoSpec& spec);
// CHID: 64 ignored bytes, the count word (as given or the names' count),
// 64-byte records of a 40-byte name.
ByteVector ChildBody(const std::vector<std::string>& names, std::optional<uint32_t> count = std::nullopt);
// LIGT, LIG2 or LIG3.
ByteVector LightBody(std::string_view tag, std::array<float, 4> colour, uint8_t kind, float power = 1.0f,
                     std::array<float, 4> params = {});

// A full vertex (112 bytes) and a compact one (40 bytes) as stored.
struct FullVertex {
  std::array<float, 3> pos = {};
  std::array<float, 4> normal = {};
  std::array<float, 4> colour = {};
  std::array<float, 4> uv = {};
  std::array<float, 3> colour2 = {};
  std::array<float, 4> indices = {};  // three times (index / 255)
  std::array<float, 4> weights = {};
};
struct CompactVertex {
  std::array<float, 3> pos = {};
  std::array<float, 2> uv = {};
  std::array<int8_t, 3> colour = {};
  uint8_t alpha = 255;
  std::array<int8_t, 3> colour2 = {};
  std::array<uint8_t, 4> indices = {};
  std::array<int8_t, 4> weights = {};  // units of 1/128; the fourth is the strip marker
  std::array<int8_t, 3> normal = {};
};
ByteVector FullVertexBytes(const FullVertex& v);
ByteVector CompactVertexBytes(const CompactVertex& v);

// One pack of a vertex-pack chunk: full vertices for VPAC, VPA2 and VPA4,
// compact ones for VPA5 to VPA8, a stored pack block for VPA9. The record's
// counts come from the lists unless overridden.
struct PackSpec {
  std::array<float, 4> sphere = {};
  int16_t material = 0;
  std::array<float, 4> boxMin = {};
  std::array<float, 4> boxMax = {};
  uint8_t carried = 0;
  uint8_t paletteCount = 0;
  std::array<int32_t, 8> palette = {};  // stored values: three times each bone
  std::vector<FullVertex> full = {};
  std::vector<CompactVertex> compact = {};
  ByteVector block = {};  // VPA9
  std::vector<uint32_t> indices = {};
  std::optional<int32_t> vertexCount = {};
  std::optional<int32_t> indexCount = {};
};
// The 112-byte record.
ByteVector PackRecordBytes(const PackSpec& pack);
// The body of VPAC, VPA2, VPA4 to VPA9. For VPA6 the index counts are the
// indices' counts, no indices are stored.
ByteVector VertexPackBody(std::string_view tag, const std::vector<PackSpec>& packs);

// A stored pack block ("VPAC", version 0x00010000): element tables from the
// mask in its own layout, the data as given.
struct PackBlockSpec {
  std::array<float, 12> bounds = {};  // sphere, box minimum, box maximum
  int32_t vertexCount = 0;
  uint32_t mask = 0x41;
  ByteVector data = {};
  int16_t material = 0;
  uint8_t carried = 0;
  uint8_t paletteCount = 0;
  std::array<int32_t, 8> palette = {};
  std::string magic = "VPAC";
  uint32_t version = 0x00010000;
  std::optional<int32_t> dataBytes = {};
  std::optional<int32_t> elementCount = {};
  std::optional<std::pair<int, uint32_t>> elementOffset = {};  // element index, offset
};
ByteVector PackBlockBytes(const PackBlockSpec& spec);

// The 384-byte material record.
struct MaterialRecordSpec {
  std::string name = {};
  std::array<std::string, 4> textures = {};
  uint8_t flags0 = 0;  // byte 380
  uint8_t flags1 = 0;  // byte 381
  uint8_t flags2 = 0;  // byte 382, not read
  uint8_t flags3 = 0;  // byte 383
  uint32_t drawValue5 = 0;
};
ByteVector MaterialRecordBytes(const MaterialRecordSpec& spec);
// A material block of `size` bytes (at least 276).
struct MaterialBlockSpec {
  uint32_t blend = 0;
  std::array<uint32_t, 5> drawValues = {};
  std::array<float, 16> colours = {};
  int32_t stageCount = 0;
  std::array<std::array<uint32_t, 3>, 4> stages = {};
  std::string name = {};
  int32_t nameLength = 64;
  std::array<std::string, 4> textures = {};
  int32_t textureStride = 32;
  std::string partMagic = "MATM";
  std::string nameMagic = "MATE";
  uint32_t partBound = 192;
  uint32_t nameBound = 256;
};
ByteVector MaterialBlockBytes(const MaterialBlockSpec& spec, uint32_t size);
// MATE, MAT2, MAT3, MAT4 from records.
ByteVector MaterialBody(std::string_view tag, const std::vector<MaterialRecordSpec>& records);
// MAT5 from blocks of `size` bytes each.
ByteVector Mat5Body(const std::vector<MaterialBlockSpec>& blocks, uint32_t size);

// Keys: frame, value, kind byte (mode and track bits) and, for KAN6, the
// parameter word.
struct KeySpec {
  int32_t frame = 0;
  std::array<float, 4> value = {};
  uint8_t kind = 0;
  uint16_t param = 0;
};
// A "KA3_" track block.
struct TrackBlockSpec {
  uint32_t version = 0x00010000;
  uint32_t flags = 0;
  int32_t kind = 0;
  struct BlockKey {
    int32_t frame = 0;
    std::array<float, 4> value = {};
    std::array<float, 4> inTangent = {};
    std::array<float, 4> outTangent = {};
    std::array<float, 3> tcb = {};
    uint32_t mode = 0;
  };
  std::vector<BlockKey> keys = {};
  std::optional<int32_t> keyCount = {};
};
ByteVector TrackBlockBytes(const TrackBlockSpec& spec);
// KAN4 to KAN7 from five tracks and five option bytes. KAN7 writes each
// track with keys as a track block (the spec's own block when given).
struct KeyAnimSpec {
  std::array<std::vector<KeySpec>, 5> tracks = {};
  std::array<uint8_t, 5> options = {};
  std::array<std::optional<TrackBlockSpec>, 5> blocks = {};  // KAN7
};
ByteVector KeyAnimBody(std::string_view tag, const KeyAnimSpec& spec);

// BONE, BON2, BON3.
struct BoneSpec {
  std::string owner = {};
  std::vector<std::string> bones = {};
  std::vector<std::string> skeleton = {};  // up to 68 (BONE, BON2) or capacity + 4 (BON3) names
  uint32_t capacity = 0;              // BON3
  std::optional<uint32_t> boneCount = {};
};
ByteVector BoneBody(std::string_view tag, const BoneSpec& spec);

// MANI, MAN2.
ByteVector BakedBody(std::string_view tag, const std::vector<std::array<float, 16>>& matrices);

// PLUG, PLU2, PLG2, PLU3: the blocks by slot; a block's first word is its
// size unless the data says otherwise.
struct PlugSpec {
  int slot = 0;
  uint32_t tag = 0;
  ByteVector data = {};
};
ByteVector PlugBody(std::string_view tag, const std::vector<PlugSpec>& plugs);
// A plug-in block of `size` bytes whose first word is its size.
ByteVector PlugData(uint32_t size, uint8_t fill = 0);

// ATRE: item, node and index counts, then the three arrays packed.
struct TreeItemSpec {
  std::array<float, 4> plane = {};
  std::array<std::array<float, 3>, 3> vertex = {};
  std::array<float, 3> boxMin = {};
  std::array<float, 3> boxMax = {};
};
struct TreeNodeSpec {
  std::array<float, 3> boxMin = {};
  std::array<float, 3> boxMax = {};
  uint16_t child0 = 0;
  uint16_t child1 = 0;
  int16_t itemCount = 0;
  uint16_t firstItem = 0;
};
ByteVector ColTreeBody(const std::vector<TreeItemSpec>& items, const std::vector<TreeNodeSpec>& nodes,
                       const std::vector<uint16_t>& index);

// TEXI: the 36-byte name, then the embedded texture file.
ByteVector TextureBody(std::string_view name, const ByteVector& data = {});

// ---- Motion files ----
//
// A motion file is a run of the same chunks: an INFO names a node of the
// model (an '@' name by prefix, "root" none) and the KANx, MANI/MAN2 and
// PLUG-family chunks after it replace that node's motion.

// The motion INFO (140 bytes): the name, the matrix the node takes when its
// baked matrices go, the motion flags (0x100000: key-animated) and two
// unused words.
struct MotionInfoSpec {
  std::string name = {};
  std::array<float, 16> local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint32_t flags = 0;
};
ByteVector MotionInfoBody(const MotionInfoSpec& spec);

// ---- Visibility cells (CDLO) ----
//
// 6,144 bytes: 64 cells of {u8 count, u8 linked[63]}, then 64 boxes of
// {min x, y, z, w; max x, y, z, w}. A cell counts only with a count above
// 0, so a live cell lists at least one cell (often itself). Cells not given
// are empty.
struct CdlCellSpec {
  int index = 0;
  std::vector<uint8_t> linked = {};
  std::array<float, 3> boxMin = {};
  std::array<float, 3> boxMax = {};
  std::optional<uint8_t> count = {};  // the stored count byte, when not linked.size()
};
ByteVector CdlBody(const std::vector<CdlCellSpec>& cells);

// ---- Collision content from a triangle soup ----

using SoupTriangle = std::array<std::array<float, 3>, 3>;
// One pack of three compact vertices per triangle, indices in order.
PackSpec TrianglePack(const std::vector<SoupTriangle>& triangles);
// The triangles as a drawable surface: each vertex in the colour (full
// alpha), with its face's normal (faces wound clockwise seen from their
// front) and texels laid flat along the face's main axis, one texture
// repeat per `tile` units; the pack's sphere and box hold them.
PackSpec SurfacePack(const std::vector<SoupTriangle>& triangles, std::array<uint8_t, 3> colour, float tile);
// The same triangles as an ATRE body: items with the face planes the
// engine computes, a tree by median split on the longest axis of the
// centroids (leaves of at most leafItems items).
ByteVector TriangleTreeBody(const std::vector<SoupTriangle>& triangles, size_t leafItems = 4);
// BBOX around the triangles.
ByteVector TriangleBoundsBody(const std::vector<SoupTriangle>& triangles);

// ---- Sample data ----

// The title screen's model ("system/title.it3"): drawable nodes with
// materials, a key-animated node, and a skinned node with its skeleton,
// each an upright quad facing the title camera inside its view: the logo
// ("t_logo", 4:1) left of the menus, the emblem turning in the screen's
// plane below it and the figure at the lower left.
ByteVector SampleTitleModel();
