// Handing the minimap image to its three rotating textures.
#include "actor/minimap_upload.h"

#include "game/scene/game_main.h"

void UploadRotatingTexture(GameMain* scene, CTexMgr* /*texMgr*/) {
  if (scene == nullptr || scene->minimapBuffer == nullptr) return;
  // The drawing reads the last slot written, so the one written now is never
  // the one drawn this frame. Writing the pixels comes with the minimap's
  // palette.
  scene->minimapLast = scene->minimapNext;
  scene->minimapNext = (scene->minimapNext + 1) % kMinimapTextures;
}
