// Effect files (".ite", ".iep"), written from their format, little-endian:
//
//   header, 32 bytes: "VEKA_EFX_FILE" NUL-padded to 16; f32 version at 16;
//     a word not read at 20; i32 chunk count at 24; a word not read at 28.
//   chunk: 4-character tag ("DATA"); u32 S, the unpacked size; a word not
//     read; then the packed body as the file layer reads it: u32 P, the
//     packed size, and P bytes of the engine's LZ stream.
//   unpacked body, one definition: a 48-byte head (i32 effect id first),
//     then records of an 8-byte header {tag, u32 length L} and a payload.
//
// Record payloads: "BAS2" 112 bytes of base fields in definition order;
// "BASE" the older 132-byte layout with gaps; vector records ("POS_",
// "FVEC", "AVEC", "AVEL", "ROT_", "REV_") two vectors of four f32 (value,
// range); "TEX_", "OBJ_" 16 bytes of NUL-padded text; tracks: the enable
// words (three for the hit sphere, else one), then
//   form 1: i16 key count n, n values of four f32, n u32 frames, n flag bytes;
//   form 2: the same with n u16 tangent words before the flag bytes;
//   form 3: u32 length L and L bytes of a "KA3_" key block.
//
//   EfxDefWriter def(7);
//   def.Base({.type = 1, .length = 30}).Name("TEX_", "spark");
//   def.Track("COL_", {1}, {{.frame = 0, .value = {1, 1, 1, 1}}});
//   ByteVector file = WriteEfxFile({.chunks = {{def.Bytes()}}});
//
// Every length, count and size can be given raw to build damaged files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/model_writer.h"
#include "tests/support/texture_writer.h"

constexpr size_t kEfxFileHeaderSize = 32;
constexpr size_t kEfxChunkHeaderSize = 12;
constexpr size_t kEfxDefHeadSize = 48;

struct EfxBaseSpec {
  uint8_t type = 1;
  uint8_t drawList = 0;
  uint8_t blend = 0;
  uint8_t gravityAxis = 2;
  int16_t trailLife = 0;
  int16_t trailFadeStart = 0;
  int16_t attachMode = 0;
  int8_t columns = 1;
  int8_t rows = 1;
  int32_t length = 30;
  float gravity = 0.0f;
  uint32_t hitAttributes = 0;
  float hitValue = 0.0f;
  uint32_t drawFlags = 0;
  uint32_t behaviourFlags = 0;
  std::array<float, 3> randomScale = {};
  std::array<std::array<int32_t, 4>, 4> events = {};  // kind, param, id, count
};
// "BAS2" payload (112 bytes).
ByteVector EfxBas2Payload(const EfxBaseSpec& spec);
// "BASE" payload (132 bytes); the bytes the reader drops are set to `gap`.
ByteVector EfxBasePayload(const EfxBaseSpec& spec, uint8_t gap = 0xEE);

struct EfxKeySpec {
  uint32_t frame = 0;
  std::array<float, 4> value = {};
  uint16_t tangent = 0;  // form 2 only
  uint8_t flags = 0;
};
// A form 1 or 2 track payload; the key count is the keys' unless given.
ByteVector EfxTrackPayload(int form, const std::vector<uint32_t>& enable, const std::vector<EfxKeySpec>& keys,
                           std::optional<int16_t> count = std::nullopt);
// A form 3 track payload; L is the block's size unless given.
ByteVector EfxTrack3Payload(const std::vector<uint32_t>& enable, const ByteVector& block,
                            std::optional<uint32_t> length = std::nullopt);

class EfxDefWriter {
public:
  // The head: the id, then 44 bytes counting up from `fill`.
  explicit EfxDefWriter(int32_t id, uint8_t fill = 0x40);

  // Any record; L is the payload's size unless given.
  EfxDefWriter& Record(std::string_view tag, const ByteVector& payload, std::optional<uint32_t> length = std::nullopt);
  EfxDefWriter& Base(const EfxBaseSpec& spec) { return Record("BAS2", EfxBas2Payload(spec)); }
  EfxDefWriter& OldBase(const EfxBaseSpec& spec) { return Record("BASE", EfxBasePayload(spec)); }
  EfxDefWriter& Vector(std::string_view tag, std::array<float, 4> value, std::array<float, 4> range = {});
  EfxDefWriter& Name(std::string_view tag, std::string_view name);
  // A track of form 1 or 2, the form by the tag (a last character '2' is form 2).
  EfxDefWriter& Track(std::string_view tag, const std::vector<uint32_t>& enable, const std::vector<EfxKeySpec>& keys,
                      std::optional<int16_t> count = std::nullopt);
  EfxDefWriter& Track3(std::string_view tag, const std::vector<uint32_t>& enable, const ByteVector& block,
                       std::optional<uint32_t> length = std::nullopt) {
    return Record(tag, EfxTrack3Payload(enable, block, length));
  }
  EfxDefWriter& Raw(const ByteVector& bytes);

  const ByteVector& Bytes() const { return out_.Bytes(); }
  // Where each record's header starts, in order.
  const std::vector<size_t>& RecordStarts() const { return starts_; }

private:
  ByteWriter out_;
  std::vector<size_t> starts_;
};

struct EfxChunkSpec {
  ByteVector body;  // unpacked
  std::string tag = "DATA";
  std::optional<uint32_t> unpackedSize = std::nullopt;  // S
  std::optional<uint32_t> packedSize = std::nullopt;    // P; the stream is written as packed
};

struct EfxFileSpec {
  std::string magic = "VEKA_EFX_FILE";
  float version = 1.01f;
  std::optional<int32_t> chunkCount = std::nullopt;  // the chunks' count unless given
  std::vector<EfxChunkSpec> chunks;
};
// The file; `chunkStarts`, when given, receives where each chunk header starts.
ByteVector WriteEfxFile(const EfxFileSpec& spec, std::vector<size_t>* chunkStarts = nullptr);
// A file of one 'DATA' chunk per definition body.
ByteVector EfxFileOf(const std::vector<ByteVector>& bodies, float version = 1.01f);

// The effect file of the sample data: a few definitions of every kind of
// record, their ids kSampleEfxIds, naming the sample texture.
inline constexpr std::array<int32_t, 3> kSampleEfxIds = {100, 101, 102};
inline constexpr char kSampleEfxTexture[] = "efsample";
ByteVector SampleEfxFile();

// What the effect tests' definitions name: a 32 x 32 texture of 32-bit
// pixels, and a model with one triangle whose material takes the embedded
// texture "skin". Inline, so that users of the effect writer alone need not
// link the texture writer.
inline ByteVector OrbTexture() {
  ItpSpec spec;
  spec.word = ItpWord(kItpKind32, false, 0);
  spec.width = spec.height = 32;
  spec.pixels.assign(32 * 32 * 4, 0x80);
  return WriteItp(spec);
}

inline ByteVector OrbModel() {
  PackSpec pack;
  pack.compact = {{.pos = {0, 0, 0}}, {.pos = {1, 0, 0}}, {.pos = {0, 1, 0}}};
  pack.indices = {0, 1, 2};
  It3Writer w;
  w.Chunk("INFO", InfoBody({.name = "orb"})).Chunk("TEXI", TextureBody("skin", OrbTexture()));
  w.Chunk("MAT3", MaterialBody("MAT3", {{.name = "m", .textures = {"skin"}}}));
  w.Chunk("VPA5", VertexPackBody("VPA5", {pack}));
  return w.Bytes();
}
