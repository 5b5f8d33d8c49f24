// The layout of one save image (409,600 bytes) as the file format fixes it,
// written out here apart from the program's own offsets, with a reader that
// finds a field of an image by its name.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Offset and size are in bytes, the offset counted from the start of the image. The field text is
// the lookup key, so each name must stay unique: Row stops at the first match.
struct SaveImageRow {
  uint32_t offset;
  uint32_t size;
  const char* field;
};

// The rows touch without gaps: flags start at 4452 and take 20000 bytes, so item counts start at
// 24452, and the last row ends at 383148 + 26452 = 409600. A changed size moves every row after
// it. The table is built once, on the first call.
inline const std::vector<SaveImageRow>& SaveImageLayout() {
  static const std::vector<SaveImageRow> rows = {
      {0, 4, "version"},
      {4, 400, "status"},
      {404, 400, "bonus"},
      {804, 3280, "members"},
      {4084, 16, "resume position"},
      {4100, 64, "slot positions"},
      {4164, 40, "member states"},
      {4204, 32, "party slots"},
      {4236, 4, "money"},
      {4240, 4, "sp gauge"},
      {4244, 200, "camera"},
      {4444, 4, "play time"},
      {4448, 4, "held item"},
      {4452, 20000, "flags"},
      {24452, 4032, "item counts"},
      {28484, 260, "map path"},
      {28744, 16, "resume map"},
      {28760, 384, "monster info"},
      {29144, 192, "kill counters"},
      {29336, 251, "discovery"},
      {29587, 1025, "zero 1"},
      {30612, 21600, "markers"},
      {52212, 16, "map screen"},
      {52228, 262144, "explored"},
      {314372, 256, "trail"},
      {314628, 4, "trail index"},
      {314632, 112, "world map"},
      {314744, 2, "party variety"},
      {314746, 2, "held item flag"},
      {314748, 12, "menu words"},
      {314760, 12, "zero 2"},
      {314772, 68000, "item records"},
      {382772, 300, "gathering maps"},
      {383072, 76, "kill trigger"},
      {383148, 26452, "zero 3"},
  };
  return rows;
}

// A field of an image by the table; a name the table lacks gives a row of
// size 0 at offset 0.
class SaveImageReader {
public:
  // Only the pointer is kept, so the image must outlive the reader and hold the whole layout; no
  // length is checked.
  explicit SaveImageReader(const uint8_t* image) : image_(image) {}

  static SaveImageRow Row(const std::string& field) {
    for (const SaveImageRow& row : SaveImageLayout())
      if (field == row.field) return row;
    return {0, 0, ""};
  }
  // The extra offset counts from the field's start and is not held to the field's size.
  const uint8_t* At(const std::string& field, uint32_t offset = 0) const { return image_ + Row(field).offset + offset; }
  std::vector<uint8_t> Bytes(const std::string& field) const {
    const SaveImageRow row = Row(field);
    return {image_ + row.offset, image_ + row.offset + row.size};
  }
  uint32_t U32(const std::string& field, uint32_t offset = 0) const {
    const uint8_t* p = At(field, offset);
    // Put together byte by byte, low byte first, so neither the host's byte order nor an unaligned
    // address matters: 00 09 00 00 reads as 0x900.
    return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  int32_t I32(const std::string& field, uint32_t offset = 0) const { return static_cast<int32_t>(U32(field, offset)); }
  uint16_t U16(const std::string& field, uint32_t offset = 0) const {
    const uint8_t* p = At(field, offset);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  int16_t I16(const std::string& field, uint32_t offset = 0) const { return static_cast<int16_t>(U16(field, offset)); }
  float F32(const std::string& field, uint32_t offset = 0) const {
    const uint32_t bits = U32(field, offset);
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  std::string Text(const std::string& field) const {
    const SaveImageRow row = Row(field);
    const char* p = reinterpret_cast<const char*>(image_ + row.offset);
    // The length stops at the field's end, so a text that fills its field without a terminator is
    // not read past it.
    return std::string(p, strnlen(p, row.size));
  }
  bool AllZero(const std::string& field) const {
    // A field of size 0 has no byte to fail on and gives true.
    for (uint8_t b : Bytes(field))
      if (b != 0) return false;
    return true;
  }

private:
  const uint8_t* image_;
};
