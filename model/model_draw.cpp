// Model drawing comes with the mesh drawing of the graphics layer; until then
// a model is drawn as nothing and the list stays empty.
#include "model/model_draw.h"

#include "graphics/device/graphic_system.h"

int DrawModel(ModelNode*, const Mat44*, const Mat44*, const Mat44*, const void*, uint32_t, const Vec4*, const Vec4*,
              int32_t, int32_t, const Vec4*) {
  const GraphicSystem* gs = GetGraphicSystem();
  return gs != nullptr && gs->CanDraw() ? 1 : 0;
}

int ResetModelDrawList() { return 0; }

void FlushModelDrawList(const Mat44*, const Mat44*, const Mat44*, const void*, int32_t) {}
