/*
 * Builds effect files in memory from plain specs, little-endian field by field. Payload functions
 * turn a spec into the bytes of one record, EfxDefWriter strings records together behind a
 * definition head, and WriteEfxFile packs each finished body into a chunk behind the file header.
 * Counts and sizes are taken from the data unless the caller overrides them, and an override
 * changes only the number written, not the bytes that follow it.
 */
#include "tests/support/efx_writer.h"

#include "tests/support/lz_writer.h"

namespace {

// Both layouts share this field order; the older one adds 20 gap bytes, which take the payload
// from 112 to 132 bytes.
void WriteBaseFields(ByteWriter& w, const EfxBaseSpec& s, bool older, uint8_t gap) {
  w.U8(s.type).U8(s.drawList).U8(s.blend).U8(s.gravityAxis);
  w.U16(static_cast<uint16_t>(s.trailLife)).U16(static_cast<uint16_t>(s.trailFadeStart));
  w.U16(static_cast<uint16_t>(s.attachMode)).U8(static_cast<uint8_t>(s.columns));
  // In the older layout this gap puts rows at byte 12, and the three after rows put length at 16.
  if (older) w.U8(gap);
  w.U8(static_cast<uint8_t>(s.rows));
  if (older) w.U8(gap).U8(gap).U8(gap);
  w.I32(s.length).F32(s.gravity).U32(s.hitAttributes).F32(s.hitValue).U32(s.drawFlags).U32(s.behaviourFlags);
  // These 12 bytes move randomScale from offset 40 to 52; the four after it put the events at 68.
  if (older)
    for (int i = 0; i < 12; ++i) w.U8(gap);
  w.Floats(s.randomScale.data(), 3);
  if (older) w.U8(gap).U8(gap).U8(gap).U8(gap);
  for (const auto& event : s.events)
    for (int32_t v : event) w.I32(v);
}

}  // namespace

ByteVector EfxBas2Payload(const EfxBaseSpec& spec) {
  ByteWriter w;
  WriteBaseFields(w, spec, false, 0);
  return w.Bytes();
}

ByteVector EfxBasePayload(const EfxBaseSpec& spec, uint8_t gap) {
  ByteWriter w;
  WriteBaseFields(w, spec, true, gap);
  return w.Bytes();
}

ByteVector EfxTrackPayload(int form, const std::vector<uint32_t>& enable, const std::vector<EfxKeySpec>& keys,
                           std::optional<int16_t> count) {
  ByteWriter w;
  for (uint32_t word : enable) w.U32(word);
  // A given count replaces only this number: every key is still written, so a count of 5 over two
  // keys leaves the arrays shorter than declared.
  w.U16(static_cast<uint16_t>(count.value_or(static_cast<int16_t>(keys.size()))));
  // Keys are stored as parallel arrays, all values first, then all frames, so each field needs its
  // own pass.
  for (const EfxKeySpec& k : keys) w.Floats(k.value.data(), 4);
  for (const EfxKeySpec& k : keys) w.U32(k.frame);
  if (form == 2)
    for (const EfxKeySpec& k : keys) w.U16(k.tangent);
  for (const EfxKeySpec& k : keys) w.U8(k.flags);
  return w.Bytes();
}

ByteVector EfxTrack3Payload(const std::vector<uint32_t>& enable, const ByteVector& block,
                            std::optional<uint32_t> length) {
  ByteWriter w;
  for (uint32_t word : enable) w.U32(word);
  w.U32(length.value_or(static_cast<uint32_t>(block.size()))).Raw(block);
  return w.Bytes();
}

EfxDefWriter::EfxDefWriter(int32_t id, uint8_t fill) {
  out_.I32(id);
  // With the default fill of 0x40 the 44 bytes run from 0x40 to 0x6B, so each offset in the head
  // holds a different value.
  for (uint32_t i = 0; i < kEfxDefHeadSize - 4; ++i) out_.U8(fill + i);
}

EfxDefWriter& EfxDefWriter::Record(std::string_view tag, const ByteVector& payload, std::optional<uint32_t> length) {
  // Taken before the header is appended, so it points at the tag; the first record after the head
  // starts at 48. Bytes added through Raw get no entry.
  starts_.push_back(out_.Size());
  out_.Text(tag, 4).U32(length.value_or(static_cast<uint32_t>(payload.size()))).Raw(payload);
  return *this;
}

EfxDefWriter& EfxDefWriter::Vector(std::string_view tag, std::array<float, 4> value, std::array<float, 4> range) {
  ByteWriter w;
  w.Floats(value.data(), 4).Floats(range.data(), 4);
  return Record(tag, w.Bytes());
}

