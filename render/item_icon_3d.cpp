// Item icons standing in the world as flat pictures that face the camera:
// the dropped pieces show theirs.
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/render_states.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"
#include "render/tex_mgr_y.h"
#include "shell/global.h"

namespace {

constexpr int32_t kIconGrid = 16;      // cells across and down a sheet
constexpr float kIconHalfSide = 0.325f;  // at scale 1.0, as wide as a piece's shadow
constexpr int32_t kAlphaReference = 1;

// Unpacks a 0xAARRGGBB colour into x red, y green, z blue and w alpha, each 0..1. For example
// 0xFF804000 becomes about (0.502, 0.251, 0, 1).
Vec4 Colour(uint32_t argb) {
  return Vec4::Vec4XYZW(static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((argb >> 8) & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
                        static_cast<float>(argb >> 24) / 255.0f);
}

}  // namespace

// The icon number holds the sheet above its low eight bits and the cell in them. Icon 291 (0x123)
// is sheet 1, cell 35, so column 3 and row 2, and its texture corner is (0.1875, 0.125).
void GameMain::DrawItemIcon3D(int32_t icon, const Vec4* position, float /*alpha*/, float scale, uint32_t colour,
                              uint32_t add) {
  const int32_t sheet = icon >> 8;
  CGLOBAL* global = GetGlobalObject();
  GraphicSystem* gs = game != nullptr ? game->kernel : nullptr;
  // Two sheets exist here, so numbers below 0 or from 512 up draw nothing.
  if (icon < 0 || sheet > 1 || global == nullptr || gs == nullptr || game->texMgr == nullptr) return;
  auto* v = static_cast<PolygonVertex*>(gs->AllocCuePayload(4 * sizeof(PolygonVertex), 16));
  if (v == nullptr) return;
  const int32_t cell = icon & 0xFF;
  const float u0 = static_cast<float>(cell % kIconGrid) / kIconGrid;
  const float v0 = static_cast<float>(cell / kIconGrid) / kIconGrid;
  const float u1 = u0 + 1.0f / kIconGrid, v1 = v0 + 1.0f / kIconGrid;
  const float h = kIconHalfSide * scale;
  // Triangle-strip order: top left, top right, bottom left, bottom right. The texture's v grows
  // downward while the quad's y grows upward, so v0 goes with +h.
  v[0] = PolygonVertex{u0, v0, 255, 255, 255, 255, -h, h, 0.0f};
  v[1] = PolygonVertex{u1, v0, 255, 255, 255, 255, h, h, 0.0f};
  v[2] = PolygonVertex{u0, v1, 255, 255, 255, 255, -h, -h, 0.0f};
  v[3] = PolygonVertex{u1, v1, 255, 255, 255, 255, h, -h, 0.0f};
  // A copy is moved, so the shared billboard matrix keeps its own translation for the next icon.
  Mat44 world = billboard;
  world.SetTranslation(*position);
  const Vec4 multiply = Colour(colour), additive = Colour(add);
  gs->SetRenderState(kRsAlphaTest, 1, kAlphaReference);
  game->texMgr->DrawPolygon3D(global->system_textures[kItemIconSheet + sheet], &world, &camera.blocks[1],
                              &camera.blocks[0], v, 4, kPrimTriangleStrip, &multiply, &additive, nullptr, 0);
  gs->SetRenderState(kRsAlphaTest, 0, 0);
}
