// The ".ssf" grammar: element types and their formats, semantics and their
// indices, the offsets that layout flags give, and where a section begins
// and ends.
#include "graphics/device/vertex_decl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gpu = platform::gpu;
using gpu::Format;

namespace {

// Feeds declaration texts to ParseVertexDecl and compares what it yields with tables of expected
// elements. Input wraps lines in an [INPUT] section; Parse copies the text, calls the parser and
// turns the result into Element values, which compare and print by content. Offsets follow from
// the layout flags, or are kAppend when the flags are 0. Whether a section was found is reported
// apart from its elements, since a section may be found and still be empty.
struct Element {
  std::string semantic;
  uint32_t index;
  Format format;
  uint32_t offset;
  bool operator==(const Element& o) const {
    return semantic == o.semantic && index == o.index && format == o.format && offset == o.offset;
  }
};

// gtest prints elements in failure messages with this operator; without it they would show as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Element& e) {
  return out << "{" << e.semantic << " " << e.index << " " << gpu::FormatName(e.format) << " " << e.offset << "}";
}

constexpr uint32_t kAppend = gpu::kAppendAligned;

// Parses a copy of exactly the text and its zero, so that a read past it
// shows under the sanitizers.
std::vector<Element> Parse(const std::string& text, uint32_t flags, bool* found = nullptr) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  VertexDeclElements decl;
  // The length leaves out the added zero, so the parser may end at the length or at an earlier
  // zero in the text.
  const bool has_section = ParseVertexDecl(buffer.data(), static_cast<uint32_t>(text.size()), flags, &decl);
  if (found != nullptr) *found = has_section;
  std::vector<Element> out;
  for (uint32_t i = 0; i < decl.count; ++i) {
    const gpu::InputElement& e = decl.elements[i];
    // Element has no slot field, so the slot is checked here for every parsed element.
    EXPECT_EQ(e.slot, 0u);
    out.push_back({e.semantic, e.semantic_index, e.format, e.offset});
  }
  return out;
}

std::string Input(const std::vector<std::string>& lines) {
  // The tag with CR LF is 9 bytes, the distance from the tag's start at which the parser takes the
  // first line to begin.
  std::string text = "[INPUT]\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(VertexDecl, TypesAndCountsGiveTheirFormats) {
  struct Case {
    const char* type;
    int count;
    Format format;  // Unknown: the line is skipped
  } cases[] = {
      {"F32", 1, Format::R32_FLOAT},           {"F32", 2, Format::R32G32_FLOAT},
      {"F32", 3, Format::R32G32B32_FLOAT},     {"F32", 4, Format::R32G32B32A32_FLOAT},
      {"S32", 3, Format::R32G32B32_SINT},      {"U32", 2, Format::R32G32_UINT},
      {"F16", 4, Format::R16G16B16A16_FLOAT},  {"S16", 1, Format::R16_SINT},
      {"S16N", 2, Format::R16G16_SNORM},       {"U16", 4, Format::R16G16B16A16_UINT},
      {"U16N", 1, Format::R16_UNORM},          {"S8", 2, Format::R8G8_SINT},
      {"S8N", 4, Format::R8G8B8A8_SNORM},      {"U8", 1, Format::R8_UINT},
      {"U8N", 4, Format::R8G8B8A8_UNORM},
      // Refused: normalised floats and 32-bit types, three 16- or 8-bit
      // components, 8-bit floats, other widths, letters and counts.
      {"F32N", 4, Format::Unknown},            {"F16N", 2, Format::Unknown},
      {"S32N", 1, Format::Unknown},            {"S16", 3, Format::Unknown},
      {"U8N", 3, Format::Unknown},             {"F8", 4, Format::Unknown},
      {"F24", 1, Format::Unknown},             {"X32", 1, Format::Unknown},
      {"F32", 0, Format::Unknown},             {"F32", 5, Format::Unknown},
  };
  for (const Case& c : cases) {
    const std::vector<Element> got =
        Parse(Input({std::string(c.type) + "," + std::to_string(c.count) + ",label,TEXCOORD"}), 0);
    if (c.format == Format::Unknown) {
      EXPECT_TRUE(got.empty()) << c.type << " x" << c.count;
    } else {
      EXPECT_EQ(got, (std::vector<Element>{{"TEXCOORD", 0, c.format, kAppend}})) << c.type << " x" << c.count;
    }
  }
}

