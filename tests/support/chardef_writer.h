// Writes character definition files from their formats.
//
// Binary form: a header (16 bytes, or 24 with the long form, whose word at
// offset 8 is 0x2000000 or more), a directory of 24-byte entries (name
// char[16], section offset, section length) and the sections, each a run
// of key records: u16 code and payload.
//
//   CharDefBinarySection s("hero");
//   s.Set({{"ANI_WAIT", 0, 10}}).Animation({{"ANI_WAIT", 3, script}});
//   std::vector<uint8_t> file = CharDefBinary({s});
//
// Text form: "[MOTIONSET]" ... "[MOTIONSET_END]" sections of key lines.
//
//   std::string text = CharDefText().Section("hero").Key("SET", "(ANI_WAIT, 0, 10)").End().Text();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chardef/object_set.h"

struct CharDefMotion {
  std::string name;
  int16_t first;
  int16_t last;
};

struct CharDefAnime {
  std::string name;
  uint32_t priority;
  std::vector<uint8_t> script;  // a compiled action script
};

struct CharDefFace {
  uint32_t id;
  std::string file;  // written without terminating zero
};

struct CharDefLight {
  uint32_t id;
  std::string node;
  float position[3];
  uint8_t rgb[3];
  float range;
  float amplitude[3];  // x, y, z
  float rate[3];       // x, y, z
};

class CharDefBinarySection {
public:
  explicit CharDefBinarySection(std::string name) : name_(std::move(name)) {}

  // The record's code alone (NAME, the unused 262, or a code no key has).
  CharDefBinarySection& Code(uint16_t code);
  // count and entry size default to the entries' own.
  CharDefBinarySection& Set(const std::vector<CharDefMotion>& entries, int64_t count = -1, uint32_t entrySize = 38);
  CharDefBinarySection& Object(const std::string& path);
  CharDefBinarySection& AddObject(const std::string& node, const std::string& path);
  CharDefBinarySection& Motion(uint32_t layer, const std::string& node, const std::string& path);
  CharDefBinarySection& Animation(const std::vector<CharDefAnime>& records, int64_t count = -1);
  CharDefBinarySection& FaceSet(const std::vector<CharDefFace>& faces, int64_t count = -1);
  CharDefBinarySection& GlobalTimer(const std::vector<std::string>& nodes, int64_t count = -1);
  CharDefBinarySection& SubAtari(const std::vector<SASet>& entries, int64_t count = -1, uint32_t entrySize = 232);
  CharDefBinarySection& FaceName();
  CharDefBinarySection& LightSet(const std::vector<CharDefLight>& lights, int64_t count = -1);
  // Bytes appended as they stand.
  CharDefBinarySection& Raw(const std::vector<uint8_t>& bytes);

  const std::string& Name() const { return name_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
  std::string name_;
  std::vector<uint8_t> bytes_;
};

// A fixed-width text field: the text cut to the width, zero-filled.
void PutCharDefText(std::vector<uint8_t>& out, const std::string& text, size_t width);

// The whole binary file; the directory names are written as given, cut to
// 16 bytes (a name of 16 has no terminating zero).
std::vector<uint8_t> CharDefBinary(const std::vector<CharDefBinarySection>& sections, bool longHeader = false);

// Definition texts: each Section opens with "[MOTIONSET]" and its NAME
// line (none for an empty name); End closes it with "[MOTIONSET_END]".
class CharDefText {
public:
  CharDefText& Section(const std::string& name);
  // A key line: the key word, a space and the rest.
  CharDefText& Key(const std::string& word, const std::string& rest);
  // A text line as it stands.
  CharDefText& Line(const std::string& line);
  CharDefText& End();
  const std::string& Text() const { return text_; }

private:
  std::string text_;
};
