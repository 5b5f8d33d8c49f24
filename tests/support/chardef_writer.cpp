/*
 * Serialises character definitions into a binary and a text form. Section methods append records
 * to the section's own buffer and return the section, so calls chain and the record order is the
 * call order. CharDefBinary then puts a header and a directory before the finished buffers. Stated
 * counts and entry sizes can differ from the data, which is still written in full from the entries
 * given. CharDefText is independent of this and only grows a string.
 */
#include "tests/support/chardef_writer.h"

#include "tests/support/byte_writer.h"

namespace {

// The byte sum of a name, stored beside it (mod 256).
uint8_t ByteSum(const std::string& name) {
  uint8_t sum = 0;
  // The sum wraps at 256: "zzz" adds up to 366 and is stored as 110.
  for (const char c : name) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  return sum;
}

// A negative count stands for the real number of entries; zero and above are written as given.
// With three entries, -1 writes 3, while 5 writes 5 and still only three entries follow.
uint32_t CountOr(int64_t count, size_t size) {
  return count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(size);
}

}  // namespace

void PutCharDefText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

CharDefBinarySection& CharDefBinarySection::Code(uint16_t code) {
  PutLe16(bytes_, code);
  return *this;
}

CharDefBinarySection& CharDefBinarySection::Set(const std::vector<CharDefMotion>& entries, int64_t count,
                                                uint32_t entrySize) {
  // An entry takes 32 + 1 + 1 + 2 + 2 = 38 bytes, the default entry size. Another entrySize
  // changes only the stated word, not the layout of the entries.
  Code(258);
  PutLe32(bytes_, CountOr(count, entries.size()));
  PutLe32(bytes_, entrySize);
  for (const CharDefMotion& m : entries) {
    PutCharDefText(bytes_, m.name, 32);
    // The sum covers the whole name, even the part beyond 32 bytes that the field cuts off.
    bytes_.push_back(ByteSum(m.name));
    bytes_.push_back(0);
    // The cast keeps the bit pattern of a negative frame, so -1 is written as FF FF.
    PutLe16(bytes_, static_cast<uint16_t>(m.first));
    PutLe16(bytes_, static_cast<uint16_t>(m.last));
  }
  return *this;
}

CharDefBinarySection& CharDefBinarySection::Object(const std::string& path) {
  Code(260);
  PutCharDefText(bytes_, path, 64);
  return *this;
}

CharDefBinarySection& CharDefBinarySection::AddObject(const std::string& node, const std::string& path) {
  Code(261);
  PutCharDefText(bytes_, node, 64);
  PutCharDefText(bytes_, path, 64);
  return *this;
}

CharDefBinarySection& CharDefBinarySection::Motion(uint32_t layer, const std::string& node, const std::string& path) {
  Code(263);
  PutLe32(bytes_, layer);
  PutCharDefText(bytes_, node, 64);
  PutCharDefText(bytes_, path, 64);
  return *this;
}

// Records vary in length: 41 fixed bytes and then the script, whose length word is the only way to
// find the next record.
CharDefBinarySection& CharDefBinarySection::Animation(const std::vector<CharDefAnime>& records, int64_t count) {
  Code(264);
  PutLe32(bytes_, CountOr(count, records.size()));
  for (const CharDefAnime& a : records) {
    PutCharDefText(bytes_, a.name, 32);
    bytes_.push_back(ByteSum(a.name));
    PutLe32(bytes_, a.priority);
    PutLe32(bytes_, static_cast<uint32_t>(a.script.size()));
    AppendBytes(bytes_, a.script);
  }
  return *this;
}

CharDefBinarySection& CharDefBinarySection::FaceSet(const std::vector<CharDefFace>& faces, int64_t count) {
  Code(265);
  PutLe32(bytes_, CountOr(count, faces.size()));
  for (const CharDefFace& f : faces) {
    PutLe32(bytes_, f.id);
    // The length counts the bytes of the file name alone, as no zero follows them.
    PutLe32(bytes_, static_cast<uint32_t>(f.file.size()));
    bytes_.insert(bytes_.end(), f.file.begin(), f.file.end());
  }
  return *this;
}

CharDefBinarySection& CharDefBinarySection::GlobalTimer(const std::vector<std::string>& nodes, int64_t count) {
  Code(266);
  PutLe32(bytes_, CountOr(count, nodes.size()));
  for (const std::string& n : nodes) PutCharDefText(bytes_, n, 64);
  return *this;
}

