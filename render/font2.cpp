#include "render/font2.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/file/bad_data.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/table/number.h"
#include "core/table/whole_file.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_blocks.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"
#include "render/text_encoding.h"

namespace {

constexpr int32_t kPitchWithoutFont = 16;
constexpr uint32_t kHeaderBytes = 16;
constexpr uint32_t kGlyphHeaderBytes = 5;
constexpr int32_t kRunCodes = kFont2KeyCodes - 1;
constexpr int32_t kCacheWidth = 512;
constexpr int32_t kCacheMinHeight = 16;
constexpr int32_t kCacheFormat = 10;
constexpr int32_t kPaletteEntries = 256;
// What the pixel read-back reports: the writable layout and the texel kinds
// the glyphs are written into.
constexpr uint32_t kWritableLayout = 0x800;
constexpr uint32_t kTexelAlpha8 = 0x1;
constexpr uint32_t kTexelAlpha4 = 0x8;
constexpr uint32_t kTexelArgb = 0x10;
// Strings shorter than this convert on the stack.
constexpr size_t kStackCodes = 256;

// Names the cache textures: the program's fonts are counted from 0.
uint32_t g_font_instances = 0;

struct Glyph {
  int32_t width;
  int32_t rows;
  int32_t top;
  int32_t bearing;
  int32_t advance;
  const uint8_t* coverage;
};

bool HasFont(const Font2& font) { return font.font_data != nullptr; }
int32_t BaseSize(const Font2& font) { return font.header[0]; }

// The code's glyph, or false when the code is beyond the count or its record
// or bitmap does not lie within the font: such codes are passed over.
bool FindGlyph(const Font2& font, uint16_t code, Glyph* glyph) {
  if (code >= font.glyph_count) return false;
  const uint64_t offset = LoadLe32(font.glyph_offsets + size_t{code} * 4);
  if (offset + kGlyphHeaderBytes > font.font_bytes) return false;
  const uint8_t* record = font.font_data + offset;
  glyph->width = record[0];
  glyph->rows = record[1];
  glyph->top = static_cast<int8_t>(record[2]);
  glyph->bearing = static_cast<int8_t>(record[3]);
  glyph->advance = record[4];
  const uint64_t bitmap = (uint64_t(glyph->width) * uint64_t(glyph->rows) + 1) / 2;
  if (offset + kGlyphHeaderBytes + bitmap > font.font_bytes) return false;
  glyph->coverage = record + kGlyphHeaderBytes;
  return true;
}

// Width of a glyph's cell at a fixed pitch: half the pitch for half-width codes.
int64_t CellWidth(const Glyph& glyph, uint16_t code, int32_t pitch) {
  const int64_t least = code >= kGlyphCodeFullWidth ? pitch : pitch / 2;
  return std::max<int64_t>(glyph.width, least);
}

// The pen's way over a row of glyphs in font texels, one rule for cutting
// runs, rendering and measuring. In proportional spacing a first glyph that
// reaches left of the pen counts its advance only, and its bearing becomes
// the lead-in.
struct PenWay {
  int64_t sum = 0;
  int32_t lead_in = 0;

