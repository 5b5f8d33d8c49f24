/*
 * Puts the overlay into its stopped, empty state, loads its three textures and sets up its two
 * fixed matrices.
 */
#include "game/timers/field_overlay.h"

#include <cstring>

#include "shell/global.h"
#include "shell/paths.h"

namespace {

constexpr const char* kOverlayTextures[3] = {"system/sy_blzrd.itp", "system/sy_snlig.itp", "system/sy_cloud.itp"};

}  // namespace

void FieldOverlay::InitFieldOverlay(GameMain* scene) {
  kind = 0;
  direction = 0;
  intensity = 0.0f;
  params[0] = params[1] = 0;
  stopping = 1;
  current = 0.0f;
  target = 0.0f;
  owner = scene;
  std::memset(work, 0, sizeof(work));
  speeds[0] = speeds[1] = 0.0f;
  scroll[0] = scroll[1] = 0.0f;
  period = 0;
  viewOffsets[0] = viewOffsets[1] = 0.0f;
  vector = Vec4{};
  // The slots keep -1 when there is no global object to load through.
  for (int32_t& t : textures) t = -1;
  if (CGLOBAL* global = GetGlobalObject()) {
    for (int32_t i = 0; i < 3; ++i)
      textures[i] = global->tex_mgr.LoadFile(GetPathRing().MakeDataPath(kOverlayTextures[i]), 0, 0);
  }
  screen.Clear();
  // Scale and offset together map the screen: x 0 gives -1 and 480 gives 480 / 240 - 1 = 1; y 272
  // likewise gives 1.
  screen.m[0] = 1.0f / 240.0f;
  screen.m[5] = 1.0f / 136.0f;
  screen.m[12] = -1.0f;
  screen.m[13] = -1.0f;
  screen.m[15] = 1.0f;
  flip.Clear();
  flip.m[0] = 1.0f;
  flip.m[5] = -1.0f;
  flip.m[10] = 1.0f;
  flip.m[15] = 1.0f;
}
