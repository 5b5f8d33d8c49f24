// The glyph-cache font on a started graphics system: the font file and its
// damage, the cache cells and their textures, cutting strings into runs,
// the run quads, fixed pitch, and the coverage written into each texel kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_heap.h"
#include "core/sys/byte_order.h"
#include "graphics/cue/command_cue.h"
#include "graphics/texture/draw_2d.h"
#include "render/font2.h"
#include "render/text_encoding.h"
#include "tests/graphics/texture/texture_fixture.h"
#include "tests/support/recorded_draws.h"
#include "tests/support/font_release.h"
#include "tests/support/font_writer.h"
#include "tests/support/text_code_writer.h"

namespace {

namespace hl = platform::gpu::headless;

// A run's quad as drawn: its texture, primitive and index count, and its
// vertices back in pixels, texels and the depth field.
struct Quad {
  int32_t slot;
  std::vector<SpriteVertex> v;
  uint32_t count;
  int32_t type;
};

class FontTest : public TextureTest {
protected:
  void SetUp() override {
    TextureTest::SetUp();
    gs->can_draw = 1;
    DrawMask = kDrawCue0Open;
    // Positions are render pixels of a screen whose halves are powers of
    // two, so that they read back from clip space exactly.
    host.pixel_coord = true;
    gs->screen_copy_width = 2048;
    gs->screen_copy_height = 1024;
    Settle();
    ForgetQuads();
  }

  void TearDown() override {
    ReleaseFont2(font);
    FreeTextCodeTables();
    DrawMask = 0;
    TextureTest::TearDown();
  }

  // The quads drawn since ForgetQuads, as the cue and the device hold them.
  std::vector<Quad> Quads() const {
    std::vector<Quad> quads;
    const float half_w = 1024.0f, half_h = 512.0f;
    for (const RecordedDraw& d : RecordedDraws(*gs, *tex, 0, first_command)) {
      Quad q{d.slot, {}, d.count, d.primitive};
      const TexRecord& record = tex->records_[d.slot];
      for (const RecordedVertex& r : d.vertices)
        q.v.push_back({r.u * float(record.width), r.v * float(record.height), r.r, r.g, r.b, r.a,
                       (r.x + 1.0f) * half_w, (1.0f - r.y) * half_h,
                       static_cast<uint16_t>(std::lround((1.0f - r.z) * 65535.0f)), 0});
      quads.push_back(q);
    }
    return quads;
  }
  void ForgetQuads() { first_command = gs->cues.cue[0].write; }

  bool Init(const FontDesc& desc, int32_t capacity = 72) {
    ReleaseFont2(font);
    dir.Write("font.itf", WriteFont(desc));
    return Font2Init(&font, gs.get(), capacity, (dir / "font.itf").c_str(), nullptr, nullptr);
  }

  int32_t Draw(const std::string& sjis, int32_t x = 10, int32_t y = 20, float size = 16.0f, float xscale = 1.0f,
               int32_t slant = 0) {
    return Font2DrawSjis(&font, x, y, sjis.c_str(), 0x00FFFFFF, 0.0f, 1.0f, size, xscale, slant);
  }
  int32_t Measure(const std::string& sjis) {
    return Font2MeasureSjis(&font, sjis.c_str(), 16.0f, nullptr, nullptr, nullptr, 1.0f);
  }

  const Font2Cell* CellOf(TexSlot slot) const {
    for (int32_t i = 0; i < font.capacity; ++i)
      if (font.cells[i].texture == slot) return &font.cells[i];
    return nullptr;
  }
  int32_t UsedCells() const {
    int32_t used = 0;
    for (int32_t i = 0; i < font.capacity; ++i) used += font.cells[i].stamp != 0 ? 1 : 0;
    return used;
  }

  // Alpha of a texel as the device holds it.
  uint8_t AlphaAt(TexSlot slot, int32_t x, int32_t y) {
    return Rgba8(slot)[(size_t(y) * size_t(Record(slot).width) + size_t(x)) * 4 + 3];
  }
  // First and last column with any coverage, or {-1, -1}.
  std::pair<int32_t, int32_t> InkColumns(TexSlot slot) {
    const std::vector<uint8_t> rgba = Rgba8(slot);
    const int32_t w = Record(slot).width, h = Record(slot).height;
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < w; ++x)
      for (int32_t y = 0; y < h; ++y)
        if (rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] != 0) {
          if (first < 0) first = x;
          last = x;
        }
    return {first, last};
  }

  Font2 font{};
  int32_t first_command = 0;
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// A 4 x 2 glyph at rows 10 and 11, below the cleared top 9 rows of a font of
// base size 8, written over texels that hold alpha 0x21 (2 in 4 bits). Its
// values 1, 2, 3, 4, 5, 6, 7, 15 come low nibble first.
FontDesc CoverageFont() {
  FontDesc desc;
  desc.base_size = 8;
  desc.glyphs[33] = GlyphDesc{4, 2, 10, 0, 4, {1, 2, 3, 4, 5, 6, 7, 15}};
  return desc;
}

const uint16_t kCoverageRun[] = {33, 0xFFFF};

// ---- the font file and start-up ---------------------------------------------------------