  int64_t Of(const Glyph& glyph, uint16_t code, int32_t pitch) const {
    if (pitch > 0) return CellWidth(glyph, code, pitch);
    if (sum == 0 && glyph.bearing < 0) return glyph.advance;
    return glyph.bearing + glyph.advance;
  }
  void Add(const Glyph& glyph, uint16_t code, int32_t pitch) {
    const int64_t advance = Of(glyph, code, pitch);
    if (pitch == 0 && sum == 0 && glyph.bearing < 0) lead_in = glyph.bearing;
    sum += advance;
  }
};

PenWay MeasureWay(const Font2& font, const uint16_t* codes, size_t count) {
  PenWay way;
  Glyph glyph;
  for (size_t i = 0; i < count; ++i)
    if (FindGlyph(font, codes[i], &glyph)) way.Add(glyph, codes[i], font.pitch);
  return way;
}

size_t CodeCount(const uint16_t* codes) {
  size_t n = 0;
  while (codes[n] != kGlyphCodeEnd) ++n;
  return n;
}

float Clamp01(float v) { return !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v; }

CTexMgr* TexMgrOf(const Font2& font) { return font.graphics != nullptr ? font.graphics->tex_mgr : nullptr; }

// ---- fixed-pitch placement -------------------------------------------------------

enum class CellPlace { Left, Right, Centre };

// Punctuation that sits against one side of its cell: commas and stops at
// the left, opening brackets at the right, closing ones at the left.
CellPlace PlaceInCell(uint16_t code) {
  if ((code >= 159 && code <= 162) || code == 168 || code == 169 || (code >= 232 && code <= 234) || code == 737)
    return CellPlace::Left;
  if (code >= 195 && code <= 216) return code % 2 != 0 ? CellPlace::Right : CellPlace::Left;
  if (code == 736) return CellPlace::Right;
  return CellPlace::Centre;
}

// ---- writing coverage ------------------------------------------------------------

// A coverage value over the alpha already there. The value's nibble decides
// which way the 8-bit forms round up.
inline uint32_t AddCoverage8(uint32_t alpha, uint32_t v, bool high_nibble) {
  const uint32_t sum = high_nibble ? (v * 16 + alpha) | v : (alpha + v) | (v * 16);
  return std::min<uint32_t>(sum, 255);
}

template <uint32_t Kind>
struct Texel;

template <>
struct Texel<kTexelAlpha8> {
  static constexpr size_t kBytes = 1;
  static void Add(uint8_t* t, uint32_t v, bool high) { *t = static_cast<uint8_t>(AddCoverage8(*t, v, high)); }
};

template <>
struct Texel<kTexelAlpha4> {
  static constexpr size_t kBytes = 2;
  static void Add(uint8_t* t, uint32_t v, bool) {
    const uint32_t alpha = std::min<uint32_t>(v + (LoadLe16(t) >> 12), 15);
    StoreLe16(t, static_cast<uint16_t>(alpha * 4096 + 0xFFF));
  }
};

template <>
struct Texel<kTexelArgb> {
  static constexpr size_t kBytes = 4;
  static void Add(uint8_t* t, uint32_t v, bool high) {
    StoreLe32(t, AddCoverage8(LoadLe32(t) >> 24, v, high) << 24 | 0xFFFFFF);
  }
};

struct Image {
  uint8_t* texels;
  int32_t width;
  int32_t height;
};

// The glyph's bitmap with its left column at x. Rows outside the image pass
// their values over.
template <uint32_t Kind>
void WriteGlyph(const Image& image, const Glyph& glyph, int32_t x) {
  size_t value = 0;
  const int32_t end_row = std::min(glyph.top + glyph.rows, image.height);
  for (int32_t row = std::min(glyph.top, image.height); row < end_row; ++row) {
    if (row < 0) {
      value += size_t(glyph.width);
      continue;
    }
    uint8_t* t = image.texels + (size_t(row) * size_t(image.width) + size_t(x)) * Texel<Kind>::kBytes;
    for (int32_t col = 0; col < glyph.width; ++col, ++value, t += Texel<Kind>::kBytes) {
      const bool high = (value & 1) != 0;
      const uint32_t v = (glyph.coverage[value / 2] >> (high ? 4 : 0)) & 0xF;
      Texel<Kind>::Add(t, v, high);
    }
  }
}

void WriteGlyphOfKind(uint32_t kind, const Image& image, const Glyph& glyph, int32_t x) {
  switch (kind) {
    case kTexelAlpha8: WriteGlyph<kTexelAlpha8>(image, glyph, x); break;
    case kTexelAlpha4: WriteGlyph<kTexelAlpha4>(image, glyph, x); break;
    default: WriteGlyph<kTexelArgb>(image, glyph, x); break;
  }
}

size_t TexelBytes(const TexPixelInfo& info) {
  switch (info.format_bit) {
    case kTexelAlpha8: return info.bpp == 8 ? 1 : 0;
    case kTexelAlpha4: return info.bpp == 16 ? 2 : 0;
    case kTexelArgb: return info.bpp == 32 ? 4 : 0;
    default: return 0;
  }
}

struct Rendered {
  int32_t width;
  int32_t height;
  int32_t lead_in;
};

// The end of a run's pen and its lead-in.
struct RunEnd {
  int64_t pen = 0;
  int32_t lead_in = 0;
};

// Lays the run out on a line of a texture `line_width` texels wide and
// `height` rows high, handing each glyph that has a place to
// `place(glyph, x)` with the column of its bitmap's left edge, in order.
// The glyphs of a run write at most twice as many coverage values as the
// texture has texels, which glyphs of a sound font never come near: the
// rest of a run that piles glyphs onto one place beyond that is cut off.
template <class Place>
RunEnd LayOutRun(const Font2& font, const uint16_t* codes, size_t count, int32_t line_width, int32_t height,
                 Place&& place) {
  RunEnd end;
  int64_t values_left = int64_t{2} * line_width * height;
  Glyph glyph;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t code = codes[i];
    if (!FindGlyph(font, code, &glyph)) continue;
    int64_t bearing = glyph.bearing;
    int64_t advance = glyph.advance;
    if (font.pitch > 0) {
      const int64_t cell = CellWidth(glyph, code, font.pitch);
      if (bearing + advance != cell) {
        switch (PlaceInCell(code)) {
          case CellPlace::Left:
            bearing = 0;
            advance = cell;
            break;
          case CellPlace::Right:
            advance = glyph.width;
            bearing = cell - glyph.width;
            break;
          case CellPlace::Centre:
            bearing = (cell - glyph.width) / 2;
            advance = cell - bearing;
            break;
        }
      }
    }
    // The rest of a run that leaves the line is cut off.
    if (end.pen + bearing + glyph.width > line_width - 1) break;
    const int64_t rows = std::clamp(glyph.top + glyph.rows, 0, height) - std::clamp(glyph.top, 0, height);
    values_left -= int64_t{glyph.width} * rows;
    if (values_left < 0) break;
    int64_t x = end.pen + bearing;
    if (x < 0) {
      x = 0;
      end.lead_in = static_cast<int32_t>(bearing);
    }
    place(glyph, static_cast<int32_t>(x));
    end.pen = x + advance;
  }
  return end;
}

