#include "render/tex_mgr_y.h"

// The lower-cased file name and the texture folder of the load come with the
// texture files.
TexSlot CTexMgr_Y::LoadFile(const char* path, int32_t format, int32_t reload) {
  return CTexMgr::LoadFile(path, format, reload);
}

int32_t CTexMgr_Y::ReleaseLevel(int32_t level) {
  for (TexSlot slot = 0; slot < kTexSlots; ++slot)
    if (marks_[slot] != 0 && names_[slot][0] == '\0') marks_[slot] = 0;
  return CTexMgr::ReleaseLevel(level);
}