TEST_F(FontTest, StartUpMakesNamedCacheTexturesOfTheCellHeight) {
  struct Case {
    uint8_t base;
    int32_t height;
  };
  for (const Case c : {Case{8, 16}, Case{16, 16}, Case{17, 32}, Case{100, 128}, Case{255, 256}}) {
    SCOPED_TRACE(c.base);
    FontDesc desc;
    desc.base_size = c.base;
    desc.glyphs[33] = GlyphDesc{1, 1, 0, 0, 1, {15}};
    ASSERT_TRUE(Init(desc, 3));
    EXPECT_EQ(font.kind, 1);
    EXPECT_EQ(font.active, 1);
    EXPECT_EQ(font.capacity, 3);
    EXPECT_EQ(font.pitch, 0);
    EXPECT_EQ(font.use_counter, 1u);
    for (int32_t i = 0; i < 3; ++i) {
      const Font2Cell& cell = font.cells[i];
      char name[16];
      std::snprintf(name, sizeof(name), "*f%03x%03x", unsigned(font.instance_id & 0xFFF), unsigned(i));
      EXPECT_EQ(tex->FindByName(name), cell.texture) << name;
      EXPECT_EQ(tex->GetWidth(cell.texture), 512);
      EXPECT_EQ(tex->GetHeight(cell.texture), c.height);
      EXPECT_EQ(cell.stamp, 0u);
      EXPECT_EQ(cell.key[0], 0xFFFF);
    }
    // White at every alpha.
    EXPECT_EQ(font.palette[0], 0x00FFFFFFu);
    EXPECT_EQ(font.palette[0x80], 0x80FFFFFFu);
    EXPECT_EQ(font.palette[255], 0xFFFFFFFFu);
  }
}

TEST_F(FontTest, EachStartTakesTheNextInstanceAndAClampedCapacity) {
  ASSERT_TRUE(Init(SampleFont(), 0));
  const int32_t first = font.instance_id;
  EXPECT_EQ(font.capacity, 1);
  ASSERT_TRUE(Init(SampleFont(), -7));
  EXPECT_EQ(font.instance_id, first + 1);
  EXPECT_EQ(font.capacity, 1);
  char name[16];
  std::snprintf(name, sizeof(name), "*f%03x000", unsigned((first + 1) & 0xFFF));
  EXPECT_EQ(tex->FindByName(name), font.cells[0].texture);
}

// Without a font nothing is drawn or measured; the start answers whether
// both code tables are there, and a table that is missing keeps the last.
TEST_F(FontTest, WithoutAFontTheStartReportsTheCodeTables) {
  dir.Write("s.dat", WriteSjisUtf8Dict(Cp932Pairs({0x82A0})));
  dir.Write("u.dat", WriteUtf8SjisDict(Cp932Pairs({0x82A0})));
  const std::string s = dir / "s.dat", u = dir / "u.dat", none = dir / "none.dat";
  EXPECT_FALSE(Font2Init(&font, gs.get(), 72, nullptr, s.c_str(), none.c_str()));
  EXPECT_EQ(font.capacity, 0);
  EXPECT_EQ(font.pitch, 16);
  EXPECT_TRUE(Font2Init(&font, gs.get(), 72, none.c_str(), none.c_str(), u.c_str()));
  EXPECT_NE(GetSjisToUtf8Table(), nullptr);
  EXPECT_NE(GetUtf8ToSjisTable(), nullptr);

  EXPECT_EQ(Font2SetSize(&font, 150), 0);
  EXPECT_EQ(font.pitch, 16);
  int32_t width = -5;
  EXPECT_EQ(Font2MeasureSjis(&font, "AB", 16.0f, &width, nullptr, nullptr, 1.0f), 0);
  EXPECT_EQ(width, -5) << "left alone";
  EXPECT_EQ(Draw("AB"), 0);
  const uint16_t codes[] = {33, 0xFFFF};
  EXPECT_EQ(Font2DrawCodes(&font, 0, 0, codes, 0, 0.0f, 1.0f, 16.0f, 1.0f, 0), 0);
  EXPECT_EQ(Font2BuildGlyphs(&font, 0, codes, 0, &width, nullptr, nullptr), 0);
  EXPECT_EQ(width, 0);
  EXPECT_TRUE(Quads().empty());
}

TEST_F(FontTest, AFileWithoutHeaderOrBaseSizeIsNoFont) {
  std::vector<uint8_t> zero_base = WriteFont(SampleFont());
  zero_base[0] = 0;
  std::vector<uint8_t> short_header = WriteFont(SampleFont());
  short_header.resize(15);
  for (const std::vector<uint8_t>& bytes : {zero_base, short_header, std::vector<uint8_t>{}}) {
    dir.Write("bad.itf", bytes);
    EXPECT_FALSE(Font2Init(&font, gs.get(), 72, (dir / "bad.itf").c_str(), nullptr, nullptr));
    EXPECT_EQ(font.font_data, nullptr);
    EXPECT_EQ(font.capacity, 0);
    EXPECT_EQ(font.pitch, 16);
    EXPECT_EQ(Measure("A"), 0);
  }
}

