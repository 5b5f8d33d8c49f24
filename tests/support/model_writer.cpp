/*
 * Builds the bytes of model and motion files in memory from specs. ByteWriter appends
 * little-endian values, the body functions use it to lay out the contents of one chunk, often
 * choosing the layout by the chunk's tag, and It3Writer puts tag and size before each body and
 * joins the chunks. Parts that a tag keeps packed go through LzPackBlock, either as one block or
 * split into pieces. Triangle soups become packs, trees and bounds, and SampleTitleModel assembles
 * a whole model from these parts. Several specs have optional counts and sizes that replace the
 * derived ones, so a header can be made to disagree with its data.
 */
#include "tests/support/model_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/vector.h"
#include "tests/support/lz_writer.h"

namespace {

// Overwrites four bytes in place, low byte first: 0x01020304 becomes 04 03 02 01. The buffer must
// already reach at + 4, since nothing is resized here.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Fills a zeroed block of fixed size at fixed offsets, so fields that aren't written stay zero.
// The size word, queue length and clip count come from the data unless the spec sets them.
std::vector<uint8_t> WriteMotionController(const MotionControllerSpec& spec) {
  std::vector<uint8_t> out(kMotionControllerBlockBytes, 0);
  Put32(out, 0, spec.sizeWord.value_or(static_cast<uint32_t>(out.size())));
  out[8] = spec.flags;
  Put32(out, kControllerQueueLengthAt, static_cast<uint32_t>(spec.queueLength.value_or(static_cast<int32_t>(spec.queue.size()))));
  // At most 127 entries are written, although the length word above still holds the full count of
  // a longer queue.
  for (size_t i = 0; i < spec.queue.size() && i < 127; ++i) Put32(out, kControllerQueueAt + 4 * i, static_cast<uint32_t>(spec.queue[i]));
  Put32(out, kControllerBaseFrameAt, static_cast<uint32_t>(spec.baseFrame));
  Put32(out, 528, static_cast<uint32_t>(spec.clipCount.value_or(static_cast<int32_t>(spec.clips.size()))));
  // The limit of 64 keeps the tables apart: 64 names of 32 bytes from 532 end at 2580, and the
  // starts, ends and flags follow as 64 words each at 2580, 2836 and 3092.
  for (size_t c = 0; c < spec.clips.size() && c < 64; ++c) {
    const MotionClipSpec& clip = spec.clips[c];
    // A name of 32 bytes or more fills its field and has no terminator; a shorter one is ended by
    // the zeros already there.
    std::memcpy(&out[532 + 32 * c], clip.name.data(), clip.name.size() < 32 ? clip.name.size() : 32);
    Put32(out, 2580 + 4 * c, static_cast<uint32_t>(clip.start));
    Put32(out, 2836 + 4 * c, static_cast<uint32_t>(clip.end));
    Put32(out, 3092 + 4 * c, clip.flags);
  }
  return out;
}

// ---- Model files ----

namespace {

// The most unpacked bytes that SplitBlocks puts into one packed piece.
constexpr size_t kSplitPiece = 262144;

ByteVector Concat(const std::vector<ByteVector>& parts) {
  ByteVector out;
  for (const ByteVector& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A count set in the spec wins even when it disagrees with the data. Otherwise the full vertices
// are counted, and the compact ones only when there are no full ones.
int32_t VertexCountOf(const PackSpec& p) {
  if (p.vertexCount) return *p.vertexCount;
  return static_cast<int32_t>(!p.full.empty() ? p.full.size() : p.compact.size());
}

int32_t IndexCountOf(const PackSpec& p) { return p.indexCount.value_or(static_cast<int32_t>(p.indices.size())); }

ByteVector Indices32(const PackSpec& p) {
  ByteWriter w;
  for (uint32_t i : p.indices) w.U32(i);
  return w.Bytes();
}

// U16 keeps the low 16 bits, so an index of 65537 is written as 1.
ByteVector Indices16(const PackSpec& p) {
  ByteWriter w;
  for (uint32_t i : p.indices) w.U16(i);
  return w.Bytes();
}

ByteVector Vertices(const PackSpec& p, bool full) {
  ByteVector out;
  if (full)
    for (const FullVertex& v : p.full) {
      const ByteVector b = FullVertexBytes(v);
      out.insert(out.end(), b.begin(), b.end());
    }
  else
    for (const CompactVertex& v : p.compact) {
      const ByteVector b = CompactVertexBytes(v);
      out.insert(out.end(), b.begin(), b.end());
    }
  return out;
}

// Expects a single mask bit. Bits 0x1 to 0x8 and 0x100 to 0x800 are 16-byte elements; the others,
// such as 0x10 or 0x1000, take 4 bytes.
uint32_t ElementSize(uint32_t bit) { return bit <= 0x8 || (bit >= 0x100 && bit <= 0x800) ? 16 : 4; }
// Repeats the test in ElementSize, so format 1 goes with the 16-byte elements and the two must
// change together. Of the 4-byte ones, 0x10 and 0x20 get format 2 and the rest 3.
uint32_t ElementFormat(uint32_t bit) {
  if (bit <= 0x8 || (bit >= 0x100 && bit <= 0x800)) return 1;
  return bit <= 0x20 ? 2 : 3;
}

}  // namespace

ByteWriter& ByteWriter::U8(uint32_t v) {
  out_.push_back(static_cast<uint8_t>(v));
  return *this;
}
ByteWriter& ByteWriter::U16(uint32_t v) { return U8(v).U8(v >> 8); }
// Each width is built from the smaller one, low part first, so 0x12345678 comes out as 78 56 34 12
// whatever the host's byte order.
ByteWriter& ByteWriter::U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
// Takes the float's bits through an integer to give it the byte order of U32: 1.0f is written as
// 00 00 80 3F.
ByteWriter& ByteWriter::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return U32(bits);
}
ByteWriter& ByteWriter::Floats(std::initializer_list<float> v) {
  for (float f : v) F32(f);
  return *this;
}
ByteWriter& ByteWriter::Floats(const float* v, size_t n) {
  for (size_t i = 0; i < n; ++i) F32(v[i]);
  return *this;
}
// Appends exactly width bytes. Shorter text is padded with zeros, and longer text is cut without a
// terminator.
ByteWriter& ByteWriter::Text(std::string_view text, size_t width) {
  for (size_t i = 0; i < width; ++i) U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  return *this;
}
ByteWriter& ByteWriter::Raw(const ByteVector& bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  return *this;
}
ByteWriter& ByteWriter::Zeros(size_t n) {
  out_.insert(out_.end(), n, 0);
  return *this;
}
ByteWriter& ByteWriter::Packed(const ByteVector& data) { return Raw(LzPackBlock(data)); }
ByteWriter& ByteWriter::Split(const ByteVector& data) { return Raw(SplitBlocks(data)); }

// Packs the data as a row of separate blocks, one per piece: 600000 bytes are cut into 262144,
// 262144 and 75712.
ByteVector SplitBlocks(const ByteVector& data) {
  ByteWriter w;
  size_t at = 0;
  // The body runs once even for empty data, so the result holds one packed block of nothing
  // instead of no block at all.
  do {
    const size_t piece = std::min(kSplitPiece, data.size() - at);
    w.Packed(ByteVector(data.begin() + static_cast<ptrdiff_t>(at), data.begin() + static_cast<ptrdiff_t>(at + piece)));
    at += piece;
  } while (at < data.size());
  return w.Bytes();
}

// The optional size replaces only the size word; the body is still written whole, which lets a
// chunk claim more or less than it holds.
It3Writer& It3Writer::Chunk(std::string_view tag, const ByteVector& body, std::optional<uint32_t> size) {
  // Must come before the append, as it records the offset where this chunk's tag will start.
  starts_.push_back(out_.size());
  ByteWriter w;
  w.Text(tag, 4).U32(size.value_or(static_cast<uint32_t>(body.size()))).Raw(body);
  out_.insert(out_.end(), w.Bytes().begin(), w.Bytes().end());
  return *this;
}

// The body is 140 bytes: 64 of name, 64 of floats and three words.
ByteVector InfoBody(const InfoSpec& spec) {
  ByteWriter w;
  w.Text(spec.name, 64).Floats(spec.local.data(), 16).U32(spec.attr).F32(spec.hdrparam).U32(spec.pass);
  return w.Bytes();
}

// Each name takes a 64-byte record and may fill its first 40 bytes. An explicit count changes the
// count word, not the number of records.
ByteVector ChildBody(const std::vector<std::string>& names, std::optional<uint32_t> count) {
  ByteWriter w;
  w.Zeros(64).U32(count.value_or(static_cast<uint32_t>(names.size())));
  for (const std::string& n : names) w.Text(n, 40).Zeros(24);
  return w.Bytes();
}

// The layouts grow with the tag: LIGT ends after 17 bytes, other tags add the power for 21, and
// LIG3 adds four parameters for 37.
ByteVector LightBody(std::string_view tag, std::array<float, 4> colour, uint8_t kind, float power,
                     std::array<float, 4> params) {
  ByteWriter w;
  w.Floats(colour.data(), 4).U8(kind);
  if (tag != "LIGT") w.F32(power);
  if (tag == "LIG3") w.Floats(params.data(), 4);
  return w.Bytes();
}

// Everything is written as floats, the bone indices too. The three-float fields pos and colour2
// get a zero as their fourth, which makes 28 floats or 112 bytes per vertex.
ByteVector FullVertexBytes(const FullVertex& v) {
  ByteWriter w;
  w.Floats(v.pos.data(), 3).F32(0).Floats(v.normal.data(), 4).Floats(v.colour.data(), 4).Floats(v.uv.data(), 4);
  w.Floats(v.colour2.data(), 3).F32(0).Floats(v.indices.data(), 4).Floats(v.weights.data(), 4);
  return w.Bytes();
}

// Signed bytes keep their bit pattern, so -127 is written as 0x81. The zero bytes after colour2
// and normal pad those fields.
ByteVector CompactVertexBytes(const CompactVertex& v) {
  ByteWriter w;
  w.Floats(v.pos.data(), 3).Floats(v.uv.data(), 2);
  for (int8_t c : v.colour) w.U8(static_cast<uint8_t>(c));
  w.U8(v.alpha);
  for (int8_t c : v.colour2) w.U8(static_cast<uint8_t>(c));
  w.U8(0);
  for (uint8_t i : v.indices) w.U8(i);
  for (int8_t k : v.weights) w.U8(static_cast<uint8_t>(k));
  for (int8_t n : v.normal) w.U8(static_cast<uint8_t>(n));
  w.U8(0);
  return w.Bytes();
}

// The vertex count comes from VertexCountOf and so may differ from the vertices that follow. The
// palette is written in full whatever paletteCount says.
ByteVector PackRecordBytes(const PackSpec& p) {
  ByteWriter w;
  w.Floats(p.sphere.data(), 4).U32(0).U16(static_cast<uint16_t>(p.material)).Zeros(6).I32(VertexCountOf(p));
  w.Floats(p.boxMin.data(), 4).Floats(p.boxMax.data(), 4).U8(p.carried).Zeros(3).U8(p.paletteCount).Zeros(11);
  for (int32_t e : p.palette) w.I32(e);
  return w.Bytes();
}

// Starts with the number of packs, then lays them out by tag: VPAC and VPA2 finish one pack before
// the next, VPA9 writes the blocks of all packs before their index lists, and the other tags join
// the vertices of all packs into one run.
ByteVector VertexPackBody(std::string_view tag, const std::vector<PackSpec>& packs) {
  ByteWriter w;
  w.U32(static_cast<uint32_t>(packs.size()));
  if (tag == "VPAC" || tag == "VPA2") {
    const bool packed = tag == "VPA2";
    for (const PackSpec& p : packs) {
      w.U32(0).Raw(PackRecordBytes(p));
      const ByteVector v = Vertices(p, true);
      // VPAC and VPA2 differ only in packing. A pack without vertices adds no bytes here, not even
      // an empty packed block.
      if (!v.empty()) packed ? w.Packed(v) : w.Raw(v);
      w.I32(IndexCountOf(p)).U32(0);
      if (!p.indices.empty()) packed ? w.Packed(Indices32(p)) : w.Raw(Indices32(p));
    }
    return w.Bytes();
  }
  if (tag == "VPA9") {
    for (const PackSpec& p : packs) {
      // The word gives the block's size before packing. A size of 0 has no data after it, so the
      // next pack's size follows at once.
      w.U32(static_cast<uint32_t>(p.block.size()));
      if (!p.block.empty()) w.Split(p.block);
    }
    // Unlike the blocks above, a pack without indices still gets a packed piece, because Split
    // writes at least one.
    for (const PackSpec& p : packs) w.I32(IndexCountOf(p)).Split(Indices16(p));
    return w.Bytes();
  }
  // VPA4 has full vertices with 32-bit indices; the other tags that get here have compact vertices
  // with 16-bit indices.
  const bool full = tag == "VPA4";
  std::vector<ByteVector> vertices, indices;
  size_t index_total = 0;
  for (const PackSpec& p : packs) {
    vertices.push_back(Vertices(p, full));
    indices.push_back(full ? Indices32(p) : Indices16(p));
    // Counts the indices really held, so an indexCount set in a spec doesn't change the total.
    index_total += p.indices.size();
  }
  const ByteVector all_vertices = Concat(vertices);
  const ByteVector all_indices = Concat(indices);
  if (tag == "VPA8") {
    ByteWriter records, counts;
    for (const PackSpec& p : packs) {
      records.Raw(PackRecordBytes(p)).U32(0);
      counts.U32(0).I32(IndexCountOf(p)).U32(0);
    }
    // Both sizes are in bytes before packing. The records, vertices, counts and indices then
    // follow as four separately packed parts in this order.
    w.U32(static_cast<uint32_t>(all_vertices.size())).U32(static_cast<uint32_t>(all_indices.size()));
    w.Packed(records.Bytes()).Split(all_vertices).Packed(counts.Bytes()).Split(all_indices);
    return w.Bytes();
  }
  w.U32(static_cast<uint32_t>(all_vertices.size()));
  for (const PackSpec& p : packs) w.U32(0).Raw(PackRecordBytes(p));
  // The word before the vertices is a size in bytes, while this one is a number of indices.
  w.Split(all_vertices).U32(static_cast<uint32_t>(index_total));
  for (const PackSpec& p : packs) w.I32(IndexCountOf(p));
  // VPA6 ends after the index counts and has no index data.
  if (tag != "VPA6") w.Split(all_indices);
  return w.Bytes();
}

ByteVector PackBlockBytes(const PackBlockSpec& s) {
  ByteWriter w;
  w.Text(s.magic, 4).U32(s.version).Floats(s.bounds.data(), 12).I32(s.vertexCount);
  w.I32(s.dataBytes.value_or(static_cast<int32_t>(s.data.size()))).U32(s.mask);
  // Four parallel tables, written in full below; slots past the last element stay zero. Sixteen
  // entries are enough, as the loop visits 16 mask bits.
  uint32_t formats[16] = {}, offsets[16] = {}, sizes[16] = {}, bits[16] = {};
  int n = 0;
  uint32_t offset = 0;
  // Elements are laid out from the lowest bit up without gaps. Mask 0x51 gives bits 0x1, 0x10 and
  // 0x40 at offsets 0, 16 and 20.
  for (uint32_t bit = 1; bit <= 0x8000; bit <<= 1) {
    if ((s.mask & bit) == 0) continue;
    formats[n] = ElementFormat(bit);
    offsets[n] = offset;
    sizes[n] = ElementSize(bit);
    bits[n] = bit;
    offset += sizes[n];
    ++n;
  }
  // Applied after the loop, so just this one offset departs from the derived layout and later
  // elements don't move. The slot must be below 16.
  if (s.elementOffset) offsets[s.elementOffset->first] = s.elementOffset->second;
  w.I32(s.elementCount.value_or(n));
  for (uint32_t v : formats) w.U32(v);
  for (uint32_t v : offsets) w.U32(v);
  for (uint32_t v : sizes) w.U32(v);
  for (uint32_t v : bits) w.U32(v);
  w.U16(static_cast<uint16_t>(s.material)).U8(s.carried).U8(s.paletteCount);
  for (int32_t e : s.palette) w.I32(e);
  w.Raw(s.data);
  return w.Bytes();
}

ByteVector MaterialRecordBytes(const MaterialRecordSpec& s) {
  ByteWriter w;
  w.Text(s.name, 64);
  for (const std::string& t : s.textures) w.Text(t, 64);
  w.Zeros(52).U32(s.drawValue5).Zeros(4).U8(s.flags0).U8(s.flags1).U8(s.flags2).U8(s.flags3);
  return w.Bytes();
}

ByteVector MaterialBlockBytes(const MaterialBlockSpec& s, uint32_t size) {
  ByteWriter w;
  w.Text(s.partMagic, 4).U32(0x00010000).U32(s.partBound).Zeros(4).U32(s.blend);
  for (uint32_t v : s.drawValues) w.U32(v);
  w.Floats(s.colours.data(), 16).Zeros(4).I32(s.stageCount);
  for (const auto& stage : s.stages) w.U32(stage[0]).U32(stage[1]).U32(stage[2]);
  w.Zeros(32).Text(s.nameMagic, 4).U32(0x00010000).U32(s.nameBound).I32(s.nameLength).Text(s.name, 64);
  w.I32(s.textureStride);
  ByteVector out = w.Bytes();
  // Room is made for the fixed fields even if size is smaller, so nothing is cut until the last
  // resize.
  out.resize(std::max<size_t>(size, out.size()), 0);
  // A stride of zero or less is still written in its field above, but then no texture names are
  // placed.
  const size_t stride = s.textureStride > 0 ? static_cast<size_t>(s.textureStride) : 0;
  for (size_t k = 0; k < 4 && stride > 0; ++k) {
    // The names start at byte 276, one per stride: with a stride of 64, the third goes to 276 +
    // 128 = 404. Characters past the end of the block are dropped.
    const size_t at = 276 + stride * k;
    for (size_t i = 0; i < s.textures[k].size() && at + i < out.size(); ++i)
      out[at + i] = static_cast<uint8_t>(s.textures[k][i]);
  }
  // Gives the block exactly the size asked for, cutting off fixed fields if size is too small for
  // them.
  out.resize(size);
  return out;
}

ByteVector MaterialBody(std::string_view tag, const std::vector<MaterialRecordSpec>& records) {
  ByteVector all;
  for (const MaterialRecordSpec& r : records) {
    const ByteVector b = MaterialRecordBytes(r);
    all.insert(all.end(), b.begin(), b.end());
  }
  ByteWriter w;
  w.U32(static_cast<uint32_t>(records.size()));
  // Only the records are packed; the count before them stays readable as it is.
  if (tag == "MAT2" || tag == "MAT4")
    w.Packed(all);
  else
    w.Raw(all);
  return w.Bytes();
}

// All blocks have the same size and are packed together as one run, with the count and the size of
// a single block in front.
ByteVector Mat5Body(const std::vector<MaterialBlockSpec>& blocks, uint32_t size) {
  ByteVector all;
  for (const MaterialBlockSpec& b : blocks) {
    const ByteVector bytes = MaterialBlockBytes(b, size);
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  ByteWriter w;
  w.U32(static_cast<uint32_t>(blocks.size())).U32(size).Packed(all);
  return w.Bytes();
}

// A 64-byte header is followed by 72 bytes per key, so two keys make 208 bytes. keyCount can make
// the header disagree with the keys.
ByteVector TrackBlockBytes(const TrackBlockSpec& s) {
  ByteWriter w;
  w.Text("KA3_", 4).U32(s.version).U32(0).I32(s.keyCount.value_or(static_cast<int32_t>(s.keys.size())));
  w.U32(s.flags).I32(s.kind).Zeros(40);
  for (const TrackBlockSpec::BlockKey& k : s.keys) {
    w.Floats(k.value.data(), 4).Floats(k.inTangent.data(), 4).Floats(k.outTangent.data(), 4);
    w.Floats(k.tcb.data(), 3).F32(0).I32(k.frame).U32(k.mode);
  }
  return w.Bytes();
}

// KAN4 writes each track's count right before its keys. The other tags write all five counts and
// the options first, then the tracks that aren't empty.
ByteVector KeyAnimBody(std::string_view tag, const KeyAnimSpec& s) {
  ByteWriter w;
  if (tag == "KAN4") {
    // The number of option words after each track. Options 0 and 1 follow track 2, options 2 and 3
    // follow track 3, and option 4 ends the body.
    const int options_after[5] = {0, 0, 2, 2, 1};
    int next = 0;
    for (int t = 0; t < 5; ++t) {
      w.U32(static_cast<uint32_t>(s.tracks[t].size()));
      for (const KeySpec& k : s.tracks[t]) w.I32(k.frame).Floats(k.value.data(), 4).U8(k.kind);
      for (int o = 0; o < options_after[t]; ++o) w.U32(s.options[next++]);
    }
    return w.Bytes();
  }
  std::array<int32_t, 5> counts = {};
  for (int t = 0; t < 5; ++t) {
    counts[t] = static_cast<int32_t>(s.tracks[t].size());
    // A ready-made block takes the place of the track's keys, so its count must too; otherwise a
    // track given only as a block would count as empty and be skipped below.
    if (tag == "KAN7" && s.blocks[t])
      counts[t] = s.blocks[t]->keyCount.value_or(static_cast<int32_t>(s.blocks[t]->keys.size()));
  }
  for (int32_t k : counts) w.I32(k);
  for (uint8_t o : s.options) w.U32(o);
  for (int t = 0; t < 5; ++t) {
    if (counts[t] <= 0) continue;
    const std::vector<KeySpec>& keys = s.tracks[t];
    // KAN5 and KAN6 store a track by columns, not key by key. KAN6 puts the values first and keeps
    // 16 bits of each frame, so frame 70000 would be written as 4464.
    if (tag == "KAN5") {
      for (const KeySpec& k : keys) w.I32(k.frame);
      for (const KeySpec& k : keys) w.Floats(k.value.data(), 4);
      for (const KeySpec& k : keys) w.U8(k.kind);
    } else if (tag == "KAN6") {
      for (const KeySpec& k : keys) w.Floats(k.value.data(), 4);
      for (const KeySpec& k : keys) w.U16(static_cast<uint16_t>(k.frame));
      for (const KeySpec& k : keys) w.U16(k.param);
      for (const KeySpec& k : keys) w.U8(k.kind);
    } else {
      // The remaining tags store each track as a packed block. Plain keys are converted first,
      // leaving tangents and the other block fields at their defaults.
      TrackBlockSpec block;
      if (s.blocks[t]) {
        block = *s.blocks[t];
      } else {
        for (const KeySpec& k : keys) {
          TrackBlockSpec::BlockKey b;
          b.frame = k.frame;
          b.value = k.value;
          b.mode = k.kind;
          block.keys.push_back(b);
        }
      }
      const ByteVector bytes = TrackBlockBytes(block);
      // The size word tells the block's length before packing.
      w.U32(static_cast<uint32_t>(bytes.size())).Packed(bytes);
    }
  }
  return w.Bytes();
}

ByteVector BoneBody(std::string_view tag, const BoneSpec& s) {
  const uint32_t bones = s.boneCount.value_or(static_cast<uint32_t>(s.bones.size()));
  ByteWriter names, skeleton;
  for (const std::string& b : s.bones) names.Text(b, 40).Zeros(24);
  // The skeleton has a fixed number of records: capacity + 4 for BON3, so a capacity of 2 gives 6,
  // and 68 otherwise. Missing names are left blank and extra ones dropped.
  const size_t skeleton_records = tag == "BON3" ? s.capacity + 4 : 68;
  for (size_t i = 0; i < skeleton_records; ++i) skeleton.Text(i < s.skeleton.size() ? s.skeleton[i] : "", 40).Zeros(24);
  ByteWriter w;
  if (tag == "BON3") w.U32(s.capacity);
  // The owner field is 64 bytes in both cases, but outside BON3 the name may use only the first
  // 40.
  w.Text(s.owner, tag == "BON3" ? 64 : 40);
  if (tag != "BON3") w.Zeros(24);
  w.U32(bones);
  if (tag == "BONE") {
    w.Raw(names.Bytes());
    // BONE is stored unpacked and its skeleton records are longer, 192 bytes with 128 zeros after
    // the 64-byte name field, so the skeleton built above isn't used here.
    for (size_t i = 0; i < 68; ++i) w.Text(i < s.skeleton.size() ? s.skeleton[i] : "", 40).Zeros(24 + 64 + 64);
    return w.Bytes();
  }
  // The block of sevens is filler, and BON2 adds one of nines, so the two can be told apart after
  // unpacking.
  w.Packed(names.Bytes()).Packed(skeleton.Bytes()).Packed(ByteVector(64, 7));
  if (tag == "BON2") w.Packed(ByteVector(64, 9));
  return w.Bytes();
}

ByteVector BakedBody(std::string_view tag, const std::vector<std::array<float, 16>>& matrices) {
  ByteWriter all;
  for (const auto& m : matrices) all.Floats(m.data(), 16);
  ByteWriter w;
  w.U32(static_cast<uint32_t>(matrices.size()));
  if (tag == "MAN2")
    w.Packed(all.Bytes());
  else
    w.Raw(all.Bytes());
  return w.Bytes();
}

// The data begins with its own size, low byte first, over the fill. A size below 4 keeps only as
// many of these bytes as fit.
ByteVector PlugData(uint32_t size, uint8_t fill) {
  ByteVector out(size, fill);
  for (int i = 0; i < 4 && i < static_cast<int>(size); ++i) out[i] = static_cast<uint8_t>(size >> (8 * i));
  return out;
}

ByteVector PlugBody(std::string_view tag, const std::vector<PlugSpec>& plugs) {
  const PlugSpec* by_slot[16] = {};
  // Slot numbers index the table directly and must be below 16. When two specs name the same slot,
  // the later one wins.
  for (const PlugSpec& p : plugs) by_slot[p.slot] = &p;
  const bool packed = tag == "PLU2" || tag == "PLU3";
  // PLG2 and PLU3 put all 16 presence words first and each plug's tag before its data. The other
  // tags put each presence word right before its plug and the tag after the data.
  const bool present_first = tag == "PLG2" || tag == "PLU3";
  ByteWriter w;
  if (present_first)
    for (const PlugSpec* p : by_slot) w.U32(p != nullptr ? 1 : 0);
  for (const PlugSpec* p : by_slot) {
    if (!present_first) w.U32(p != nullptr ? 1 : 0);
    if (p == nullptr) continue;
    w.U32(static_cast<uint32_t>(p->data.size()));
    if (present_first) w.U32(p->tag);
    packed ? w.Packed(p->data) : w.Raw(p->data);
    if (!present_first) w.U32(p->tag);
  }
  return w.Bytes();
}

ByteVector MotionInfoBody(const MotionInfoSpec& spec) {
  ByteWriter w;
  w.Text(spec.name, 64).Floats(spec.local.data(), 16).U32(spec.flags).U32(0).U32(0);
  return w.Bytes();
}

// The body is 6144 bytes whatever the input: 64 cells of 64 bytes, then 64 boxes of 32. Index 2
// has its cell at byte 128 and its box at 4160, and an index must lie in 0 to 63.
ByteVector CdlBody(const std::vector<CdlCellSpec>& cells) {
  constexpr size_t kCells = 64, kCellBytes = 64, kBoxBytes = 32;
  ByteVector out(kCells * (kCellBytes + kBoxBytes), 0);
  for (const CdlCellSpec& c : cells) {
    uint8_t* cell = out.data() + kCellBytes * static_cast<size_t>(c.index);
    cell[0] = c.count.value_or(static_cast<uint8_t>(c.linked.size()));
    // The count byte leaves room for 63 links in a cell; further ones are dropped.
    for (size_t j = 0; j < c.linked.size() && j < kCellBytes - 1; ++j) cell[1 + j] = c.linked[j];
    ByteWriter box;
    box.Floats(c.boxMin.data(), 3).F32(1.0f).Floats(c.boxMax.data(), 3).F32(1.0f);
    std::copy(box.Bytes().begin(), box.Bytes().end(),
              out.begin() + static_cast<std::ptrdiff_t>(kCells * kCellBytes + kBoxBytes * static_cast<size_t>(c.index)));
  }
  return out;
}

// Three counts come first, then items, nodes and index as separately packed blocks. Each node
// takes 32 bytes: two box corners and four 16-bit values.
ByteVector ColTreeBody(const std::vector<TreeItemSpec>& items, const std::vector<TreeNodeSpec>& nodes,
                       const std::vector<uint16_t>& index) {
  ByteWriter item_bytes, node_bytes, index_bytes;
  for (const TreeItemSpec& i : items) {
    item_bytes.Floats(i.plane.data(), 4);
    for (const auto& v : i.vertex) item_bytes.Floats(v.data(), 3);
    item_bytes.Floats(i.boxMin.data(), 3).Floats(i.boxMax.data(), 3);
  }
  for (const TreeNodeSpec& n : nodes) {
    node_bytes.Floats(n.boxMin.data(), 3).Floats(n.boxMax.data(), 3);
    node_bytes.U16(n.child0).U16(n.child1).U16(static_cast<uint16_t>(n.itemCount)).U16(n.firstItem);
  }
  for (uint16_t i : index) index_bytes.U16(i);
  ByteWriter w;
  w.U32(static_cast<uint32_t>(items.size())).U32(static_cast<uint32_t>(nodes.size()));
  w.U32(static_cast<uint32_t>(index.size()));
  w.Packed(item_bytes.Bytes()).Packed(node_bytes.Bytes()).Packed(index_bytes.Bytes());
  return w.Bytes();
}

ByteVector TextureBody(std::string_view name, const ByteVector& data) {
  ByteWriter w;
  w.Text(name, 36).Raw(data);
  return w.Bytes();
}

// ---- Collision content from a triangle soup ----

PackSpec TrianglePack(const std::vector<SoupTriangle>& triangles) {
  PackSpec pack;
  for (const SoupTriangle& t : triangles)
    for (const auto& v : t) {
      // Taken before the push, the size is the number of the vertex about to be added. Corners
      // aren't shared, so two triangles with a common edge give six vertices.
      pack.indices.push_back(static_cast<uint32_t>(pack.compact.size()));
      pack.compact.push_back({.pos = v});
    }
  return pack;
}

// Gives each triangle three vertices of its own, so neighbouring faces keep their own flat
// normals. The tile size divides the texture coordinates and must not be zero.
PackSpec SurfacePack(const std::vector<SoupTriangle>& triangles, std::array<uint8_t, 3> colour, float tile) {
  PackSpec pack;
  std::array<float, 3> lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
  for (const SoupTriangle& t : triangles) {
    const std::array<float, 3> e1 = {t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
    const std::array<float, 3> e2 = {t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
    // Clockwise seen from the front: the normal is e2 x e1.
    std::array<float, 3> n = {e2[1] * e1[2] - e2[2] * e1[1], e2[2] * e1[0] - e2[0] * e1[2],
                              e2[0] * e1[1] - e2[1] * e1[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area has length 0 and gets a zero normal instead of a division by zero.
    for (float& c : n) c = length > 0.0f ? c / length : 0.0f;
    // Texels run along the two axes the face spreads over most.
    int main = 0;
    for (int a = 1; a < 3; ++a)
      if (std::fabs(n[a]) > std::fabs(n[main])) main = a;
    // These are the two axes other than main. For a face whose normal runs along z they are x and
    // y, so with a tile of 2 the point (4, 2, 0) gets the coordinates (2, -1).
    const int u = main == 0 ? 1 : 0, v = main == 2 ? 1 : 2;
    // Drawn, the front faces wind clockwise on the screen.
    for (const int corner : {0, 1, 2}) {
      const std::array<float, 3>& p = t[static_cast<size_t>(corner)];
      CompactVertex vertex{.pos = p, .uv = {p[u] / tile, -p[v] / tile}};
      for (int c = 0; c < 3; ++c) {
        // The cast keeps the byte's bits: 200 is held as -56 and written out again as 200.
        vertex.colour[c] = static_cast<int8_t>(colour[c]);
        vertex.normal[c] = static_cast<int8_t>(std::lround(n[c] * 127.0f));
        lo[c] = std::min(lo[c], p[c]);
        hi[c] = std::max(hi[c], p[c]);
      }
      pack.indices.push_back(static_cast<uint32_t>(pack.compact.size()));
      pack.compact.push_back(vertex);
    }
  }
  // Without triangles the bounds keep their defaults instead of the 1e30 start values. The sphere
  // sits at the box's centre with half its diagonal as radius, so a 3 by 4 by 0 box gives 2.5.
  if (!triangles.empty()) {
    pack.boxMin = {lo[0], lo[1], lo[2], 1};
    pack.boxMax = {hi[0], hi[1], hi[2], 1};
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    pack.sphere = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2,
                   std::sqrt(dx * dx + dy * dy + dz * dz) / 2};
  }
  return pack;
}

namespace {

// A tree item with its centre, which serves only to sort and split the items and isn't written
// out.
struct SoupItem {
  TreeItemSpec spec;
  std::array<float, 3> centre;
};

// Builds the node at slot at over items begin to end, end excluded: it becomes a leaf when at most
// leafItems remain, else the items are halved and both halves built in turn. leafItems must be at
// least 1, as a single item can't be split further.
void SplitItems(std::vector<SoupItem>& items, size_t begin, size_t end, size_t leafItems, std::vector<TreeNodeSpec>& nodes,
                std::vector<uint16_t>& index, size_t at) {
  // This reference holds only until nodes grows below, which may move the array; after that, the
  // node must be reached as nodes[at].
  TreeNodeSpec& first = nodes[at];
  first.boxMin = {1e30f, 1e30f, 1e30f};
  first.boxMax = {-1e30f, -1e30f, -1e30f};
  // These bound the centres, not the boxes, so that one large triangle doesn't decide the split
  // axis by its size.
  std::array<float, 3> lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
  for (size_t i = begin; i < end; ++i)
    for (int a = 0; a < 3; ++a) {
      first.boxMin[a] = std::min(first.boxMin[a], items[i].spec.boxMin[a]);
      first.boxMax[a] = std::max(first.boxMax[a], items[i].spec.boxMax[a]);
      lo[a] = std::min(lo[a], items[i].centre[a]);
      hi[a] = std::max(hi[a], items[i].centre[a]);
    }
  if (end - begin <= leafItems) {
    nodes[at].itemCount = static_cast<int16_t>(end - begin);
    nodes[at].firstItem = static_cast<uint16_t>(index.size());
    // The positions stay right because later splits reorder items only inside their own ranges,
    // never in a finished leaf.
    for (size_t i = begin; i < end; ++i) index.push_back(static_cast<uint16_t>(i));
    return;
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
  // Splitting by count makes 5 items into 2 and 3. Neither half is empty even when all centres
  // coincide, so the recursion ends.
  const size_t mid = begin + (end - begin) / 2;
  std::nth_element(items.begin() + static_cast<ptrdiff_t>(begin), items.begin() + static_cast<ptrdiff_t>(mid),
                   items.begin() + static_cast<ptrdiff_t>(end),
                   [axis](const SoupItem& a, const SoupItem& b) { return a.centre[axis] < b.centre[axis]; });
  const size_t left = nodes.size();
  // Both children get their slots before either is built, so they stay neighbours while deeper
  // nodes are added behind them.
  nodes.resize(nodes.size() + 2);
  nodes[at].child0 = static_cast<uint16_t>(left);
  nodes[at].child1 = static_cast<uint16_t>(left + 1);
  SplitItems(items, begin, mid, leafItems, nodes, index, left);
  SplitItems(items, mid, end, leafItems, nodes, index, left + 1);
}

}  // namespace

ByteVector TriangleTreeBody(const std::vector<SoupTriangle>& triangles, size_t leafItems) {
  std::vector<SoupItem> items;
  for (const SoupTriangle& t : triangles) {
    SoupItem item;
    Vec4 v[3];
    for (int c = 0; c < 3; ++c) {
      v[c] = {t[c][0], t[c][1], t[c][2], 1.0f};
      item.spec.vertex[c] = t[c];
    }
    Plane plane;
    PlaneFrom3Points(plane, v[0], v[1], v[2]);
    item.spec.plane = {plane.nx, plane.ny, plane.nz, plane.d};
    for (int a = 0; a < 3; ++a) {
      item.spec.boxMin[a] = std::min({t[0][a], t[1][a], t[2][a]});
      item.spec.boxMax[a] = std::max({t[0][a], t[1][a], t[2][a]});
      item.centre[a] = (t[0][a] + t[1][a] + t[2][a]) / 3.0f;
    }
    items.push_back(item);
  }
  // The root exists even without triangles, so an empty soup still gives a tree of one default
  // node.
  std::vector<TreeNodeSpec> nodes(1);
  std::vector<uint16_t> index;
  if (!items.empty()) SplitItems(items, 0, items.size(), leafItems, nodes, index, 0);
  std::vector<TreeItemSpec> specs;
  // Copied only after the split, since SplitItems reorders the items and the index refers to their
  // final positions.
  for (const SoupItem& item : items) specs.push_back(item.spec);
  return ColTreeBody(specs, nodes, index);
}

// Writes 12 floats, 48 bytes: the low corner and the high corner, each with a 1 as fourth value,
// and four zeros.
ByteVector TriangleBoundsBody(const std::vector<SoupTriangle>& triangles) {
  std::array<float, 3> lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
  for (const SoupTriangle& t : triangles)
    for (const auto& v : t)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], v[a]);
        hi[a] = std::max(hi[a], v[a]);
      }
  ByteWriter w;
  w.Floats({lo[0], lo[1], lo[2], 1, hi[0], hi[1], hi[2], 1, 0, 0, 0, 0});
  return w.Bytes();
}

// ---- Sample data ----

ByteVector SampleTitleModel() {
  // The title camera looks along +Y from far away with +Z up, so that +X
  // runs to the right of the screen; the view is about 4.8 units wide and
  // 2.7 high around the origin. Each quad stands upright in the XZ plane
  // facing the camera, its texture the right way round: (x, z) is its
  // lower left corner as seen.
  const auto quad = [](float x, float z, float width, float height) {
    PackSpec pack;
    for (int i = 0; i < 4; ++i) {
      // Bit 0 of i picks right and bit 1 picks up, so the corners run lower left, lower right,
      // upper left, upper right. The v coordinate is flipped to put the texture's top row at the
      // upper edge.
      const float right = static_cast<float>(i & 1), up = static_cast<float>(i >> 1);
      pack.compact.push_back({.pos = {x + width * right, 0, z + height * up},
                              .uv = {right, 1.0f - up},
                              .colour = {127, 127, 127},
                              .indices = {1, 0, 0, 0},
                              .weights = {127, 0, 0, 1},
                              .normal = {0, -127, 0}});
    }
    // Clockwise as seen, the front faces' winding.
    pack.indices = {0, 2, 1, 1, 2, 3};
    const float cx = x + width / 2, cz = z + height / 2;
    pack.sphere = {cx, 0, cz, std::sqrt(width * width + height * height) / 2};
    pack.boxMin = {x, 0, z, 1};
    pack.boxMax = {x + width, 0, z + height, 1};
    return pack;
  };
  It3Writer w;
  // The root lists its children by name. Below, each node starts with an INFO chunk and its other
  // chunks follow before the next INFO, so the order of the calls matters.
  w.Chunk("INFO", InfoBody({.name = "title"})).Chunk("CHID", ChildBody({"logo", "emblem", "figure", "Bip01"}));
  // The logo: the project's name, left of the menus in the upper half,
  // clear of the difficulty list that slides in at the right.
  w.Chunk("INFO", InfoBody({.name = "logo"}));
  w.Chunk("MAT3", MaterialBody("MAT3", {{.name = "logo", .textures = {"t_logo"}, .flags0 = 0x02}}));
  w.Chunk("VPA5", VertexPackBody("VPA5", {quad(-2.3f, 0.25f, 3.2f, 0.8f)}));
  // The emblem turns in the screen's plane (about +Y, the view's axis) below
  // the logo, rising a little.
  KeyAnimSpec spin;
  spin.tracks[0] = {{.frame = 0, .value = {-0.4f, 0, -0.45f, 0}, .kind = 0x84},
                    {.frame = 60, .value = {-0.4f, 0, -0.3f, 0}, .kind = 0x04}};
  // The keys are quaternions with w last: from no rotation to (0, 1, 0, 0), a half turn about Y by
  // frame 60.
  spin.tracks[1] = {{.frame = 0, .value = {0, 0, 0, 1}, .kind = 0x80}, {.frame = 60, .value = {0, 1, 0, 0}}};
  InfoSpec emblem{.name = "emblem", .attr = 0x100000};
  // Elements 12 and 14 are the x and z of the translation. They match the first position key, so
  // the emblem rests where its animation starts.
  emblem.local[12] = -0.4f;
  emblem.local[14] = -0.45f;
  w.Chunk("INFO", InfoBody(emblem));
  w.Chunk("MAT3", MaterialBody("MAT3", {{.name = "emblem", .textures = {"t_emblem"}}}));
  // The quad is centred on the node's origin, so the emblem spins about its own middle.
  w.Chunk("VPA5", VertexPackBody("VPA5", {quad(-0.3f, -0.3f, 0.6f, 0.6f)})).Chunk("KAN5", KeyAnimBody("KAN5", spin));
  // A figure skinned to the spine, at the lower left, bending a little.
  w.Chunk("INFO", InfoBody({.name = "figure"}));
  w.Chunk("MAT3", MaterialBody("MAT3", {{.name = "cloth", .textures = {"t_cloth"}}}));
  PackSpec skin = quad(-2.0f, -1.0f, 0.5f, 1.0f);
  skin.paletteCount = 1;
  skin.palette = {3};
  w.Chunk("VPA5", VertexPackBody("VPA5", {skin}));
  w.Chunk("BON3", BoneBody("BON3", {.owner = "Bip01", .bones = {"Bip01 Spine"}, .skeleton = {"Bip01", "Bip01 Spine"},
                                    .capacity = 2}));
  InfoSpec hips{.name = "Bip01"};
  // Puts the hips at the middle of the figure's bottom edge: the quad spans x from -2 to -1.5 and
  // starts at z = -1. The spine's 0.5 then lies halfway up its height.
  hips.local[12] = -1.75f;
  hips.local[14] = -1.0f;
  w.Chunk("INFO", InfoBody(hips)).Chunk("CHID", ChildBody({"Bip01 Spine"}));
  InfoSpec spine{.name = "Bip01 Spine", .attr = 0x100000};
  spine.local[14] = 0.5f;
  KeyAnimSpec bend;
  // A quaternion x of 0.2 is the sine of half the angle, so the spine bends about 23 degrees
  // around X by frame 30.
  bend.tracks[1] = {{.frame = 0, .value = {0, 0, 0, 1}}, {.frame = 30, .value = {0.2f, 0, 0, 0.98f}}};
  w.Chunk("INFO", InfoBody(spine)).Chunk("KAN5", KeyAnimBody("KAN5", bend));
  return w.Bytes();
}