TEST(VertexDecl, LayoutFlagsPlaceElementsAtTheVertexPackOffsets) {
  const std::string mesh = Input({"F32,4,p,POSITION", "S8N,4,n,NORMAL", "U8N,4,c,COLOR", "U8N,4,c2,COLOR1",
                                  "F32,2,t,TEXCOORD", "U8N,4,w,BLENDWEIGHT", "U8,4,i,BLENDINDICES"});
  // An offset counts the room of the classes before it, not the size of their formats: TEXCOORD at
  // 28 holds 8 bytes, yet BLENDWEIGHT lies at 44, because the texture class takes 16.
  EXPECT_EQ(Parse(mesh, kMeshLayoutFlags), (std::vector<Element>{{"POSITION", 0, Format::R32G32B32A32_FLOAT, 0},
                                                                 {"NORMAL", 0, Format::R8G8B8A8_SNORM, 16},
                                                                 {"COLOR", 0, Format::R8G8B8A8_UNORM, 20},
                                                                 {"COLOR", 1, Format::R8G8B8A8_UNORM, 24},
                                                                 {"TEXCOORD", 0, Format::R32G32_FLOAT, 28},
                                                                 {"BLENDWEIGHT", 0, Format::R8G8B8A8_UNORM, 44},
                                                                 {"BLENDINDICES", 0, Format::R8G8B8A8_UINT, 48}}));
  // Without flags the device packs them.
  for (const Element& e : Parse(mesh, 0)) EXPECT_EQ(e.offset, kAppend) << e;

  // Flag bits take up room even when no line uses them. With 0x80C1 (bits 0, 6, 7 and 15) there is
  // no POSITION line, but bit 0 still takes 16 bytes, so the colours land at 16, 20 and 24. Line
  // order does not matter either: with 0x0033 TANGENT comes first and gets 32, while POSITIONT
  // after it gets 0. An element whose bit is missing from the flags gets offset 0, as the second
  // TEXCOORD shows.
  struct Case {
    const char* what;
    uint32_t flags;
    std::vector<std::string> lines;
    std::vector<uint32_t> offsets;
  } cases[] = {
      // Bits 8, then 9, which the mesh flags lack.
      {"two texture coordinates", kMeshLayoutFlags, {"F32,2,a,TEXCOORD", "F32,2,b,TEXCOORD1"}, {28, 0}},
      {"three colours take bits 6, 7 and 15", 0x80C1, {"U8N,4,a,COLOR", "U8N,4,b,COLOR", "U8N,4,c,COLOR"},
       {16, 20, 24}},
      {"a name of no class takes bit 15", 0x8001, {"F32,4,p,POSITION", "F32,4,x,CUSTOM"}, {0, 16}},
      {"PSIZE shares the texture bits", 0x0301, {"F32,1,s,PSIZE", "F32,2,t,TEXCOORD"}, {16, 32}},
      {"POSITIONT and TANGENT", 0x0033, {"F32,4,t,TANGENT", "F32,4,p,POSITIONT", "F32,4,b,BINORMAL"}, {32, 0, 36}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> offsets;
    for (const Element& e : Parse(Input(c.lines), c.flags)) offsets.push_back(e.offset);
    EXPECT_EQ(offsets, c.offsets) << c.what;
  }
}

TEST(VertexDecl, LinesAndFields) {
  // After a bare LF the tag line is only 8 bytes, so reading at offset 9 starts with
  // "32,3,p,POSITION", which has no type letter and gives no element. The row with a zero inside
  // passes its length, 43 = 9 + 18 + 1 + 15, because the string constructor would otherwise stop
  // at that zero and the text behind it would never be tested.
  struct Case {
    const char* what;
    std::string text;
    std::vector<Element> elements;
  } cases[] = {
      {"a trailing digit is the index", Input({"F32,2,t,TEXCOORD3"}), {{"TEXCOORD", 3, Format::R32G32_FLOAT, kAppend}}},
      {"only the last digit", Input({"F32,2,t,TEXCOORD12"}), {{"TEXCOORD1", 2, Format::R32G32_FLOAT, kAppend}}},
      {"more fields: the semantic follows the last comma", Input({"F32,2,t,extra,more,NORMAL"}),
       {{"NORMAL", 0, Format::R32G32_FLOAT, kAppend}}},
      {"fewer fields, an empty semantic", Input({"F32,2,TEXCOORD", "F32,2,t,", "", "F32"}), {}},
      {"a bare LF costs the first line its first letter",
       "[INPUT]\nF32,3,p,POSITION\nF32,2,t,TEXCOORD\n", {{"TEXCOORD", 0, Format::R32G32_FLOAT, kAppend}}},
      {"CR or LF end a line", "[INPUT]\r\nF32,3,p,POSITION\rU8N,4,c,COLOR\nF32,2,t,TEXCOORD",
       {{"POSITION", 0, Format::R32G32B32_FLOAT, kAppend},
        {"COLOR", 0, Format::R8G8B8A8_UNORM, kAppend},
        {"TEXCOORD", 0, Format::R32G32_FLOAT, kAppend}}},
      {"the section may come later and ends at the next",
       "[OUTPUT]\r\nF32,4,o,COLOR\r\n[INPUT]\r\nF32,3,p,POSITION\r\n[OUTPUT]\r\nF32,4,o,COLOR\r\n",
       {{"POSITION", 0, Format::R32G32B32_FLOAT, kAppend}}},
      {"the text ends at a zero", std::string("[INPUT]\r\nF32,3,p,POSITION\r\n\0F32,4,o,COLOR\r\n", 43),
       {{"POSITION", 0, Format::R32G32B32_FLOAT, kAppend}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text, 0), c.elements) << c.what;

  std::vector<std::string> many;
  // Only the last digit counts as the index, so i % 10 keeps the names alike. Of these 20 lines
  // the first 16 are taken and the others dropped; the last one taken is i = 15, with index 5.
  for (int i = 0; i < 20; ++i) many.push_back("F32,1,x,TEXCOORD" + std::to_string(i % 10));
  const std::vector<Element> taken = Parse(Input(many), 0);
  ASSERT_EQ(taken.size(), 16u);
  EXPECT_EQ(taken[15].index, 5u);
}

// A text that ends within the 9 bytes after "[INPUT]" has no element, and
// nothing past it is read (the buffer is exactly the text and its zero).
TEST(VertexDecl, ASectionCutShortReadsNothingPastTheText) {
  // In the last text the tag starts at 1, so elements would begin at 1 + 9 = 10, the text's
  // length; the F is passed over with the line end.
  for (const char* text : {"[INPUT]", "[INPUT]\n", "[INPUT]\r\n", "x[INPUT]\nF"}) {
    // Starts as the opposite of the expected answer, so the check cannot pass on the initial
    // value.
    bool found = false;
    EXPECT_TRUE(Parse(text, 0, &found).empty()) << text;
    EXPECT_TRUE(found) << text;
  }
  for (const char* text : {"", "[INPUT", "[input]\r\nF32,3,p,POSITION\r\n"}) {
    bool found = true;
    EXPECT_TRUE(Parse(text, 0, &found).empty()) << text;
    EXPECT_FALSE(found) << text;
  }
}

}  // namespace