// Glyphs whose record or bitmap would be read outside the file are passed
// over like codes beyond the count; so are offsets past a count the file
// cannot hold.
TEST_F(FontTest, DamagedGlyphsArePassedOver) {
  std::vector<uint8_t> bytes = WriteFont(SampleFont());
  const auto size = static_cast<uint32_t>(bytes.size());
  StoreLe32(bytes.data() + FontOffsetAt(34), size + 100);  // 'B': record past the end
  StoreLe32(bytes.data() + FontOffsetAt(35), size);  // 'C': a 4 x 4 record at the end without its bitmap
  bytes.insert(bytes.end(), {4, 4, 0, 0, 5});
  StoreLe32(bytes.data() + FontOffsetAt(36), 0xFFFFFFFFu);  // 'D'
  StoreLe16(bytes.data() + 2, 60000);                       // a count the offsets cannot hold
  dir.Write("font.itf", bytes);
  ASSERT_TRUE(Font2Init(&font, gs.get(), 72, (dir / "font.itf").c_str(), nullptr, nullptr));
  EXPECT_EQ(font.glyph_count, (size + 5 - 16) / 4);
  EXPECT_EQ(Measure("ABCDA"), 18);
  EXPECT_EQ(Draw("ABCDA"), 18);
  // A code within the cut count reads its offset from glyph bytes; it is
  // checked like any other.
  const uint16_t codes[] = {33, static_cast<uint16_t>(font.glyph_count - 1), 33, 0xFFFF};
  EXPECT_GE(Font2MeasureCodes(&font, codes, 16.0f, nullptr, nullptr, nullptr, 1.0f), 18);
}

TEST_F(FontTest, CodesBeyondTheCountHaveNoAdvance) {
  ASSERT_TRUE(Init(SampleFont()));
  ASSERT_EQ(font.glyph_count, 738u);
  const uint16_t with[] = {33, 738, 5000, 34, 0xFFFF};
  int32_t width = 0;
  EXPECT_EQ(Font2MeasureCodes(&font, with, 16.0f, &width, nullptr, nullptr, 1.0f), 18);
  EXPECT_EQ(width, 18);
  EXPECT_EQ(Font2DrawCodes(&font, 0, 0, with, 0, 0.0f, 1.0f, 16.0f, 1.0f, 0), 18);
  ASSERT_EQ(Quads().size(), 1u);
  EXPECT_EQ(CellOf(Quads()[0].slot)->width, 18);
  // Codes without a glyph alone make no run at all.
  const uint16_t none[] = {738, 9000, 0xFFFF};
  EXPECT_EQ(Font2DrawCodes(&font, 0, 0, none, 0, 0.0f, 1.0f, 16.0f, 1.0f, 0), 0);
  EXPECT_EQ(Quads().size(), 1u);
}

// ---- the cache ----------------------------------------------------------------------------

TEST_F(FontTest, ARunDrawnTwiceInAFrameIsRenderedOnce) {
  ASSERT_TRUE(Init(SampleFont()));
  EXPECT_EQ(Draw("AB", 10, 20), 18);
  EXPECT_EQ(Draw("AB", 10, 60), 18);
  ASSERT_EQ(Quads().size(), 2u);
  EXPECT_EQ(Quads()[0].slot, Quads()[1].slot);
  EXPECT_EQ(Quads()[0].slot, font.cells[0].texture) << "the first of the cells never used";
  EXPECT_EQ(UsedCells(), 1);
  const Font2Cell* cell = CellOf(Quads()[0].slot);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->stamp, 2u) << "the second draw found it";
  EXPECT_EQ(cell->key[0], 33);
  EXPECT_EQ(cell->key[1], 34);
  EXPECT_EQ(cell->key[2], 0xFFFF);
  EXPECT_EQ(cell->width, 18);
  EXPECT_EQ(cell->height, 16);
  // 'A' begins one texel in, at the top of its box.
  EXPECT_EQ(AlphaAt(Quads()[0].slot, 0, 2), 0);
  EXPECT_EQ(AlphaAt(Quads()[0].slot, 1, 2), 255);
  EXPECT_EQ(AlphaAt(Quads()[0].slot, 10, 13), 255) << "'B' at 10, its box down to row 13";
}

// A new run goes into its cell's texture as one update of the area it
// covers from the top-left corner: its line, 4 + 4 texels wide (the run and
// half a cell) and 9 rows, and the glyph's rows 10 and 11 below it. Nothing
// is read back, no copy of the whole texture is made, and what lies outside
// the area is left alone.
TEST_F(FontTest, ANewRunIsWrittenIntoItsAreaAlone) {
  ASSERT_TRUE(Init(CoverageFont(), 1));
  const TexSlot slot = font.cells[0].texture;
  const int32_t w = tex->GetWidth(slot), h = tex->GetHeight(slot);
  ASSERT_EQ(w, 512);
  ASSERT_EQ(h, 16);
  const std::vector<uint8_t> before(size_t(w) * size_t(h) * 4, 0x11);
  gs->context->UpdateSubresource(Record(slot).texture, 0, nullptr, before.data(), uint32_t(w) * 4, 0);
  hl::ClearTrace();
  EXPECT_EQ(Font2DrawCodes(&font, 0, 0, kCoverageRun, 0, 0.0f, 1.0f, 8.0f, 1.0f, 0), 4);

  const std::string name = "#" + std::to_string(hl::ObjectId(Record(slot).texture)) + " ";
  std::vector<std::string> texture_calls;
  for (const hl::TraceEntry& e : hl::Trace()) {
    if (e.detail.rfind(name, 0) == 0)
      texture_calls.push_back(e.call + " " + e.detail.substr(name.size()));
    else if (e.call == "CreateTexture2D" || e.call == "Map" || e.call == "CopyResource")
      texture_calls.push_back(e.call);
  }
  EXPECT_EQ(texture_calls, std::vector<std::string>{"UpdateSubresource sub=0 rows=12"});

  const std::vector<uint8_t> rgba = Rgba8(slot);
  ASSERT_EQ(rgba.size(), before.size());
  // Coverage v of 15 is alpha v x 17, on white.
  const uint8_t alpha[8] = {17, 34, 51, 68, 85, 102, 119, 255};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* t = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      std::vector<uint8_t> want(4, 0x11);
      if (x < 8 && y < 12) want.assign(4, 0);
      if (x < 4 && (y == 10 || y == 11)) want = {255, 255, 255, alpha[(y - 10) * 4 + x]};
      ASSERT_EQ(std::vector<uint8_t>(t, t + 4), want) << "texel (" << x << ", " << y << ")";
    }
}