EfxDefWriter& EfxDefWriter::Name(std::string_view tag, std::string_view name) {
  ByteWriter w;
  w.Text(name, 16);
  return Record(tag, w.Bytes());
}

EfxDefWriter& EfxDefWriter::Track(std::string_view tag, const std::vector<uint32_t>& enable,
                                  const std::vector<EfxKeySpec>& keys, std::optional<int16_t> count) {
  // "SIZ2" gives form 2 and "COL_" form 1. The empty check comes first because back() on an empty
  // tag is undefined.
  const int form = !tag.empty() && tag.back() == '2' ? 2 : 1;
  return Record(tag, EfxTrackPayload(form, enable, keys, count));
}

EfxDefWriter& EfxDefWriter::Raw(const ByteVector& bytes) {
  out_.Raw(bytes);
  return *this;
}

ByteVector WriteEfxFile(const EfxFileSpec& spec, std::vector<size_t>* chunkStarts) {
  ByteWriter w;
  w.Text(spec.magic, 16).F32(spec.version).U32(0xA5A5A5A5);
  w.I32(spec.chunkCount.value_or(static_cast<int32_t>(spec.chunks.size()))).U32(0xA5A5A5A5);
  for (const EfxChunkSpec& chunk : spec.chunks) {
    // Appended without clearing the caller's vector; the first chunk starts at 32, right after the
    // file header.
    if (chunkStarts != nullptr) chunkStarts->push_back(w.Size());
    const ByteVector stream = LzPack(chunk.body);
    w.Text(chunk.tag, 4).U32(chunk.unpackedSize.value_or(static_cast<uint32_t>(chunk.body.size()))).U32(0x5A5A5A5A);
    w.U32(chunk.packedSize.value_or(static_cast<uint32_t>(stream.size()))).Raw(stream);
  }
  return w.Bytes();
}

ByteVector EfxFileOf(const std::vector<ByteVector>& bodies, float version) {
  EfxFileSpec spec{.version = version, .chunks = {}};
  for (const ByteVector& body : bodies) spec.chunks.push_back({.body = body});
  return WriteEfxFile(spec);
}

ByteVector SampleEfxFile() {
  // A spark: a camera-facing quad that fades and grows, with a hit sphere.
  EfxDefWriter spark(kSampleEfxIds[0]);
  spark.Base({.type = 1, .drawList = 2, .blend = 1, .length = 20});
  spark.Name("TEX_", kSampleEfxTexture);
  spark.Vector("POS_", {0, 0, 1, 0}, {0.5f, 0.5f, 0, 0}).Vector("FVEC", {0, 0, 0.1f, 0}, {0.2f, 0.2f, 0, 0});
  spark.Track("COL_", {1}, {{.frame = 0, .value = {1, 1, 1, 1}}, {.frame = 20, .value = {1, 1, 1, 0}}});
  spark.Track("SIZ2", {1},
              {{.frame = 0, .value = {1, 1, 1, 1}, .tangent = 0x21}, {.frame = 20, .value = {3, 3, 3, 1}}});
  // The hit sphere track takes three enable words where the other tracks take one.
  spark.Track("COLL", {1, 0x1, 10}, {{.frame = 0, .value = {2, 0, 0, 0}}});
  // A ring in the older base layout, turning by a key block.
  EfxDefWriter ring(kSampleEfxIds[1]);
  ring.OldBase({.type = 2, .drawList = 0, .columns = 16, .rows = 1, .length = 40});
  ring.Name("TEX_", kSampleEfxTexture).Vector("ROT_", {0, 0, 6, 0});
  ring.Track3("ROG3", {1},
              TrackBlockBytes({.keys = {{.frame = 0, .value = {0, 0, 0, 0}}, {.frame = 40, .value = {0, 0, 360, 0}}}}));
  // A screen flash in the 2D pass, which spawns the spark at its start.
  EfxDefWriter flash(kSampleEfxIds[2]);
  EfxBaseSpec base{.type = 3, .drawList = 4, .length = 6, .drawFlags = 0x8};
  // Kind 1, param 0, then the spark's id and a count of one; the other three events stay zero.
  base.events[0] = {1, 0, kSampleEfxIds[0], 1};
  flash.Base(base).Track("ALTE", {1}, {{.frame = 0, .value = {0.5f, 0, 0, 0}}});
  return EfxFileOf({spark.Bytes(), ring.Bytes(), flash.Bytes()});
}
