#include "tests/support/sample_hud_sheets.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "tests/support/bitmap_font.h"
#include "tests/support/texture_writer.h"

namespace {

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kInk{20, 20, 28, 255};
constexpr Rgba kWhite{250, 250, 250, 255};
constexpr Rgba kGold{235, 200, 110, 255};

// A picture to paint on, kept in texels from its top left.
class Canvas {
public:
  Canvas(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width * height), kClear) {}

  void Fill(int x0, int y0, int x1, int y1, Rgba colour) {
    for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) At(x, y) = colour;
  }
  // A box whose border, `border` texels wide, has its own colour.
  void Box(int x0, int y0, int x1, int y1, int border, Rgba edge, Rgba inside) {
    Fill(x0, y0, x1, y1, edge);
    Fill(x0 + border, y0 + border, x1 - border, y1 - border, inside);
  }
  // Every texel whose centre lies between the two ellipses round (cx, cy),
  // radii (rx, ry) scaled by `inner` and by 1.
  void Ring(float cx, float cy, float rx, float ry, float inner, Rgba colour) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const float dx = (static_cast<float>(x) + 0.5f - cx) / rx, dy = (static_cast<float>(y) + 0.5f - cy) / ry;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d <= 1.0f && d >= inner) At(x, y) = colour;
      }
  }
  // A round spot whose alpha falls off from `alpha` at the middle to 0 at
  // the rim.
  void Spot(float cx, float cy, float radius, Rgba colour, float alpha) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
        const float d = std::sqrt(dx * dx + dy * dy) / radius;
        if (d >= 1.0f) continue;
        Rgba c = colour;
        c.a = static_cast<uint8_t>(alpha * (1.0f - d * d) * 255.0f);
        At(x, y) = c;
      }
  }
  // The text in the bitmap font, each dot sx by sy texels, with a dark
  // edge one texel round it so that it reads on any ground; a bold text's
  // strokes are a texel wider.
  void Text(int x, int y, std::string_view text, int sx, int sy, Rgba colour, bool bold = false) {
    const int right = bold ? 2 : 1;
    for (int oy = -1; oy <= 1; ++oy)
      for (int ox = -1; ox <= right; ++ox) PaintText(pixels_, width_, x + ox, y + oy, text, sx, sy, kInk);
    for (int ox = 0; ox < right; ++ox) PaintText(pixels_, width_, x + ox, y, text, sx, sy, colour);
  }
  // A line a texel or more thick from (x0, y0) to (x1, y1).
  void Line(float x0, float y0, float x1, float y1, float thickness, Rgba colour) {
    const float dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const float px = static_cast<float>(x) + 0.5f - x0, py = static_cast<float>(y) + 0.5f - y0;
        const float t = std::clamp((px * dx + py * dy) / (length * length), 0.0f, 1.0f);
        const float ex = px - t * dx, ey = py - t * dy;
        if (ex * ex + ey * ey <= thickness * thickness / 4.0f) At(x, y) = colour;
      }
  }
  // The other canvas's texels of the rectangle, in the same place.
  void Copy(const Canvas& from, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) At(x, y) = from.pixels_[static_cast<size_t>(y * width_ + x)];
  }
  std::vector<uint8_t> Itp() const { return Itp32(width_, height_, pixels_); }

private:
  Rgba& At(int x, int y) { return pixels_[static_cast<size_t>(y * width_ + x)]; }

  int width_, height_;
  std::vector<Rgba> pixels_;
};

std::string Digit(int d) { return std::string(1, static_cast<char>('0' + d)); }

}  // namespace