// Where glyphs of a run overlap, each value adds to the alpha already
// written, and the value's nibble decides how it rounds: 2 and then 3 give
// 0x35 from a low nibble and 0x53 from a high one.
TEST_F(FontTest, OverlappingGlyphsAddTheirCoverage) {
  FontDesc desc = CoverageFont();
  desc.glyphs[35] = GlyphDesc{2, 1, 10, 0, 0, {2, 2}};
  desc.glyphs[36] = GlyphDesc{2, 1, 10, 0, 2, {3, 3}};
  ASSERT_TRUE(Init(desc, 1));
  const uint16_t codes[] = {35, 36, 0xFFFF};
  EXPECT_EQ(Font2DrawCodes(&font, 0, 0, codes, 0, 0.0f, 1.0f, 8.0f, 1.0f, 0), 2);
  const TexSlot slot = font.cells[0].texture;
  EXPECT_EQ(AlphaAt(slot, 0, 10), 0x35);
  EXPECT_EQ(AlphaAt(slot, 1, 10), 0x53);
}

// A cell that takes a new run keeps nothing of the one before, below its
// line and beyond its width included: the earlier run's two glyphs reach
// column 7, past the new run's 2 + 4 texels, and the whole area the earlier
// run wrote is written again.
TEST_F(FontTest, ACellKeepsNothingOfItsEarlierRun) {
  FontDesc desc = CoverageFont();
  desc.glyphs[34] = GlyphDesc{2, 2, 0, 0, 2, {15, 15, 15, 15}};
  ASSERT_TRUE(Init(desc, 1));
  const TexSlot slot = font.cells[0].texture;
  const uint16_t wide[] = {33, 33, 0xFFFF};
  EXPECT_EQ(Font2DrawCodes(&font, 0, 0, wide, 0, 0.0f, 1.0f, 8.0f, 1.0f, 0), 8);
  Settle();
  ASSERT_EQ(InkColumns(slot), (std::pair<int32_t, int32_t>{0, 7}));
  const uint16_t other[] = {34, 0xFFFF};
  EXPECT_EQ(Font2DrawCodes(&font, 0, 0, other, 0, 0.0f, 1.0f, 8.0f, 1.0f, 0), 2);
  ASSERT_EQ(font.cells[0].key[0], 34);
  const int32_t w = tex->GetWidth(slot);
  std::vector<uint8_t> want(size_t(w) * size_t(tex->GetHeight(slot)) * 4, 0);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) std::fill_n(&want[(size_t(y) * size_t(w) + size_t(x)) * 4], 4, uint8_t{255});
  EXPECT_TRUE(Rgba8(slot) == want) << "texels of the earlier run are left";
}

// Runs hold at most 63 glyphs and stay below 512 - 8 texels; the pen goes on
// from one run's quad to the next.
TEST_F(FontTest, LongStringsAreDrawnInSeveralRuns) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<int32_t> widths;
    int32_t advance;
  };
  const Case cases[] = {
      {"70 stops: 63 a chunk", Repeat('.', 70), {315, 35}, 350},
      {"60 capitals: 55 within the budget", Repeat('A', 60), {495, 45}, 540},
      {"120 capitals: both rules", Repeat('A', 63) + Repeat('B', 57), {495, 72, 495, 18}, 1080},
  };
  ASSERT_TRUE(Init(SampleFont()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetQuads();
    EXPECT_EQ(Draw(c.text, 10), c.advance);
    EXPECT_EQ(Measure(c.text), c.advance);
    ASSERT_EQ(Quads().size(), c.widths.size());
    float x = 10.0f;
    for (size_t i = 0; i < Quads().size(); ++i) {
      const Font2Cell* cell = CellOf(Quads()[i].slot);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->width, c.widths[i]);
      EXPECT_FLOAT_EQ(Quads()[i].v[2].x, x) << "run " << i;
      x += float(c.widths[i]);
      for (size_t j = 0; j < i; ++j) EXPECT_NE(Quads()[i].slot, Quads()[j].slot) << "a cell for each run";
    }
  }
}