// The line a run clears before its glyphs are written: as wide as the run
// measures and half a cell more, and a row more than the base size.
struct ClearedLine {
  int32_t width;
  int32_t rows;
};

ClearedLine LineToClear(const Font2& font, const uint16_t* codes, size_t count, int32_t width, int32_t height) {
  const int32_t base = BaseSize(font);
  const PenWay measured = MeasureWay(font, codes, count);
  return {static_cast<int32_t>(std::clamp<int64_t>(measured.lead_in + measured.sum + base / 2, 0, width)),
          std::min(base + 1, height)};
}

Rendered Finish(const Font2& font, const RunEnd& end, int32_t width) {
  return {static_cast<int32_t>(std::clamp<int64_t>(end.pen, 0, width)), BaseSize(font), end.lead_in};
}

// Renders the run into any texture whose texels can be read back and
// written again: the line is cleared, and each glyph's coverage is added to
// what its texels hold.
Rendered RenderRun(Font2& font, int32_t texture, const uint16_t* codes, size_t count, bool reset_palette) {
  const int32_t base = BaseSize(font);
  const Rendered nothing{0, base, 0};
  CTexMgr* tex = TexMgrOf(font);
  TexPixelInfo info{};
  if (tex == nullptr || tex->ReadPixels(texture, &info) == 0) return nothing;
  const size_t texel_bytes = TexelBytes(info);
  if (info.layout_bit != kWritableLayout || texel_bytes == 0 || info.data == nullptr || info.width < 1 ||
      info.height < 1) {
    tex->WritePixels(texture, &info);
    return nothing;
  }
  const Image image{info.data, info.width, info.height};
  const uint32_t kind = info.format_bit;

  const ClearedLine line = LineToClear(font, codes, count, image.width, image.height);
  for (int32_t row = 0; row < line.rows; ++row)
    std::memset(image.texels + size_t(row) * size_t(image.width) * texel_bytes, 0, size_t(line.width) * texel_bytes);
  if (reset_palette && kind == kTexelAlpha8) tex->UploadPixels(texture, font.palette, kPaletteEntries);

  const RunEnd end = LayOutRun(font, codes, count, image.width, image.height,
                               [&](const Glyph& glyph, int32_t x) { WriteGlyphOfKind(kind, image, glyph, x); });
  tex->WritePixels(texture, &info);
  return Finish(font, end, image.width);
}

