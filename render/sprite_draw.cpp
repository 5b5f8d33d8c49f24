// The game's 2D submits on its texture manager.
#include <cmath>

#include "graphics/device/graphic_system.h"
#include "render/sprite_math.h"
#include "render/tex_mgr_y.h"

namespace {

// Two single-precision steps above the value nearest to 1/255: a channel of
// 255 keeps a byte of 255.
constexpr float kChannelScale = 0.0039215698f;
constexpr int32_t kMaxCount = 0xFFFF;
constexpr int32_t kUserTarget = 4;

struct Tint {
  float r, g, b, a;
};

// The colour is packed as 0xAARRGGBB: 0x80FF0000 gives r just above 1, g and b 0, and a about
// 0.502.
Tint TintOf(uint32_t colour) {
  return {static_cast<float>((colour >> 16) & 0xFF) * kChannelScale,
          static_cast<float>((colour >> 8) & 0xFF) * kChannelScale, static_cast<float>(colour & 0xFF) * kChannelScale,
          static_cast<float>(colour >> 24) * kChannelScale};
}

// The cast drops the fraction: 200 at a factor of 0.502 is 100.4 and becomes 100. Factors from
// TintOf exceed 1 so slightly that 255 still lands below 256, inside the range of a byte.
uint8_t Scaled(uint8_t byte, float factor) { return static_cast<uint8_t>(static_cast<float>(byte) * factor); }

// The vertices the kind takes, or 0 when the submit does not take it.
int32_t TintedVertices(int32_t count, int32_t kind, int32_t last_kind) {
  if (kind < 0 || kind > last_kind || count < 1 || count > kMaxCount) return 0;
  return PrimVertexCount(count, kind);
}

// Tints the vertices the kind takes in place, then queues them; 0 with the
// array untouched for a kind past the last the submit takes or a count
// outside 1..65535.
template <class Vertex, class Queue>
int32_t TintAndQueue(Vertex* vertices, int32_t count, int32_t kind, uint32_t colour, int32_t last_kind, Queue queue) {
  const int32_t n = TintedVertices(count, kind, last_kind);
  if (n == 0 || vertices == nullptr) return 0;
  const Tint t = TintOf(colour);
  // The caller's own array is changed, so submitting it again tints it again: 255 under an alpha
  // of 0x80 becomes 128, then 64.
  for (int32_t i = 0; i < n; ++i) {
    Vertex& v = vertices[i];
    v.r = Scaled(v.r, t.r);
    v.g = Scaled(v.g, t.g);
    v.b = Scaled(v.b, t.b);
    v.a = Scaled(v.a, t.a);
  }
  // Queued only after the loop, because the callback hands over the same array; its result becomes
  // the return value.
  return queue();
}

// Same byte order as TintOf, but these factors go to the draw as floats and are not cut back to
// bytes, so a plain division is used and 255 gives exactly 1.0.
Vec4 Unpack(uint32_t colour) {
  return {static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
          static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f};
}

}  // namespace

int32_t CTexMgr_Y::DrawSpritesTinted(TexSlot slot, SpriteVertex* vertices, int32_t count, int32_t kind,
                                     uint32_t colour) {
  return TintAndQueue(vertices, count, kind, colour, kPrimTriangleFan,
                      [&] { return DrawPrimitives(slot, vertices, count, 0, kind); });
}

int32_t CTexMgr_Y::DrawSprites20Tinted(TexSlot slot, SpriteVertex20* vertices, int32_t count, int32_t kind,
                                       uint32_t colour) {
  return TintAndQueue(vertices, count, kind, colour, kPrimTriangleFan,
                      [&] { return DrawVertices20(slot, vertices, count, 0, kind); });
}

// The untextured submits take kinds up to kPrimLineList, while the textured ones stop at
// kPrimTriangleFan.
int32_t CTexMgr_Y::DrawColorSpritesTinted(ColorVertex* vertices, int32_t count, int32_t kind, uint32_t colour) {
  return TintAndQueue(vertices, count, kind, colour, kPrimLineList,
                      [&] { return DrawColorPrimitives(vertices, count, 0, kind); });
}

int32_t CTexMgr_Y::DrawColorSprites12Tinted(ColorVertex12* vertices, int32_t count, int32_t kind, uint32_t colour) {
  return TintAndQueue(vertices, count, kind, colour, kPrimLineList,
                      [&] { return DrawColorVertices12(vertices, count, 0, kind); });
}

