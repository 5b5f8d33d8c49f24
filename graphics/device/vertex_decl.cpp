/*
 * Turns the text declaration beside a vertex shader into a device input layout. VertexDecl derives
 * the path, reads the text and hands it to ParseVertexDecl, which cuts the [INPUT] section into
 * lines; ParseLine turns each usable line into one element, with FormatOf choosing the format and
 * ElementOffset the place. The elements' semantic names point into the text, so the text is freed
 * only after the device call. A mask of taken layout-flag bits lives for one parse and lets
 * repeated semantics take successive places. The device call alone runs under the device
 * semaphore.
 */
#include "graphics/device/vertex_decl.h"

#include <cstring>

#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/sema.h"
#include "core/table/number.h"
#include "core/table/whole_file.h"
#include "graphics/device/graphic_system.h"
#include "model/mesh_data/vertex_pack.h"

namespace gpu = platform::gpu;
using gpu::Format;

namespace {

constexpr char kSection[] = "[INPUT]";
// The section name and the CR LF that ends its line.
constexpr uint32_t kSectionSkip = 9;
constexpr uint32_t kLayoutBits = 16;

// The semantics that may take each layout-flag bit.
const char* const kPositionNames[] = {"POSITION", "POSITIONT", nullptr};
const char* const kNormalNames[] = {"NORMAL", "TANGENT", "BINORMAL", nullptr};
const char* const kColorNames[] = {"COLOR", nullptr};
const char* const kTexcoordNames[] = {"TEXCOORD", "PSIZE", nullptr};
const char* const kWeightNames[] = {"BLENDWEIGHT", nullptr};
const char* const kIndexNames[] = {"BLENDINDICES", nullptr};
// Bits 0 to 3 hold positions, 4 and 5 normals, 6 and 7 colours, 8 to 11 texture coordinates, 12
// and 13 weights, 14 and 15 indices. A class that spans several bits serves repeated semantics:
// the first COLOR takes bit 6, the second bit 7.
const char* const* const kBitClasses[kLayoutBits] = {
    kPositionNames, kPositionNames, kPositionNames, kPositionNames, kNormalNames,   kNormalNames,
    kColorNames,    kColorNames,    kTexcoordNames, kTexcoordNames, kTexcoordNames, kTexcoordNames,
    kWeightNames,   kWeightNames,   kIndexNames,    kIndexNames,
};

// Compares whole names, so a trailing index digit has to be cut off before the call; each list
// ends at its null entry.
bool InClass(const char* const* names, const char* semantic) {
  for (; *names != nullptr; ++names)
    if (std::strcmp(*names, semantic) == 0) return true;
  return false;
}

// Formats by component count 1 to 4 (3 exists only for 32-bit types).
struct FormatRow {
  Format by_count[4];
};
constexpr Format kNone = Format::Unknown;
constexpr FormatRow kFloat32 = {{Format::R32_FLOAT, Format::R32G32_FLOAT, Format::R32G32B32_FLOAT,
                                 Format::R32G32B32A32_FLOAT}};
constexpr FormatRow kSint32 = {{Format::R32_SINT, Format::R32G32_SINT, Format::R32G32B32_SINT,
                                Format::R32G32B32A32_SINT}};
constexpr FormatRow kUint32 = {{Format::R32_UINT, Format::R32G32_UINT, Format::R32G32B32_UINT,
                                Format::R32G32B32A32_UINT}};
// The empty third entry makes a line such as F16 with count 3 unusable; it is skipped, not widened
// to four components.
constexpr FormatRow kFloat16 = {{Format::R16_FLOAT, Format::R16G16_FLOAT, kNone, Format::R16G16B16A16_FLOAT}};
constexpr FormatRow kSint16 = {{Format::R16_SINT, Format::R16G16_SINT, kNone, Format::R16G16B16A16_SINT}};
constexpr FormatRow kSnorm16 = {{Format::R16_SNORM, Format::R16G16_SNORM, kNone, Format::R16G16B16A16_SNORM}};
constexpr FormatRow kUint16 = {{Format::R16_UINT, Format::R16G16_UINT, kNone, Format::R16G16B16A16_UINT}};
constexpr FormatRow kUnorm16 = {{Format::R16_UNORM, Format::R16G16_UNORM, kNone, Format::R16G16B16A16_UNORM}};
constexpr FormatRow kSint8 = {{Format::R8_SINT, Format::R8G8_SINT, kNone, Format::R8G8B8A8_SINT}};
constexpr FormatRow kSnorm8 = {{Format::R8_SNORM, Format::R8G8_SNORM, kNone, Format::R8G8B8A8_SNORM}};
constexpr FormatRow kUint8 = {{Format::R8_UINT, Format::R8G8_UINT, kNone, Format::R8G8B8A8_UINT}};
constexpr FormatRow kUnorm8 = {{Format::R8_UNORM, Format::R8G8_UNORM, kNone, Format::R8G8B8A8_UNORM}};

// The row of a type; null for a type the device has no format for
// (normalised floats, 32-bit normalised integers, 8-bit floats, other widths
// and letters).
const FormatRow* RowOf(char letter, int32_t width, bool normalised) {
  switch (width) {
    case 32:
      if (normalised) return nullptr;
      return letter == 'F' ? &kFloat32 : letter == 'S' ? &kSint32 : letter == 'U' ? &kUint32 : nullptr;
    case 16:
      if (letter == 'F') return normalised ? nullptr : &kFloat16;
      if (letter == 'S') return normalised ? &kSnorm16 : &kSint16;
      if (letter == 'U') return normalised ? &kUnorm16 : &kUint16;
      return nullptr;
    case 8:
      if (letter == 'S') return normalised ? &kSnorm8 : &kSint8;
      if (letter == 'U') return normalised ? &kUnorm8 : &kUint8;
      return nullptr;
    default:
      return nullptr;
  }
}

Format FormatOf(const char* type, int32_t count) {
  if (count < 1 || count > 4) return kNone;
  const char letter = type[0];
  // An empty type stops here, because type + 1 would lie past its terminating zero.
  if (letter == '\0') return kNone;
  const int32_t width = StrToIntDecimal(type + 1);
  // The width's digits run up to the 'N' of a normalised type.
  const char* after = type + 1;
  while (*after >= '0' && *after <= '9') ++after;
  // For U8N with count 4 the letter is U, the width 8 and the N is found after the digits, which
  // gives R8G8B8A8_UNORM.
  const FormatRow* row = RowOf(letter, width, *after == 'N');
  return row != nullptr ? row->by_count[count - 1] : kNone;
}

// The offset of a named element among the layout flags: the first bit not
// yet taken whose semantics hold the name, else bit 15.
uint32_t ElementOffset(const char* semantic, uint32_t layout_flags, uint32_t* taken) {
  uint32_t bit = kLayoutBits - 1;
  for (uint32_t b = 0; b < kLayoutBits; ++b) {
    // The choice depends on the order of the lines and not on layout_flags, which only
    // VertexElementOffset sees. With flags 0x51d1 a POSITION, a NORMAL and two COLOR lines take
    // bits 0, 4, 6 and 7, all of them set in the flags.
    if ((*taken & (1u << b)) == 0 && InClass(kBitClasses[b], semantic)) {
      bit = b;
      break;
    }
  }
  *taken |= 1u << bit;
  return VertexElementOffset(layout_flags, 1u << bit);
}

// One element line, cut in place; false when it is to be skipped.
bool ParseLine(char* line, uint32_t layout_flags, uint32_t* taken, gpu::InputElement* element) {
  char* fields[3] = {};
  uint32_t commas = 0;
  char* last_comma = nullptr;
  for (char* p = line; *p != '\0'; ++p) {
    if (*p != ',') continue;
    // For F32,3,pos,TEXCOORD1 the fields start at 3, pos and TEXCOORD1, and line itself is the
    // type. Only the first three starts are kept, but the semantic follows the last comma, so
    // extra fields in between are ignored.
    if (commas < 3) fields[commas] = p + 1;
    ++commas;
    last_comma = p;
  }
  if (commas < 3) return false;
  char* semantic = last_comma + 1;
  if (*semantic == '\0') return false;
  // Cut the type and count fields at their commas.
  fields[0][-1] = '\0';
  fields[1][-1] = '\0';
  const Format format = FormatOf(line, StrToIntDecimal(fields[0]));
  if (format == kNone) return false;

  uint32_t index = 0;
  const size_t length = std::strlen(semantic);
  // TEXCOORD1 becomes TEXCOORD with index 1. The digit is cut before ElementOffset compares the
  // name; only one digit is taken, so TEXCOORD12 becomes TEXCOORD1 with index 2.
  if (semantic[length - 1] >= '0' && semantic[length - 1] <= '9') {
    index = static_cast<uint32_t>(semantic[length - 1] - '0');
    semantic[length - 1] = '\0';
  }
  // All refusals lie above this point, so a skipped line neither fills an element nor takes a
  // layout bit.
  element->semantic = semantic;
  element->semantic_index = index;
  element->format = format;
  element->slot = 0;
  element->offset = layout_flags == 0 ? gpu::kAppendAligned : ElementOffset(semantic, layout_flags, taken);
  return true;
}

}  // namespace

