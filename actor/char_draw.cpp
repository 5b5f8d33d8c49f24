// Character drawing. Until it comes nothing is drawn.
#include "actor/char_mgr.h"

int CCharMgr::Draw(void* /*renderContext*/, CTexMgr* /*texMgr*/, int32_t /*flags*/) { return 1; }

void CCharMgr::DrawShadow(const Mat44* /*a*/, const Mat44* /*b*/, const Mat44* /*c*/, float /*opacity*/) {}

int CCharMgr::DrawExtra(void* /*renderContext*/, CTexMgr* /*texMgr*/, const Vec4* /*pixelVector*/,
                        const uint32_t* /*vertexPair*/, int32_t /*spare*/) {
  return 1;
}
