// The game's texture manager: the graphics layer's manager with the game's
// file loading and level release.
#pragma once

#include "graphics/texture/tex_mgr.h"

class CTexMgr_Y final : public CTexMgr {
public:
  // The texture file at the path; -1 when it cannot be loaded.
  TexSlot LoadFile(const char* path, int32_t format, int32_t reload) override;
  // Clears the level mark of every emptied slot first, so that no emptied
  // slot keeps a mark past the release.
  int32_t ReleaseLevel(int32_t level) override;
};