// 512 x 512. The party panel's pieces lie where the HUD's quads read them:
// the labels "LV" (0, 0) and "HP" (32, 0), the coin (64, 0), the money
// digits 8 wide from (80, 0) with the slash, minus and plus after them, the
// level and HP digits 16 wide from (0, 16) (the row steps 10 to the left,
// so each digit stays in its cell's first 10 texels), the status plate
// (0, 95)-(224, 127) and the HP bar's fill (240, 96)-(254, 112). Then the
// attack-kind marks, the quick item's plate, the skill panel's plates and
// the SP gauge's ring, the EX gauge's mark, the boss gauge's frame and
// bars, the timers' digits, the minimap's ring round the disc at
// (876, 83) of the screen, and the destination's flag and arrow.
std::vector<uint8_t> SampleBattleHudSheet() {
  Canvas c(512, 512);
  c.Text(1, 4, "LV", 2, 1, kGold);
  c.Text(33, 4, "HP", 2, 1, kGold);
  c.Ring(72.0f, 8.0f, 7.0f, 7.0f, 0.0f, Rgba{150, 110, 20, 255});
  c.Ring(72.0f, 8.0f, 5.0f, 5.0f, 0.0f, kGold);
  for (int d = 0; d < 10; ++d) c.Text(81 + 8 * d, 4, Digit(d), 1, 1, kWhite);
  c.Text(161, 4, "/", 1, 1, kWhite);
  c.Text(169, 4, "-", 1, 1, kWhite);
  c.Text(177, 4, "+", 1, 1, kWhite);
  for (int d = 0; d < 10; ++d) c.Text(16 * d + 2, 20, Digit(d), 1, 1, kWhite, true);
  c.Text(162, 20, "-", 1, 1, kWhite, true);
  c.Text(178, 20, "+", 1, 1, kWhite, true);
  // The boss gauge's frame: its left cap, the middle, a joint and the
  // right part, and its far right end further down.
  c.Box(0, 64, 126, 96, 3, Rgba{200, 190, 160, 255}, Rgba{30, 25, 25, 220});
  c.Box(128, 288, 289, 320, 3, Rgba{200, 190, 160, 255}, Rgba{30, 25, 25, 220});
  c.Box(0, 95, 224, 128, 2, Rgba{170, 180, 210, 255}, Rgba{25, 35, 60, 200});
  c.Box(240, 96, 254, 112, 1, Rgba{40, 120, 40, 255}, Rgba{110, 230, 90, 255});
  // The attack kinds on dark discs: a blade, a fist, a spark.
  for (int k = 0; k < 3; ++k) c.Ring(48.0f + 32.0f * static_cast<float>(k), 144.0f, 14.0f, 14.0f, 0.0f, kInk);
  c.Line(40.0f, 152.0f, 56.0f, 136.0f, 3.0f, Rgba{220, 220, 240, 255});
  c.Line(42.0f, 144.0f, 48.0f, 150.0f, 2.0f, kGold);
  c.Ring(80.0f, 144.0f, 7.0f, 7.0f, 0.0f, Rgba{230, 160, 80, 255});
  c.Line(104.0f, 136.0f, 120.0f, 152.0f, 3.0f, Rgba{170, 140, 255, 255});
  c.Line(104.0f, 152.0f, 120.0f, 136.0f, 3.0f, Rgba{170, 140, 255, 255});
  // The quick item's plate, which says what it holds when it holds nothing.
  c.Box(56, 161, 112, 217, 3, Rgba{190, 190, 210, 255}, Rgba{30, 35, 55, 190});
  c.Text(65, 200, "ITEM", 1, 1, Rgba{150, 160, 190, 255});
  // The skill panel, drawn 1:1 at (711, 376) of the screen: a plate with
  // the four skill slots' frames in their diamond, each with its key, and
  // the EX gauge's well that the gauge fills from the bottom; then the EX
  // gauge's fill, the SP ring and the two corner plates.
  c.Box(298, 194, 510, 350, 2, Rgba{120, 140, 190, 200}, Rgba{16, 22, 44, 150});
  const struct {
    int x, y;
    const char* key;
  } slots[] = {{396, 256, "1"}, {366, 286, "2"}, {336, 256, "3"}, {366, 226, "4"}};
  for (const auto& slot : slots) {
    c.Box(slot.x, slot.y, slot.x + 48, slot.y + 48, 2, Rgba{150, 165, 210, 255}, Rgba{30, 40, 70, 220});
    c.Text(slot.x + 4, slot.y + 4, slot.key, 1, 1, Rgba{200, 205, 225, 255});
  }
  c.Box(440, 239, 476, 275, 2, Rgba{150, 165, 210, 255}, Rgba{20, 20, 30, 220});
  c.Text(449, 279, "EX", 1, 1, kGold);
  // The three lower-right plates are rings, clear inside, so that the
  // slots and the EX label show through: one round the panel's right edge
  // (drawn under the panel at (894, 414)), a small one above the corner
  // (909, 416), and an arc round the screen's corner (873, 458), drawn
  // over the panel, that stays right of and below the EX label.
  c.Ring(112.0f, 400.0f, 31.0f, 31.0f, 0.85f, Rgba{170, 180, 210, 255});
  c.Ring(104.0f, 344.0f, 22.0f, 22.0f, 0.8f, Rgba{170, 180, 210, 255});
  c.Ring(104.0f, 344.0f, 6.0f, 6.0f, 0.0f, kGold);
  Canvas corner(512, 512);
  corner.Ring(80.0f, 400.0f, 72.0f, 72.0f, 0.9f, Rgba{170, 180, 210, 255});
  corner.Ring(80.0f, 400.0f, 62.0f, 62.0f, 0.95f, kGold);
  c.Copy(corner, 0, 320, 80, 400);
  c.Ring(339.0f, 436.0f, 60.0f, 60.0f, 0.8f, Rgba{90, 200, 255, 255});
  c.Box(256, 320, 288, 352, 3, Rgba{120, 60, 20, 255}, Rgba{250, 170, 60, 255});
  // The boss's HP bars, each 32 left of the one beneath, and the stun bar.
  const Rgba bars[3] = {{220, 50, 40, 255}, {240, 140, 40, 255}, {240, 220, 60, 255}};
  for (int j = 0; j < 3; ++j) c.Box(322 - 32 * j, 496, 350 - 32 * j, 512, 1, kInk, bars[j]);
  c.Box(354, 496, 378, 512, 1, kInk, Rgba{120, 200, 255, 255});
  c.Box(386, 496, 410, 512, 1, kInk, Rgba{255, 255, 140, 255});
  for (int d = 0; d < 10; ++d) c.Text(16 * d + 3, 244, Digit(d), 2, 1, kWhite);
  c.Text(163, 244, ":", 2, 1, kWhite);
  c.Text(179, 244, "-", 2, 1, kWhite);
  c.Text(195, 244, "+", 2, 1, kWhite);
  // The minimap's ring: drawn 165 wide from 176 texels and 176 high, round
  // the 72-unit disc.
  c.Ring(364.8f, 83.0f, 82.0f, 77.0f, 0.88f, Rgba{60, 45, 20, 255});
  c.Ring(364.8f, 83.0f, 80.0f, 75.0f, 0.91f, kGold);
  // The destination: a flag, and the arrow that points to it from the rim.
  c.Fill(100, 484, 103, 508, kInk);
  c.Box(103, 484, 122, 497, 1, kInk, Rgba{240, 80, 60, 255});
  for (int y = 0; y < 28; ++y) {
    const int half = std::min(y, 27 - y) / 2;
    c.Fill(80 - half, 482 + y, 80 + half + 1, 483 + y, Rgba{240, 200, 60, 255});
  }
  return c.Itp();
}

