// Builds arrangement files in their binary form: a 20-byte header, then
// records of a u16 tag and a payload, each written from the record layout.
// Raw hooks write counts, lengths and cuts that do not match the payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One field of an object entry: a float, an integer, a string or a bare
// type code with no value.
struct ArbField {
  enum Kind { kFloat, kInt, kString, kBare } kind;
  float f = 0.0f;
  int32_t i = 0;
  std::string s;
  uint16_t code = 0;  // the bare field's code

  static ArbField Float(float v) { return {kFloat, v, 0, {}, 0}; }
  static ArbField Int(int32_t v) { return {kInt, 0.0f, v, {}, 0}; }
  static ArbField String(std::string v) { return {kString, 0.0f, 0, std::move(v), 0}; }
  static ArbField Bare(uint16_t c) { return {kBare, 0.0f, 0, {}, c}; }
};

struct ArbObject {
  uint32_t kind = 0;
  std::vector<ArbField> fields;
};

// An object entry built by field position: each field stands at the
// position given, and the positions in between hold bare codes, which keep
// every slot at its default.
struct ArbEntry {
  explicit ArbEntry(uint32_t kind) { object.kind = kind; }
  ArbEntry& F(size_t at, float v) { return Put(at, ArbField::Float(v)); }
  ArbEntry& I(size_t at, int32_t v) { return Put(at, ArbField::Int(v)); }
  ArbEntry& S(size_t at, std::string v) { return Put(at, ArbField::String(std::move(v))); }
  ArbEntry& Put(size_t at, ArbField f) {
    while (object.fields.size() <= at) object.fields.push_back(ArbField::Bare(0));
    object.fields[at] = std::move(f);
    return *this;
  }
  operator ArbObject() const { return object; }
  ArbObject object;
};

struct ArbNodeSet {
  std::string name;
  uint32_t words[4] = {};
};

struct ArbFogPhase {
  float r = 0, g = 0, b = 0, nearDistance = 0, farDistance = 0;
};

struct ArbMapInfo {
  uint32_t number = 0;
  int32_t worldX = 0, worldY = 0;
  uint32_t frameFlag = 0, frameWord = 0;
  float vectors[5][3] = {};
};

struct ArbPopEntry {
  std::string names[3];
  uint32_t words[11] = {};
};

class ArbWriter {
public:
  ArbWriter();

  // Raw pieces.
  ArbWriter& U16(uint32_t v);
  ArbWriter& U32(uint32_t v);
  ArbWriter& F32(float v);
  // A string field: the u16, the length with the zero, the bytes and zero.
  ArbWriter& Str(const std::string& s);
  // A string field of a stated length over the given bytes as they are.
  ArbWriter& RawStr(uint32_t length, const std::string& bytes);

  // Records.
  ArbWriter& Model(const std::string& name, const std::string& second, float x, float y, float z);
  ArbWriter& MapInfo(const ArbMapInfo& info);
  ArbWriter& ReferencePoints(float ax, float ay, float az, float bx, float by, float bz);
  ArbWriter& ClipFar(float far);
  ArbWriter& Shadow(float a, float b);
  ArbWriter& Fog(uint32_t mode, const std::vector<ArbFogPhase>& phases);
  ArbWriter& NodeSets(const std::vector<ArbNodeSet>& sets);
  ArbWriter& Flags(const std::vector<uint32_t>& flags);
  ArbWriter& Music(uint32_t track);
  ArbWriter& MotionScripts(const std::vector<std::string>& paths);
  ArbWriter& Empty(uint16_t tag);  // 0x400B, 0x4012, 0x4013 or an unknown tag
  ArbWriter& PropGroups(const std::vector<std::string>& names);
  ArbWriter& PointLights(uint32_t colour);
  ArbWriter& GroundKind(uint32_t kind);
  ArbWriter& PopParams(const uint32_t (&words)[12]);
  ArbWriter& PopEntries(const std::vector<ArbPopEntry>& entries);
  // The object list with its closing code.
  ArbWriter& Objects(const std::vector<ArbObject>& objects, uint16_t closing = 0x4013);
  ArbWriter& Arrival(const std::string& event);
  ArbWriter& End();

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The bytes cut to the first n.
  std::vector<uint8_t> Cut(size_t n) const;
  size_t Size() const { return bytes_.size(); }

private:
  std::vector<uint8_t> bytes_;
};