// Renders the run into a cache cell's texture: its line cleared and its
// glyphs written over it, together with whatever the cell's previous run
// had written, so the texture holds the run alone. Only that area is
// written; nothing is read back.
Rendered RenderCell(Font2& font, Font2Cell& cell, const uint16_t* codes, size_t count) {
  const int32_t base = BaseSize(font);
  CTexMgr* tex = TexMgrOf(font);
  const int32_t width = tex != nullptr ? tex->GetWidth(cell.texture) : 0;
  const int32_t height = tex != nullptr ? tex->GetHeight(cell.texture) : 0;
  if (width < 1 || height < 1) return {0, base, 0};

  const ClearedLine line = LineToClear(font, codes, count, width, height);
  int32_t area_width = std::max(line.width, cell.written_width);
  int32_t area_rows = std::max(line.rows, cell.written_rows);
  LayOutRun(font, codes, count, width, height, [&](const Glyph& glyph, int32_t x) {
    area_width = std::max(area_width, x + glyph.width);
    area_rows = std::max(area_rows, std::min(glyph.top + glyph.rows, height));
  });
  area_width = std::min(area_width, width);
  area_rows = std::min(area_rows, height);

  TexWorkBlock texels;
  constexpr size_t kCellTexelBytes = Texel<kTexelArgb>::kBytes;
  const size_t bytes = size_t(area_width) * size_t(area_rows) * kCellTexelBytes;
  if (bytes == 0 || !texels.Allocate(bytes, "font2cell")) return {0, base, 0};
  std::memset(texels.Data(), 0, bytes);
  // The cell's texels are red, green, blue, alpha bytes: white with the
  // coverage in alpha is the 32-bit texel kind's little-endian word.
  const Image image{texels.Data(), area_width, area_rows};
  const RunEnd end = LayOutRun(font, codes, count, width, height,
                               [&](const Glyph& glyph, int32_t x) { WriteGlyph<kTexelArgb>(image, glyph, x); });
  if (tex->WriteRgbaArea(cell.texture, 0, 0, area_width, area_rows, area_width * int32_t{kCellTexelBytes},
                         texels.Data()) == 0)
    return {0, base, 0};
  cell.written_width = area_width;
  cell.written_rows = area_rows;
  return Finish(font, end, width);
}

// ---- the cache ---------------------------------------------------------------------

uint32_t NextStamp(Font2& font) {
  const uint32_t stamp = font.use_counter;
  if (++font.use_counter == 0) font.use_counter = 1;
  return stamp;
}

bool KeyMatches(const Font2Cell& cell, const uint16_t* codes, size_t count, int32_t pitch) {
  return cell.pitch == pitch && cell.key[0] == codes[0] && cell.key[count] == kGlyphCodeEnd &&
         std::memcmp(cell.key, codes, count * sizeof(uint16_t)) == 0;
}