bool ParseVertexDecl(char* text, uint32_t length, uint32_t layout_flags, VertexDeclElements* out) {
  out->count = 0;
  const size_t end = strnlen(text, length);
  const char* found = nullptr;
  for (size_t at = 0; at + sizeof(kSection) - 1 <= end && found == nullptr; ++at)
    if (std::memcmp(text + at, kSection, sizeof(kSection) - 1) == 0) found = text + at;
  if (found == nullptr) return false;

  size_t at = static_cast<size_t>(found - text) + kSectionSkip;
  // A section name at the very end, without its CR LF, would put the start past the end; clamped,
  // the section is just empty and the parse still succeeds with no elements.
  if (at > end) at = end;
  const char* bracket = static_cast<const char*>(std::memchr(text + at, '[', end - at));
  const size_t stop = bracket != nullptr ? static_cast<size_t>(bracket - text) : end;
  uint32_t taken = 0;
  while (at < stop && out->count < kMaxDeclElements) {
    size_t line_end = at;
    while (line_end < stop && text[line_end] != '\r' && text[line_end] != '\n') ++line_end;
    // The line is cut where it ends; at the section's end that is the '['
    // or the terminating zero, which nothing reads after.
    text[line_end] = '\0';
    if (ParseLine(text + at, layout_flags, &taken, &out->elements[out->count])) ++out->count;
    // Stepping over one character means a CR LF leaves an empty line at the LF; it has no commas,
    // so ParseLine skips it.
    at = line_end + 1;
  }
  return true;
}