// 72 cells: a 73rd run within the same two frame-counter steps finds none
// idle and is skipped; once the GPU is done the least recently used idle
// cell takes it.
TEST_F(FontTest, AFullCacheSkipsRunsUntilCellsAreIdle) {
  ASSERT_TRUE(Init(SampleFont()));
  std::vector<TexSlot> slot_of;
  for (int i = 0; i < 72; ++i) {
    ASSERT_GT(Draw(std::to_string(i)), 0);
    slot_of.push_back(Quads().back().slot);
  }
  EXPECT_EQ(UsedCells(), 72);
  std::vector<TexSlot> distinct = slot_of;
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());

  EXPECT_EQ(Draw("new"), 0);
  EXPECT_EQ(Quads().size(), 72u) << "skipped";
  EXPECT_EQ(Draw("5"), 9) << "a cached run is drawn while busy";
  EXPECT_EQ(Quads().back().slot, slot_of[5]);
  EXPECT_EQ(Draw("1"), 5);
  EXPECT_EQ(Quads().back().slot, slot_of[1]);

  Settle();
  // The oldest cell (of "0") is busy again and "1" was used last: the oldest
  // idle cell, of "2", goes.
  tex->Bind(slot_of[0], 0, 6);
  EXPECT_GT(Draw("new"), 0);
  EXPECT_EQ(Quads().back().slot, slot_of[2]);
  EXPECT_GT(Draw("newer"), 0);
  EXPECT_EQ(Quads().back().slot, slot_of[3]);
  EXPECT_GT(Draw("2"), 0) << "replaced, so rendered again";
  EXPECT_EQ(Quads().back().slot, slot_of[4]);
}

TEST_F(FontTest, TheUseCounterSkipsZero) {
  ASSERT_TRUE(Init(SampleFont(), 4));
  font.use_counter = 0xFFFFFFFFu;
  Draw("A");
  EXPECT_EQ(CellOf(Quads().back().slot)->stamp, 0xFFFFFFFFu);
  EXPECT_EQ(font.use_counter, 1u);
  Draw("B");
  EXPECT_EQ(CellOf(Quads().back().slot)->stamp, 1u);
}

TEST_F(FontTest, CellsKeepThePitchTheyWereRenderedWith) {
  ASSERT_TRUE(Init(SampleFont()));
  Draw("18");
  Font2SetSize(&font, 100);
  Draw("18");
  EXPECT_NE(Quads()[0].slot, Quads()[1].slot);
  EXPECT_EQ(CellOf(Quads()[1].slot)->pitch, 16);
  Font2SetSize(&font, 0);
  Draw("18");
  EXPECT_EQ(Quads()[2].slot, Quads()[0].slot);
  EXPECT_EQ(UsedCells(), 2);
}

// ---- quads ----------------------------------------------------------------------------------

// 'j' reaches two texels left of the pen: the run's lead-in moves its quad
// left. Size 32 at xscale 1.5 makes three pixels of a texel across.
TEST_F(FontTest, ARunIsOneQuadScaledFromItsCell) {
  ASSERT_TRUE(Init(SampleFont()));
  const float size = 32.0f, xscale = 1.5f;
  EXPECT_EQ(Font2DrawSjis(&font, 100, 50, "jA", 0x80123456u, 0.25f, 0.5f, size, xscale, 0), 33);
  int32_t width = 0, height = 0, lead_in = 0;
  EXPECT_EQ(Font2MeasureSjis(&font, "jA", size, &width, &height, &lead_in, xscale), 33);
  EXPECT_EQ(width, 39);
  EXPECT_EQ(height, 32);
  EXPECT_EQ(lead_in, -6);

  ASSERT_EQ(Quads().size(), 1u);
  const Quad q = Quads()[0];
  EXPECT_EQ(q.type, kPrimTriangleStrip);
  EXPECT_EQ(q.count, 4u) << "a strip of two triangles";
  ASSERT_EQ(q.v.size(), 4u);
  EXPECT_EQ(CellOf(q.slot)->width, 13);
  struct Corner {
    float x, y, u, v;
  };
  const Corner corners[] = {{94, 50, 0, 0}, {136, 50, 14, 0}, {94, 82, 0, 16}, {136, 82, 14, 16}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(q.v[i].x, corners[i].x);
    EXPECT_FLOAT_EQ(q.v[i].y, corners[i].y);
    EXPECT_FLOAT_EQ(q.v[i].u, corners[i].u);
    EXPECT_FLOAT_EQ(q.v[i].v, corners[i].v);
    EXPECT_EQ(q.v[i].r, 0x12);
    EXPECT_EQ(q.v[i].g, 0x34);
    EXPECT_EQ(q.v[i].b, 0x56);
    EXPECT_EQ(q.v[i].a, 127);
    EXPECT_EQ(q.v[i].depth, 49151);
  }
}

TEST_F(FontTest, DepthAndAlphaAreClampedToOne) {
  struct Case {
    float depth, alpha;
    uint16_t stored_depth;
    uint8_t alpha_byte;
  };
  ASSERT_TRUE(Init(SampleFont()));
  for (const Case c : {Case{1.5f, 2.0f, 0, 255}, Case{-1.0f, -1.0f, 65535, 0}, Case{1.0f, 1.0f, 0, 255}}) {
    ForgetQuads();
    Font2DrawSjis(&font, 0, 0, "A", 0, c.depth, c.alpha, 16.0f, 1.0f, 0);
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].v[0].depth, c.stored_depth);
    EXPECT_EQ(Quads()[0].v[0].a, c.alpha_byte);
  }
}