// Whether the cell was used since the use counter stood at `first`.
bool UsedSince(const Font2& font, const Font2Cell& cell, uint32_t first) {
  return cell.stamp != 0 && cell.stamp - first < font.use_counter - first;
}

// The cell holding the run, rendering it into the idle cell used longest
// ago when none does; null when no cell is idle. A cell that an earlier run
// of the same draw (which began with the use counter at `draw_first`) used
// is not idle, whether or not its quad was recorded: the quad shows the
// cell's texture as it is when the GPU draws it.
const Font2Cell* CellForRun(Font2& font, const uint16_t* codes, size_t count, uint32_t draw_first) {
  for (int32_t i = 0; i < font.capacity; ++i) {
    Font2Cell& cell = font.cells[i];
    if (KeyMatches(cell, codes, count, font.pitch)) {
      cell.stamp = NextStamp(font);
      return &cell;
    }
  }
  const uint32_t stamp = NextStamp(font);
  const CTexMgr* tex = TexMgrOf(font);
  Font2Cell* oldest = nullptr;
  for (int32_t i = 0; tex != nullptr && i < font.capacity; ++i) {
    Font2Cell& cell = font.cells[i];
    if ((oldest == nullptr || stamp - cell.stamp > stamp - oldest->stamp) && tex->IsIdle(cell.texture) != 0 &&
        !UsedSince(font, cell, draw_first))
      oldest = &cell;
  }
  if (oldest == nullptr) return nullptr;
  uint16_t key[kFont2KeyCodes];
  std::memcpy(key, codes, count * sizeof(uint16_t));
  key[count] = kGlyphCodeEnd;
  const Rendered rendered = RenderCell(font, *oldest, key, count);
  oldest->width = rendered.width;
  oldest->height = rendered.height;
  std::memcpy(oldest->key, key, sizeof(key));
  oldest->stamp = stamp;
  oldest->pitch = font.pitch;
  return oldest;
}

// What one draw call hands every run's quad.
struct QuadStyle {
  int32_t y;
  uint8_t r, g, b, a;
  uint16_t depth;
  float size;
  float scale;  // pixels per font texel across
  int32_t slant;
};

// The cell's line as one quad with its left edge at x0: a strip of two
// triangles, the top edge leaning `slant` pixels right.
void DrawRunQuad(CTexMgr& tex, const Font2Cell& cell, float x0, const QuadStyle& s) {
  const float w = float(cell.width + 1);
  const float right = x0 + w * s.scale;
  const float top = float(s.y);
  const float bottom = top + s.size;
  const float slant = float(s.slant);
  const float h = float(cell.height);
  const SpriteVertex quad[4] = {
      {0.0f, 0.0f, s.r, s.g, s.b, s.a, x0 + slant, top, s.depth, 0},
      {w, 0.0f, s.r, s.g, s.b, s.a, right + slant, top, s.depth, 0},
      {0.0f, h, s.r, s.g, s.b, s.a, x0, bottom, s.depth, 0},
      {w, h, s.r, s.g, s.b, s.a, right, bottom, s.depth, 0},
  };
  tex.DrawPrimitives(cell.texture, quad, 2, 0, kPrimTriangleStrip);
}

// ---- strings -------------------------------------------------------------------------

// Converts the string into glyph codes, on the stack when it is short, and
// hands them to `use`. 0 when the codes cannot be had.
template <typename Use>
int32_t WithCodes(const char* text, bool utf8, const char* tag, Use use) {
  const size_t length = std::strlen(text);
  if (length >= (UINT32_MAX - 2) / 2) return 0;
  uint16_t stack[kStackCodes];
  uint16_t* codes = stack;
  if (length >= kStackCodes) {
    codes = static_cast<uint16_t*>(MemAlloc(static_cast<uint32_t>(length * 2 + 2), tag));
    if (codes == nullptr) return 0;
  }
  const int32_t room = static_cast<int32_t>(std::min<size_t>(length + 1, INT32_MAX));
  if (utf8)
    Utf8ToGlyphCodes(codes, text, room, nullptr);
  else
    SjisToGlyphCodes(codes, text, room, nullptr);
  const int32_t result = use(codes);
  if (codes != stack) MemFree(codes);
  return result;
}