gpu::InputLayout* VertexDecl(const char* shader_path, const void* bytecode, uint32_t size, uint32_t layout_flags) {
  GraphicSystem* gs = GetGraphicSystem();
  if (shader_path == nullptr || gs == nullptr || gs->device == nullptr) return nullptr;

  // The extension of the file name (not of a folder) becomes ".ssf".
  char path[kPathChars];
  const size_t length = std::strlen(shader_path);
  size_t stem = length;
  // The scan runs back from the end and stops at a folder separator, so fx.v1/basic has no
  // extension to replace and becomes fx.v1/basic.ssf.
  for (size_t i = length; i > 0 && shader_path[i - 1] != '/' && shader_path[i - 1] != '\\'; --i) {
    if (shader_path[i - 1] == '.') {
      stem = i - 1;
      break;
    }
  }
  if (stem + 4 >= sizeof(path)) return nullptr;
  std::memcpy(path, shader_path, stem);
  std::memcpy(path + stem, ".ssf", 5);

  uint32_t text_size = 0;
  auto* text = reinterpret_cast<char*>(ReadWholeFile(path, 1, "tmp", kMemBack, &text_size));
  if (text == nullptr) return nullptr;
  VertexDeclElements decl;
  gpu::InputLayout* layout = nullptr;
  if (ParseVertexDecl(text, text_size, layout_flags, &decl) && decl.count > 0) {
    SemaGuard lock(gs->device_sema);
    if (gpu::Failed(gs->device->CreateInputLayout(decl.elements, decl.count, bytecode, size, &layout)))
      layout = nullptr;
  }
  MemFree(text);
  return layout;
}