TEST_F(FontTest, SlantShiftsTheTopEdgeOnly) {
  ASSERT_TRUE(Init(SampleFont()));
  EXPECT_EQ(Draw("AB", 10, 20, 16.0f, 1.0f, 0), 18);
  EXPECT_EQ(Draw("AB", 10, 20, 16.0f, 1.0f, 8), 18);
  ASSERT_EQ(Quads().size(), 2u);
  EXPECT_FLOAT_EQ(Quads()[1].v[0].x, Quads()[0].v[0].x + 8);
  EXPECT_FLOAT_EQ(Quads()[1].v[1].x, Quads()[0].v[1].x + 8);
  EXPECT_FLOAT_EQ(Quads()[1].v[2].x, Quads()[0].v[2].x);
  EXPECT_FLOAT_EQ(Quads()[1].v[3].x, Quads()[0].v[3].x);
}

// ---- pitch --------------------------------------------------------------------------------

TEST_F(FontTest, SetSizeTakesAPercentOfTheBaseSize) {
  ASSERT_TRUE(Init(SampleFont()));
  const std::pair<int32_t, int32_t> cases[] = {{150, 24}, {100, 16}, {1, 1}, {6, 1}, {7, 1}, {13, 2}, {0, 0}, {-20, 0}};
  for (const auto& [percent, pitch] : cases) {
    EXPECT_EQ(Font2SetSize(&font, percent), 0);
    EXPECT_EQ(font.pitch, pitch) << percent;
  }
}

// At fixed pitch a half-width glyph takes half the pitch unless it is wider,
// a full-width one the whole pitch.
TEST_F(FontTest, FixedPitchGivesGlyphsOneAdvance) {
  struct Case {
    int32_t percent;
    int32_t one, eight, wide, kana;
  };
  ASSERT_TRUE(Init(SampleFont()));
  for (const Case c : {Case{0, 5, 9, 11, 16}, Case{100, 8, 8, 9, 16}, Case{200, 16, 16, 16, 32}}) {
    SCOPED_TRACE(c.percent);
    Font2SetSize(&font, c.percent);
    EXPECT_EQ(Measure("1"), c.one);
    EXPECT_EQ(Measure("8"), c.eight);
    EXPECT_EQ(Measure("W"), c.wide);
    EXPECT_EQ(Measure("\x82\xA0"), c.kana);
    EXPECT_EQ(Draw("18"), c.one + c.eight);
  }
}

// At pitch 24 (150 %): commas at the left of their cell, opening brackets at
// the right, closing ones at the left, the rest centred.
TEST_F(FontTest, FixedPitchPlacesPunctuationInItsCell) {
  struct Case {
    const char* what;
    std::string text;
    int32_t first, last;  // inked columns
    int32_t width;
  };
  const Case cases[] = {
      {"ideographic comma", "\x81\x41", 0, 3, 24},
      {"opening corner bracket", "\x81\x75", 18, 23, 24},
      {"closing corner bracket", "\x81\x76", 0, 5, 24},
      {"hiragana a, centred", "\x82\xA0", 5, 18, 24},
      {"both brackets", "\x81\x75\x81\x76", 18, 29, 48},
  };
  ASSERT_TRUE(Init(SampleFont()));
  Font2SetSize(&font, 150);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetQuads();
    EXPECT_EQ(Draw(c.text), c.width);
    ASSERT_EQ(Quads().size(), 1u);
    const TexSlot slot = Quads()[0].slot;
    EXPECT_EQ(CellOf(slot)->width, c.width);
    EXPECT_EQ(CellOf(slot)->height, 16);
    EXPECT_FLOAT_EQ(Quads()[0].v[0].x, 10.0f) << "no lead-in";
    EXPECT_EQ(InkColumns(slot), std::make_pair(c.first, c.last));
  }
}

// A glyph whose cell alone reaches the budget is drawn in a run of its own,
// cut off by the line, and the draw goes on.
TEST_F(FontTest, AGlyphWiderThanTheBudgetIsDrawnAlone) {
  ASSERT_TRUE(Init(SampleFont()));
  Font2SetSize(&font, 7000);  // pitch 1120: half-width cells of 560
  EXPECT_EQ(Draw("AB"), 1024);
  ASSERT_EQ(Quads().size(), 2u);
  for (const Quad& q : Quads()) {
    const Font2Cell* cell = CellOf(q.slot);
    EXPECT_EQ(cell->key[1], 0xFFFF);
    EXPECT_EQ(cell->width, 512);
  }
  EXPECT_EQ(InkColumns(Quads()[0].slot), std::make_pair(276, 282));
}

// A draw never renders a run into a cell that an earlier run of the same
// draw took, whether or not that run's quad was recorded (its texture is
// drawn as it is when the GPU comes to it): with two cells, "ABC" in runs
// of one glyph each draws 'A' and 'B' and skips 'C'.
TEST_F(FontTest, ADrawTakesEachCellForOneRunAtMost) {
  for (const uint32_t mask : {uint32_t{kDrawCue0Open}, uint32_t{0}}) {
    SCOPED_TRACE(mask);
    Settle();
    ASSERT_TRUE(Init(SampleFont(), 2));
    Font2SetSize(&font, 7000);  // every glyph alone in its run
    DrawMask = mask;
    EXPECT_EQ(Draw("ABC"), 1024);
    DrawMask = kDrawCue0Open;
    EXPECT_EQ(font.cells[0].key[0], 33);
    EXPECT_EQ(font.cells[1].key[0], 34);
  }
}

