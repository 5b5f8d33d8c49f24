// The game's texture manager: the graphics layer's manager with the game's
// file loading and level release.
#pragma once

#include "actor/calc.h"
#include "graphics/texture/tex_mgr.h"

class CTexMgr_Y final : public CTexMgr, public CCalc {
public:
  // Loads with the file name lower-cased (the folder keeps its case) and,
  // while it loads, the texture folder set to the file's own folder, so
  // that files the texture names resolve beside it; the folder setting is
  // put back afterwards. -1 when it cannot be loaded.
  TexSlot LoadFile(const char* path, int32_t format, int32_t reload) override;
  // Clears the level mark of every emptied slot first, so that no emptied
  // slot keeps a mark past the release.
  int32_t ReleaseLevel(int32_t level) override;
};
