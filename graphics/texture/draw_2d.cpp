#include "graphics/texture/draw_2d.h"

#include "graphics/device/graphic_system.h"
#include "graphics/device/shader.h"
#include "graphics/texture/tex_mgr.h"

namespace {

PrimitiveRecorder g_recorder = nullptr;
void* g_recorder_context = nullptr;

}  // namespace

int32_t PrimVertexCount(int32_t count, int32_t type) {
  switch (type) {
    case kPrimTriangleList:
      return 3 * count;
    case kPrimTriangleStrip:
    case kPrimTriangleFan:
      return count + 2;
    case kPrimRectangles:
    case kPrimLineList:
      return 2 * count;
    case kPrimLineStrip:
      return count + 1;
    default:
      return 0;
  }
}

void SetPrimitiveRecorder(PrimitiveRecorder recorder, void* context) {
  g_recorder = recorder;
  g_recorder_context = recorder != nullptr ? context : nullptr;
}

int32_t CTexMgr::DrawPrimitives(TexSlot slot, const SpriteVertex* vertices, int32_t count, uint32_t flags,
                                int32_t type) {
  if (slot < 0 || gs_ == nullptr || !gs_->DrawMaskAllows()) return 0;
  // Counts beyond a 16-bit index buffer's reach are never drawn.
  if (vertices == nullptr || count < 1 || count > 0xFFFF) return 0;
  const int32_t vertex_count = PrimVertexCount(count, type);
  if (vertex_count < 1) return 0;
  // The texture counts as in use by this frame from here on.
  if (InUse(slot)) gs_->BindTextureSlot(&records_[slot], 0, kStagePixel);
  if (g_recorder != nullptr) g_recorder(g_recorder_context, {slot, vertices, vertex_count, count, flags, type});
  return 1;
}