// Glyphs that a damaged font piles onto one place write at most twice as
// many coverage values as the cell's texture holds (512 x 16 texels): of
// twenty glyphs of 64 x 16 that move the pen by one texel, the first sixteen
// are written and the rest of the run is cut off.
TEST_F(FontTest, PiledGlyphsWriteAtMostTwiceTheirCell) {
  FontDesc desc;
  desc.base_size = 8;
  desc.glyphs[33] = GlyphDesc{64, 16, 0, 0, 1, std::vector<uint8_t>(64 * 16, 15)};
  ASSERT_TRUE(Init(desc, 1));
  ASSERT_EQ(tex->GetHeight(font.cells[0].texture), 16);
  const std::vector<uint16_t> run(20, 33);
  std::vector<uint16_t> codes = run;
  codes.push_back(0xFFFF);
  Font2DrawCodes(&font, 0, 0, codes.data(), 0, 0.0f, 1.0f, 8.0f, 1.0f, 0);
  EXPECT_EQ(InkColumns(font.cells[0].texture), std::make_pair(0, 15 + 63));
}

// ---- strings --------------------------------------------------------------------------------

TEST_F(FontTest, StringsAreReadAsShiftJisOrWhatTheyReadAs) {
  dir.Write("u.dat", WriteUtf8SjisDict(Cp932Pairs({0x82A0})));
  ASSERT_TRUE(LoadUtf8ToSjisTable((dir / "u.dat").c_str()));
  ASSERT_TRUE(Init(SampleFont()));
  const std::string sjis = "A\x82\xA0", utf8 = "A\xE3\x81\x82";
  EXPECT_EQ(Measure(sjis), 25);
  EXPECT_EQ(Font2MeasureAuto(&font, sjis.c_str(), 16.0f, nullptr, nullptr, nullptr, 1.0f), 25);
  EXPECT_EQ(Font2MeasureAuto(&font, utf8.c_str(), 16.0f, nullptr, nullptr, nullptr, 1.0f), 25);
  EXPECT_NE(Measure(utf8), 25);
  EXPECT_EQ(Font2DrawAuto(&font, 0, 0, utf8.c_str(), 0, 0.0f, 1.0f, 16.0f, 1.0f, 0), 25);
  EXPECT_EQ(Font2DrawAuto(&font, 0, 0, sjis.c_str(), 0, 0.0f, 1.0f, 16.0f, 1.0f, 0), 25);
  EXPECT_EQ(Quads().size(), 2u);
  EXPECT_EQ(Quads()[0].slot, Quads()[1].slot) << "the same codes";
  EXPECT_EQ(Font2DrawSjis(&font, 0, 0, nullptr, 0, 0.0f, 1.0f, 16.0f, 1.0f, 0), 0);
  EXPECT_EQ(Font2MeasureAuto(&font, nullptr, 16.0f, nullptr, nullptr, nullptr, 1.0f), 0);
}

// 256 bytes and more convert in an engine block given back after the call.
TEST_F(FontTest, LongStringsConvertThroughABlockGivenBack) {
  ASSERT_TRUE(Init(SampleFont()));
  const uint32_t free_bytes = GetMemHeap().FreeBytes();
  for (size_t length : {255u, 256u, 300u}) {
    SCOPED_TRACE(length);
    const std::string text = Repeat('A', length);
    EXPECT_EQ(Measure(text), int32_t(9 * length));
    EXPECT_EQ(Font2MeasureAuto(&font, text.c_str(), 16.0f, nullptr, nullptr, nullptr, 1.0f), int32_t(9 * length));
    EXPECT_EQ(Draw(text), int32_t(9 * length));
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_bytes);
  }
}

// ---- texel kinds --------------------------------------------------------------------------

class CoverageTest : public FontTest {
protected:
  TexSlot Load(const char* name, uint32_t kind_bits, uint32_t texel, int bytes) {
    ItpSpec spec;
    spec.word = ItpWord(kind_bits, false, 0);
    spec.width = 32;
    spec.height = 32;
    if (kind_bits == kItpKindPalette) {
      for (int i = 0; i < 256; ++i) spec.palette.push_back({uint8_t(i), 0, 0, uint8_t(i)});
      spec.indices.assign(32 * 32, uint8_t(texel));
    } else {
      for (int i = 0; i < 32 * 32; ++i)
        for (int b = 0; b < bytes; ++b) spec.pixels.push_back(uint8_t(texel >> (8 * b)));
    }
    const TexSlot slot = LoadItpBytes(name, WriteItp(spec));
    Settle();
    return slot;
  }

  // Texels as read back, each as a little-endian number.
  std::vector<uint32_t> Texels(TexSlot slot) {
    TexPixelInfo info{};
    EXPECT_EQ(tex->ReadPixels(slot, &info), 1);
    const int bytes = info.bpp / 8;
    std::vector<uint32_t> out;
    for (int i = 0; i < info.width * info.height; ++i) {
      uint32_t t = 0;
      for (int b = 0; b < bytes; ++b) t |= uint32_t{info.data[i * bytes + b]} << (8 * b);
      out.push_back(t);
    }
    if (info.data != Record(slot).index_copy) MemFree(info.data);
    return out;
  }
};