int32_t CTexMgr_Y::DrawSpriteEx(TexSlot slot, float x0, float y0, float x1, float y1, float tu0, float tv0, float tu1,
                                float tv1, float depth, float alpha, float angle, uint32_t mulColour,
                                uint32_t addColour) {
  // A negative slot is the one case that returns -1; the other paths return 0, whether or not the
  // quad was drawn.
  if (slot < 0) return -1;
  // Sample texel centres.
  const auto width = static_cast<float>(GetWidth(slot));
  const auto height = static_cast<float>(GetHeight(slot));
  // Both edges move by the same half texel, so the span is unchanged: on a texture 256 wide, 0..1
  // becomes about 0.002..1.002.
  tu0 += 0.5f / width;
  tu1 += 0.5f / width;
  tv0 += 0.5f / height;
  tv1 += 0.5f / height;

  if (gs_ == nullptr) return 0;
  // The vertices are built directly in cue memory, so a failed allocation ends the call before
  // anything is drawn.
  auto* quad = static_cast<PolygonVertex*>(gs_->AllocCuePayload(4 * sizeof(PolygonVertex), 16));
  if (quad == nullptr) return 0;

  // Depth is given in 0..65535 and becomes 0..1.
  const float z = depth / 65535.0f;
  float alpha_scaled = alpha * 255.0f;
  // Written as a negated test so that a NaN also becomes 0; converting a NaN or an out-of-range
  // float to a byte is undefined. An alpha of 0.5 gives 127.5 and is stored as 127.
  if (!(alpha_scaled >= 0.0f)) alpha_scaled = 0.0f;
  if (alpha_scaled > 255.0f) alpha_scaled = 255.0f;
  const auto alpha_byte = static_cast<uint8_t>(alpha_scaled);

  float hx = 0.0f, hy = 0.0f;
  // The size checks keep a zero viewport from giving a zero half extent, which the reciprocals
  // below would turn into infinity.
  if (gs_->target_kind == kUserTarget && gs_->viewport_width > 0 && gs_->viewport_height > 0)
    GetTargetHalfExtent(gs_->viewport_width, gs_->viewport_height, &hx, &hy);
  else
    GetScreenHalfExtent(&hx, &hy);
  const float ix = 1.0f / hx;
  const float iy = 1.0f / hy;

  // Top left, top right, bottom left, bottom right: one triangle strip.
  const float xs[4] = {x0, x1, x0, x1};
  const float ys[4] = {y0, y0, y1, y1};
  const float us[4] = {tu0, tu1, tu0, tu1};
  const float vs[4] = {tv0, tv0, tv1, tv1};
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float mx = x0 + (x1 - x0) / 2.0f;
  const float my = y0 + (y1 - y0) / 2.0f;
  for (int i = 0; i < 4; ++i) {
    PolygonVertex& v = quad[i];
    float x = xs[i], y = ys[i];
    // Turns the corner about the rectangle's middle, with the angle in radians. Y grows downward
    // here, so a positive angle turns clockwise on screen: at a quarter turn the offset (1, 0)
    // becomes (0, 1). An angle of 0 keeps the corners exactly as given.
    if (angle != 0.0f) {
      const float dx = x - mx, dy = y - my;
      x = c * dx - s * dy + mx;
      y = s * dx + c * dy + my;
    }
    // Maps 0..2hx to -1..1: with hx 240, an x of 120 becomes -0.5.
    v.x = (x - hx) * ix;
    v.y = (y - hy) * iy;
    v.z = z;
    v.u = us[i];
    v.v = vs[i];
    // The vertices stay white, so the colour comes from the multiply and add factors passed to the
    // draw.
    v.r = v.g = v.b = 255;
    v.a = alpha_byte;
  }

  const Vec4 multiply = Unpack(mulColour);
  const Vec4 add = Unpack(addColour);
  Mat44 identity;
  identity.SetIdentity();
  Mat44 view = identity;
  // Negates y, since the 2D space has y 0 at the top: the top edge, -1 after the mapping above,
  // becomes +1.
  view.m[5] = -1.0f;
  // Wireframe is off for this one draw and then put back, so the setting in force for later draws
  // is unchanged.
  const uint8_t wireframe = gs_->wireframe;
  gs_->wireframe = 0;
  DrawPolygon3D(slot, &identity, &view, &identity, quad, 4, kPrimTriangleStrip, &multiply, &add, nullptr, 0);
  gs_->wireframe = wireframe;
  return 0;
}

int32_t CTexMgr_Y::DrawSpriteExI(TexSlot slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float tu0, float tv0,
                                 float tu1, float tv1, float depth, float alpha, float angle, uint32_t mulColour,
                                 uint32_t addColour) {
  return DrawSpriteEx(slot, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                      static_cast<float>(y1), tu0, tv0, tu1, tv1, depth, alpha, angle, mulColour, addColour);
}