// 256 x 256: the message frame. A framed pane (0, 0)-(256, 160) that
// stretches in nine parts round its corners (80 left and right, 88 at the
// top, 68 at the bottom), then the speaker's name plate (0, 160)-(256, 224)
// in three parts.
std::vector<uint8_t> SampleMessageFrameSheet() {
  Canvas c(256, 256);
  c.Box(0, 0, 256, 160, 6, Rgba{190, 200, 235, 255}, Rgba{18, 26, 56, 230});
  c.Box(8, 8, 248, 152, 2, Rgba{90, 110, 170, 255}, Rgba{18, 26, 56, 230});
  c.Box(0, 164, 256, 220, 4, Rgba{200, 170, 90, 255}, Rgba{40, 34, 60, 230});
  return c.Itp();
}

// 512 x 512: the skill icons are the data's own; the sample has none. The
// empty slot's icon and the slots' backdrop (448, 448)-(512, 512) stay
// clear: the skill panel's plate frames the slots.
std::vector<uint8_t> SampleSkillIconSheet() { return Canvas(512, 512).Itp(); }

std::vector<uint8_t> SampleMemberBannerSheet(const std::vector<std::string>& names) {
  Canvas c(256, 512);
  for (size_t k = 0; k < names.size() && k < 8; ++k) {
    const int top = 64 * static_cast<int>(k);
    c.Box(0, top + 4, 256, top + 60, 4, Rgba{200, 170, 90, 255}, Rgba{30, 40, 80, 220});
    c.Text(16, top + 14, names[k], 4, 4, kWhite);
  }
  return c.Itp();
}

// 512 x 512. The battle numbers' digits, 32 texels a cell from (192, 0)
// (and again from (192, 32) for the second kind of numbers), the backing
// of the strong hits at (0, 96), the question's two choice plates side by
// side from (0, 144) to (464, 192), the target sights in the bottom half's
// cells, and the blob shadow in the bottom-left quarter cell.
std::vector<uint8_t> SampleSystemSpriteSheet() {
  Canvas c(512, 512);
  for (int row = 0; row < 2; ++row)
    for (int d = 0; d < 10; ++d) c.Text(192 + 32 * d + 4, 32 * row + 2, Digit(d), 4, 3, kWhite);
  c.Spot(64.0f, 120.0f, 60.0f, Rgba{60, 10, 10, 255}, 0.8f);
  for (int plate = 0; plate < 2; ++plate) {
    const int x = 232 * plate;
    c.Box(x, 144, x + 232, 192, 4, Rgba{170, 180, 210, 255}, Rgba{25, 35, 60, 230});
  }
  c.Spot(64.0f, 448.0f, 62.0f, Rgba{0, 0, 0, 255}, 0.85f);
  // The sights: the large rings of kinds 0, 11 and 12, the small ones.
  for (const int x : {128, 256, 384}) c.Ring(static_cast<float>(x) + 64.0f, 448.0f, 60.0f, 60.0f, 0.85f, kWhite);
  for (const int x : {160, 224, 288, 352, 416})
    for (const int y : {384, 448})
      c.Ring(static_cast<float>(x) + 32.0f, static_cast<float>(y) + 32.0f, 28.0f, 28.0f, 0.8f, kWhite);
  return c.Itp();
}

// 1024 x 256: the printable ASCII characters in cells of 48, 21 a row,
// character c in cell c - 32; each glyph starts at its cell's left, where
// the drawer's advance table measures it from.
std::vector<uint8_t> SampleAsciiSheet() {
  Canvas c(1024, 256);
  for (int ch = 33; ch < 127; ++ch) {
    const int cell = ch - 32;
    c.Text(48 * (cell % 21) + 2, 48 * (cell / 21) + 6, std::string(1, static_cast<char>(ch)), 4, 4, kWhite);
  }
  return c.Itp();
}