CharDefBinarySection& CharDefBinarySection::SubAtari(const std::vector<SASet>& entries, int64_t count,
                                                     uint32_t entrySize) {
  Code(267);
  PutLe32(bytes_, CountOr(count, entries.size()));
  PutLe32(bytes_, entrySize);
  for (const SASet& e : entries) {
    PutLe32(bytes_, static_cast<uint32_t>(e.type));
    PutLe32(bytes_, e.flags);
    PutLe32(bytes_, static_cast<uint32_t>(e.option));
    for (float v : e.size) PutFloat(bytes_, v);
    // The node name may fill its array without a terminating zero, so the search for its end stops
    // at the array's size.
    PutCharDefText(bytes_, std::string(e.nodeName, strnlen(e.nodeName, sizeof e.nodeName)), 64);
    for (float v : e.offset) PutFloat(bytes_, v);
    PutLe32(bytes_, static_cast<uint32_t>(e.hpMode));
    PutLe32(bytes_, static_cast<uint32_t>(e.hpValue));
    bytes_.insert(bytes_.end(), e.attrs, e.attrs + sizeof e.attrs);
    for (int32_t v : e.params) PutLe32(bytes_, static_cast<uint32_t>(v));
  }
  return *this;
}

// The payload is ten fixed bytes that take nothing from the caller.
CharDefBinarySection& CharDefBinarySection::FaceName() {
  Code(268);
  bytes_.insert(bytes_.end(), 10, 0x5A);
  return *this;
}

CharDefBinarySection& CharDefBinarySection::LightSet(const std::vector<CharDefLight>& lights, int64_t count) {
  Code(269);
  PutLe32(bytes_, CountOr(count, lights.size()));
  for (const CharDefLight& l : lights) {
    PutLe32(bytes_, l.id);
    PutCharDefText(bytes_, l.node, 64);
    for (float v : l.position) PutFloat(bytes_, v);
    bytes_.insert(bytes_.end(), l.rgb, l.rgb + 3);
    // This byte fills the colour up to four bytes, so the range starts at offset 84 of a record of
    // 112 bytes.
    bytes_.push_back(0);
    PutFloat(bytes_, l.range);
    for (float v : l.amplitude) PutFloat(bytes_, v);
    for (float v : l.rate) PutFloat(bytes_, v);
  }
  return *this;
}

// No code is put in front, so the bytes either continue the record before them or must bring a
// code of their own.
CharDefBinarySection& CharDefBinarySection::Raw(const std::vector<uint8_t>& bytes) {
  AppendBytes(bytes_, bytes);
  return *this;
}

std::vector<uint8_t> CharDefBinary(const std::vector<CharDefBinarySection>& sections, bool longHeader) {
  std::vector<uint8_t> out;
  PutLe32(out, 0);
  PutLe32(out, 0);
  // This word selects the header form; the long form has two more words before the section count,
  // which is the last header word in both.
  PutLe32(out, longHeader ? 0x2000000u : 1u);
  if (longHeader) {
    PutLe32(out, 0);
    PutLe32(out, 0);
  }
  PutLe32(out, static_cast<uint32_t>(sections.size()));
  // Offsets count from the start of the file, and the first section follows the directory
  // directly. With the short header and two sections it starts at 16 + 48 = 64; if it is 100 bytes
  // long, the second starts at 164.
  size_t at = out.size() + 24 * sections.size();
  for (const CharDefBinarySection& s : sections) {
    PutCharDefText(out, s.Name(), 16);
    PutLe32(out, static_cast<uint32_t>(at));
    PutLe32(out, static_cast<uint32_t>(s.Bytes().size()));
    at += s.Bytes().size();
  }
  // The buffers must follow in directory order with no gap, because the offsets above were summed
  // that way.
  for (const CharDefBinarySection& s : sections) AppendBytes(out, s.Bytes());
  return out;
}

// An earlier section is not closed here; the caller ends it with End, or leaves it open to get a
// text without the closing line.
CharDefText& CharDefText::Section(const std::string& name) {
  text_ += "[MOTIONSET]\r\n";
  if (!name.empty()) text_ += "NAME \"" + name + "\"\r\n";
  return *this;
}

CharDefText& CharDefText::Key(const std::string& word, const std::string& rest) {
  text_ += word + " " + rest + "\r\n";
  return *this;
}

CharDefText& CharDefText::Line(const std::string& line) {
  text_ += line + "\r\n";
  return *this;
}

CharDefText& CharDefText::End() {
  text_ += "[MOTIONSET_END]\r\n";
  return *this;
}
