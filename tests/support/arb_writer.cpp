/*
 * Builds a binary file in memory as 20 zero bytes followed by records in the order they are called
 * for. Each record method writes a 16-bit tag and then its payload through the small number and
 * string writers, which append to the same buffer. Nothing is patched afterwards, so counts and
 * lengths are final when written.
 */
#include "tests/support/arb_writer.h"

#include <cstring>

#include "tests/support/byte_writer.h"

ArbWriter::ArbWriter() : bytes_(20, 0) {}

ArbWriter& ArbWriter::U16(uint32_t v) {
  PutLe16(bytes_, v);
  return *this;
}

ArbWriter& ArbWriter::U32(uint32_t v) {
  PutLe32(bytes_, v);
  return *this;
}

ArbWriter& ArbWriter::F32(float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return U32(bits);
}

// The length counts the closing zero: "ab" goes out as length 3 and three bytes.
ArbWriter& ArbWriter::Str(const std::string& s) {
  return RawStr(static_cast<uint32_t>(s.size() + 1), s + std::string(1, '\0'));
}

// The length is written as given and not compared with the bytes, so a caller can make the two
// disagree.
ArbWriter& ArbWriter::RawStr(uint32_t length, const std::string& bytes) {
  U16(0x7FFF);
  U32(length);
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ArbWriter& ArbWriter::Model(const std::string& name, const std::string& second, float x, float y, float z) {
  U16(0x4001).Str(name).Str(second);
  return F32(x).F32(y).F32(z);
}

ArbWriter& ArbWriter::MapInfo(const ArbMapInfo& info) {
  U16(0x4002).U32(info.number).U32(static_cast<uint32_t>(info.worldX)).U32(static_cast<uint32_t>(info.worldY));
  U32(info.frameFlag).U32(info.frameWord);
  for (const auto& v : info.vectors) F32(v[0]).F32(v[1]).F32(v[2]);
  return *this;
}

ArbWriter& ArbWriter::ReferencePoints(float ax, float ay, float az, float bx, float by, float bz) {
  return U16(0x4003).F32(ax).F32(ay).F32(az).F32(bx).F32(by).F32(bz);
}

ArbWriter& ArbWriter::ClipFar(float far) { return U16(0x4004).U32(0).F32(far); }

ArbWriter& ArbWriter::Shadow(float a, float b) { return U16(0x4005).F32(a).F32(b); }

// No phase count is written, unlike the lists below; each phase adds five floats, 20 bytes.
ArbWriter& ArbWriter::Fog(uint32_t mode, const std::vector<ArbFogPhase>& phases) {
  U16(0x4006).U32(mode);
  for (const ArbFogPhase& p : phases) F32(p.r).F32(p.g).F32(p.b).F32(p.nearDistance).F32(p.farDistance);
  return *this;
}

ArbWriter& ArbWriter::NodeSets(const std::vector<ArbNodeSet>& sets) {
  U16(0x4007).U32(static_cast<uint32_t>(sets.size()));
  for (const ArbNodeSet& s : sets) {
    Str(s.name);
    for (uint32_t w : s.words) U32(w);
  }
  return *this;
}

ArbWriter& ArbWriter::Flags(const std::vector<uint32_t>& flags) {
  U16(0x4008).U32(static_cast<uint32_t>(flags.size()));
  for (uint32_t f : flags) U32(f);
  return *this;
}

ArbWriter& ArbWriter::Music(uint32_t track) { return U16(0x4009).U32(track); }

ArbWriter& ArbWriter::MotionScripts(const std::vector<std::string>& paths) {
  U16(0x400A).U32(static_cast<uint32_t>(paths.size()));
  for (const std::string& p : paths) Str(p);
  return *this;
}

ArbWriter& ArbWriter::Empty(uint16_t tag) { return U16(tag); }

// Each name is followed by eight zero words, so an entry takes 32 bytes beyond its string.
ArbWriter& ArbWriter::PropGroups(const std::vector<std::string>& names) {
  U16(0x400C).U32(static_cast<uint32_t>(names.size()));
  for (const std::string& n : names) {
    Str(n);
    for (int i = 0; i < 8; ++i) U32(0);
  }
  return *this;
}

ArbWriter& ArbWriter::PointLights(uint32_t colour) { return U16(0x400D).U32(colour).U32(0); }

ArbWriter& ArbWriter::GroundKind(uint32_t kind) { return U16(0x400E).U32(kind); }

// The payload has a fixed size of twelve words, 48 bytes, and so carries no count.
ArbWriter& ArbWriter::PopParams(const uint32_t (&words)[12]) {
  U16(0x400F);
  for (uint32_t w : words) U32(w);
  return *this;
}

ArbWriter& ArbWriter::PopEntries(const std::vector<ArbPopEntry>& entries) {
  U16(0x4010).U32(static_cast<uint32_t>(entries.size()));
  for (const ArbPopEntry& e : entries) {
    for (const std::string& n : e.names) Str(n);
    for (uint32_t w : e.words) U32(w);
  }
  return *this;
}

// The number of objects is not written: each one opens with its own 0x4012 tag, and the caller's
// closing tag ends the list. The field count is a number of fields, not bytes, since a field's
// size depends on its kind.
ArbWriter& ArbWriter::Objects(const std::vector<ArbObject>& objects, uint16_t closing) {
  U16(0x4011);
  for (const ArbObject& o : objects) {
    U16(0x4012).U32(o.kind).U32(static_cast<uint32_t>(o.fields.size()));
    for (const ArbField& f : o.fields) {
      switch (f.kind) {
        case ArbField::kFloat: U16(0x7FFD).F32(f.f); break;
        case ArbField::kInt: U16(0x7FFE).U32(static_cast<uint32_t>(f.i)); break;
        case ArbField::kString:
          U16(0x7FFF).U32(static_cast<uint32_t>(f.s.size() + 1));
          bytes_.insert(bytes_.end(), f.s.begin(), f.s.end());
          bytes_.push_back(0);
          break;
        // A bare field is its code alone with no value after it, yet it still adds one to the
        // field count.
        case ArbField::kBare: U16(f.code); break;
      }
    }
  }
  return U16(closing);
}

ArbWriter& ArbWriter::Arrival(const std::string& event) { return U16(0x4014).Str(event); }

ArbWriter& ArbWriter::End() { return U16(0x7FFC); }

// Returns a copy of the first n bytes and leaves the buffer as it is. A larger n is held to the
// buffer's size, and an n below 20 ends inside the leading zero bytes.
std::vector<uint8_t> ArbWriter::Cut(size_t n) const {
  return std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n < bytes_.size() ? n : bytes_.size()));
}