bool ReadsAsUtf8(const char* text) { return DetectTextEncoding(text) == kTextEncodingUtf8; }

int32_t DrawString(Font2* font, int32_t x, int32_t y, const char* text, bool utf8, uint32_t colour, float depth,
                   float alpha, float size, float xscale, int32_t slant) {
  if (font == nullptr || text == nullptr || !HasFont(*font)) return 0;
  return WithCodes(text, utf8, utf8 ? "cfm2tmp4" : "cfm2tmp3", [&](const uint16_t* codes) {
    return Font2DrawCodes(font, x, y, codes, colour, depth, alpha, size, xscale, slant);
  });
}

int32_t MeasureString(const Font2* font, const char* text, bool utf8, float size, int32_t* width, int32_t* height,
                      int32_t* lead_in, float xscale) {
  if (font == nullptr || text == nullptr || !HasFont(*font)) return 0;
  return WithCodes(text, utf8, utf8 ? "cfm2tmp2" : "cfm2tmp1", [&](const uint16_t* codes) {
    return Font2MeasureCodes(font, codes, size, width, height, lead_in, xscale);
  });
}

// ---- start-up -----------------------------------------------------------------------

// Takes the file as the font when it holds a header with a base size.
void LoadFont(Font2& font, const char* path) {
  if (path == nullptr) return;
  uint32_t bytes = 0;
  uint8_t* data = ReadWholeFile(path, 0, "FontData", kMemFront, &bytes);
  if (data == nullptr) {
    ReportBadData(path, "cannot be read");
    return;
  }
  if (bytes < kHeaderBytes || data[0] == 0) {
    if (bytes < kHeaderBytes) {
      ReportBadData(path, "%u bytes, shorter than the %u-byte header", bytes, kHeaderBytes);
    } else {
      ReportBadData(path, "base size 0 at byte 0");
    }
    MemFree(data);
    return;
  }
  font.font_data = data;
  font.font_bytes = bytes;
  font.header = data;
  font.glyph_offsets = data + kHeaderBytes;
  const uint32_t count = LoadLe16(data + 2);
  font.glyph_count = std::min<uint32_t>(count, (bytes - kHeaderBytes) / 4);
  if (font.glyph_count < count) {
    ReportBadData(path, "%u glyphs at byte 2, room for the offsets of %u", count, font.glyph_count);
    return;
  }
  // Such glyphs are passed over when drawn; the file is said once here.
  Glyph glyph;
  for (uint32_t code = 0; code < font.glyph_count; ++code) {
    if (FindGlyph(font, static_cast<uint16_t>(code), &glyph)) continue;
    ReportBadData(path, "glyph %u at byte %u runs past the end", code, LoadLe32(font.glyph_offsets + size_t{code} * 4));
    return;
  }
}

// Power of two of the cache textures' height: the base size's, 16 at least.
int32_t CacheHeight(int32_t base) {
  int32_t height = kCacheMinHeight;
  while (height < base) height *= 2;
  return height;
}

bool MakeCache(Font2& font) {
  font.cells = static_cast<Font2Cell*>(MemAlloc(uint32_t(font.capacity) * sizeof(Font2Cell), "Font2Cache"));
  font.palette = static_cast<uint32_t*>(MemAlloc(kPaletteEntries * sizeof(uint32_t), "Font2PP"));
  if (font.cells == nullptr || font.palette == nullptr) return false;
  for (uint32_t i = 0; i < kPaletteEntries; ++i) font.palette[i] = i << 24 | 0xFFFFFF;
  CTexMgr* tex = TexMgrOf(font);
  const int32_t height = CacheHeight(BaseSize(font));
  for (int32_t i = 0; i < font.capacity; ++i) {
    Font2Cell& cell = font.cells[i];
    cell = Font2Cell{};
    cell.texture = -1;
    cell.key[0] = kGlyphCodeEnd;
    if (tex == nullptr) continue;
    char name[16];
    std::snprintf(name, sizeof(name), "*f%03x%03x", unsigned(font.instance_id) & 0xFFF, unsigned(i));
    cell.texture = tex->Create(name, kCacheWidth, height, nullptr, nullptr, kCacheFormat, 0);
    tex->UploadPixels(cell.texture, font.palette, kPaletteEntries);
  }
  return true;
}

