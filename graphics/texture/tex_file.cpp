// Texture files are read once their formats are known: until then nothing
// loads from a file.
#include "graphics/texture/tex_mgr.h"

TexSlot CTexMgr::Load(const char*, int32_t, CSafeFile*, int32_t*) { return -1; }
TexSlot CTexMgr::LoadEx(const char*, int32_t, CSafeFile*, int32_t*, int32_t, int32_t) { return -1; }
TexSlot CTexMgr::ReadItp(const char*, TexSlot, CSafeFile*, int32_t, int32_t) { return -1; }
TexSlot CTexMgr::LoadFile(const char*, int32_t, int32_t) { return -1; }