TEST_F(CoverageTest, CoverageAddsToTheAlphaOfEachTexelKind) {
  struct Case {
    const char* what;
    uint32_t kind_bits;
    uint32_t texel;
    int bytes;
    uint32_t written[8];
  };
  const Case cases[] = {
      {"8-bit index", kItpKindPalette, 0x21, 1, {0x32, 0x43, 0x34, 0x65, 0x76, 0x87, 0x78, 0xFF}},
      {"4-4-4-4", kItpKind4444, 0x2ABC, 2, {0x3FFF, 0x4FFF, 0x5FFF, 0x6FFF, 0x7FFF, 0x8FFF, 0x9FFF, 0xFFFF}},
      {"32-bit",
       kItpKind32,
       0x21030201,
       4,
       {0x32FFFFFF, 0x43FFFFFF, 0x34FFFFFF, 0x65FFFFFF, 0x76FFFFFF, 0x87FFFFFF, 0x78FFFFFF, 0xFFFFFFFF}},
  };
  ASSERT_TRUE(Init(CoverageFont()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TexSlot slot = Load(c.what, c.kind_bits, c.texel, c.bytes);
    ASSERT_GE(slot, 0);
    int32_t width = 0, height = 0, lead_in = 7;
    EXPECT_EQ(Font2BuildGlyphs(&font, slot, kCoverageRun, 0, &width, &height, &lead_in), 4);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(lead_in, 0);
    const std::vector<uint32_t> t = Texels(slot);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t[(10 + i / 4) * 32 + i % 4], c.written[i]) << "value " << i;
    // The top 9 rows are cleared as wide as the run and half a cell: 8.
    EXPECT_EQ(t[0], 0u);
    EXPECT_EQ(t[8 * 32 + 7], 0u);
    EXPECT_EQ(t[8], c.texel);
    EXPECT_EQ(t[9 * 32], c.texel);
    EXPECT_EQ(t[10 * 32 + 4], c.texel);
    tex->Release(slot, 1);
  }
}

// A run longer than the 32-texel line: glyphs stop once the next would
// reach the last column (seven of nine, ending at 28), the line is cleared
// to the texture's width and no further, and nothing is written past it.
TEST_F(CoverageTest, ARunLongerThanTheTextureIsCutOffAtItsRightEdge) {
  const struct {
    const char* what;
    uint32_t kind_bits;
    uint32_t texel;
    int bytes;
  } cases[] = {
      {"8-bit index", kItpKindPalette, 0x21, 1},
      {"4-4-4-4", kItpKind4444, 0x2ABC, 2},
      {"32-bit", kItpKind32, 0x21030201, 4},
  };
  const uint16_t run[] = {33, 33, 33, 33, 33, 33, 33, 33, 33, 0xFFFF};
  ASSERT_TRUE(Init(CoverageFont()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TexSlot slot = Load(c.what, c.kind_bits, c.texel, c.bytes);
    ASSERT_GE(slot, 0);
    int32_t width = 0;
    EXPECT_EQ(Font2BuildGlyphs(&font, slot, run, 0, &width, nullptr, nullptr), 28);
    EXPECT_EQ(width, 28);
    const std::vector<uint32_t> t = Texels(slot);
    EXPECT_EQ(t[8 * 32 + 31], 0u) << "cleared to the right edge";
    EXPECT_EQ(t[9 * 32], c.texel) << "the row below the line";
    EXPECT_NE(t[10 * 32 + 24], c.texel) << "the seventh glyph";
    for (int x = 28; x < 32; ++x) EXPECT_EQ(t[10 * 32 + x], c.texel) << "column " << x;
    tex->Release(slot, 1);
  }
}

// The palette is given again on request, to 8-bit index textures only.
TEST_F(CoverageTest, ResetPaletteMakesIndicesWhiteAlpha) {
  ASSERT_TRUE(Init(CoverageFont()));
  const TexSlot slot = Load("pal", kItpKindPalette, 0x21, 1);
  Font2BuildGlyphs(&font, slot, kCoverageRun, 1, nullptr, nullptr, nullptr);
  EXPECT_EQ(LoadLe32(Record(slot).palette_copy + 0x32 * 4), 0x32FFFFFFu);
  const std::vector<uint8_t> rgba = Rgba8(slot);
  const size_t at = (10 * 32) * 4;
  EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + at, rgba.begin() + at + 4), (std::vector<uint8_t>{255, 255, 255, 0x32}));
}

// A texture still in use, or whose texels come in another kind or layout,
// gets nothing: width 0, the base size, no lead-in.
TEST_F(CoverageTest, TexturesThatCannotBeWrittenGetNothing) {
  ASSERT_TRUE(Init(CoverageFont()));
  const TexSlot busy = Load("busy", kItpKind32, 0x21030201, 4);
  ItpSpec swizzled;
  swizzled.word = ItpWord(kItpKind32, false, 2);
  swizzled.width = swizzled.height = 32;
  swizzled.pixels = LayOutPixels(std::vector<uint8_t>(32 * 32 * 4, 0x21), 2, 32, 32, 32);
  const TexSlot tiled = LoadItpBytes("tiled", WriteItp(swizzled));
  const TexSlot rgb565 = Load("rgb", kItpKind565, 0x1234, 2);
  Settle();
  tex->Bind(busy, 0, 6);
  for (const TexSlot slot : {busy, tiled, rgb565, TexSlot{-1}}) {
    SCOPED_TRACE(slot);
    int32_t width = 9, height = 9, lead_in = 9;
    EXPECT_EQ(Font2BuildGlyphs(&font, slot, kCoverageRun, 0, &width, &height, &lead_in), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(lead_in, 0);
  }
  Settle();
  EXPECT_EQ(Texels(rgb565)[10 * 32], 0x1234u) << "left as it was";
}

}  // namespace