void FreeIfSet(void* block) {
  if (block != nullptr) MemFree(block);
}

}  // namespace

bool Font2Init(Font2* font, GraphicSystem* graphics, int32_t capacity, const char* font_path,
               const char* sjis_to_utf8_path, const char* utf8_to_sjis_path) {
  font->kind = 1;
  font->graphics = graphics;
  font->capacity = std::clamp(capacity, 1, kFont2MaxCells);
  font->cells = nullptr;
  font->font_data = nullptr;
  font->header = nullptr;
  font->glyph_offsets = nullptr;
  font->font_bytes = 0;
  font->glyph_count = 0;
  font->palette = nullptr;
  font->use_counter = 1;
  font->active = 1;
  font->instance_id = static_cast<int32_t>(g_font_instances++);

  LoadFont(*font, font_path);
  if (sjis_to_utf8_path != nullptr) LoadSjisToUtf8Table(sjis_to_utf8_path);
  if (utf8_to_sjis_path != nullptr) LoadUtf8ToSjisTable(utf8_to_sjis_path);

  // Without the memory for its cache a font draws nothing, as without a file.
  if (HasFont(*font) && !MakeCache(*font)) {
    FreeIfSet(font->cells);
    FreeIfSet(font->palette);
    MemFree(font->font_data);
    font->cells = nullptr;
    font->palette = nullptr;
    font->font_data = nullptr;
    font->header = font->glyph_offsets = nullptr;
    font->font_bytes = font->glyph_count = 0;
  }
  if (HasFont(*font)) {
    font->pitch = 0;
    return true;
  }
  font->capacity = 0;
  font->pitch = kPitchWithoutFont;
  return GetSjisToUtf8Table() != nullptr && GetUtf8ToSjisTable() != nullptr;
}

int32_t Font2SetSize(Font2* font, int32_t percent) {
  if (!HasFont(*font)) {
    font->pitch = kPitchWithoutFont;
    return 0;
  }
  int64_t pitch = int64_t{BaseSize(*font)} * std::max(percent, 0) / 100;
  if (percent >= 1 && pitch < 1) pitch = 1;
  font->pitch = static_cast<int32_t>(std::min<int64_t>(pitch, INT32_MAX));
  return 0;
}

int32_t Font2DrawCodes(Font2* font, int32_t x, int32_t y, const uint16_t* codes, uint32_t colour, float depth,
                       float alpha, float size, float xscale, int32_t slant) {
  if (font->cells == nullptr || font->capacity < 1 || codes == nullptr || codes[0] == kGlyphCodeEnd) return 0;
  CTexMgr* tex = TexMgrOf(*font);
  const int32_t base = BaseSize(*font);
  QuadStyle style;
  style.y = y;
  style.r = static_cast<uint8_t>(colour >> 16);
  style.g = static_cast<uint8_t>(colour >> 8);
  style.b = static_cast<uint8_t>(colour);
  style.a = static_cast<uint8_t>(Clamp01(alpha) * 255.0f);
  style.depth = static_cast<uint16_t>((1.0f - Clamp01(depth)) * 65535.0f);
  style.size = size;
  style.scale = size * xscale / float(base);
  style.slant = slant;
  const int64_t budget = kCacheWidth - base / 2;
  const uint32_t draw_first = font->use_counter;
  const float start = float(x);
  float pen = start;

  const uint16_t* chunk = codes;
  while (*chunk != kGlyphCodeEnd) {
    size_t chunk_codes = 0;
    while (chunk_codes < size_t(kRunCodes) && chunk[chunk_codes] != kGlyphCodeEnd) ++chunk_codes;
    size_t next = 0;
    while (next < chunk_codes) {
      // A run takes glyphs while its way stays within the budget. A glyph
      // that alone reaches it is drawn alone, cut off by the line.
      const size_t first = next;
      PenWay way;
      bool any = false;
      Glyph glyph;
      while (next < chunk_codes) {
        const uint16_t code = chunk[next];
        if (FindGlyph(*font, code, &glyph)) {
          if (any && way.sum + way.Of(glyph, code, font->pitch) >= budget) break;
          way.Add(glyph, code, font->pitch);
          any = true;
        }
        ++next;
        if (any && way.sum >= budget) break;
      }
      // Codes without a glyph alone draw nothing.
      if (!any) continue;
      const Font2Cell* cell = CellForRun(*font, chunk + first, next - first, draw_first);
      if (cell == nullptr) continue;
      const float x0 = pen + float(way.lead_in) * style.scale;
      if (tex != nullptr) DrawRunQuad(*tex, *cell, x0, style);
      pen = x0 + float(cell->width) * style.scale;
    }
    chunk += chunk_codes;
  }
  return TruncSaturated(pen - start);
}

int32_t Font2DrawSjis(Font2* font, int32_t x, int32_t y, const char* text, uint32_t colour, float depth, float alpha,
                      float size, float xscale, int32_t slant) {
  return DrawString(font, x, y, text, false, colour, depth, alpha, size, xscale, slant);
}

int32_t Font2DrawAuto(Font2* font, int32_t x, int32_t y, const char* text, uint32_t colour, float depth, float alpha,
                      float size, float xscale, int32_t slant) {
  return DrawString(font, x, y, text, text != nullptr && ReadsAsUtf8(text), colour, depth, alpha, size, xscale,
                    slant);
}

int32_t Font2MeasureCodes(const Font2* font, const uint16_t* codes, float size, int32_t* width, int32_t* height,
                          int32_t* lead_in, float xscale) {
  if (!HasFont(*font) || codes == nullptr) return 0;
  const PenWay way = MeasureWay(*font, codes, CodeCount(codes));
  const float k = size * xscale / float(BaseSize(*font));
  const float lead = float(way.lead_in) * k;
  const float sum = float(way.sum) * k;
  if (width != nullptr) *width = TruncSaturated(sum);
  if (height != nullptr) *height = TruncSaturated(size);
  if (lead_in != nullptr) *lead_in = TruncSaturated(lead);
  return TruncSaturated(lead + sum);
}

int32_t Font2MeasureSjis(const Font2* font, const char* text, float size, int32_t* width, int32_t* height,
                         int32_t* lead_in, float xscale) {
  return MeasureString(font, text, false, size, width, height, lead_in, xscale);
}

int32_t Font2MeasureAuto(const Font2* font, const char* text, float size, int32_t* width, int32_t* height,
                         int32_t* lead_in, float xscale) {
  return MeasureString(font, text, text != nullptr && ReadsAsUtf8(text), size, width, height, lead_in, xscale);
}

int32_t Font2BuildGlyphs(Font2* font, int32_t texture, const uint16_t* codes, int32_t reset_palette, int32_t* width,
                         int32_t* height, int32_t* lead_in) {
  if (!HasFont(*font) || codes == nullptr) {
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    return 0;
  }
  const Rendered rendered = RenderRun(*font, texture, codes, CodeCount(codes), reset_palette != 0);
  if (width != nullptr) *width = rendered.width;
  if (height != nullptr) *height = rendered.height;
  if (lead_in != nullptr) *lead_in = rendered.lead_in;
  return rendered.lead_in + rendered.width;
}
