#include "graphics/texture/draw_2d.h"

#include "graphics/device/graphic_system.h"
#include "graphics/device/shader.h"
#include "graphics/texture/tex_mgr.h"

namespace {

PrimitiveRecorder g_recorder = nullptr;
void* g_recorder_context = nullptr;
uint8_t g_wireframe = 0;

// Counts beyond a 16-bit index buffer's reach are never drawn.
bool CountFits(const void* vertices, int32_t count) { return vertices != nullptr && count >= 1 && count <= 0xFFFF; }

void Record(const PrimitiveDraw& draw) {
  if (g_recorder != nullptr) g_recorder(g_recorder_context, draw);
}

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

uint8_t& WireframeFlag() { return g_wireframe; }

int32_t CTexMgr::DrawPrimitives(TexSlot slot, const SpriteVertex* vertices, int32_t count, uint32_t flags,
                                int32_t type) {
  if (slot < 0 || gs_ == nullptr || !gs_->DrawMaskAllows()) return 0;
  if (!CountFits(vertices, count)) return 0;
  const int32_t vertex_count = PrimVertexCount(count, type);
  if (vertex_count < 1) return 0;
  // The texture counts as in use by this frame from here on.
  if (InUse(slot)) gs_->BindTextureSlot(&records_[slot], 0, kStagePixel);
  Record({slot, vertices, vertex_count, count, flags, type, kFormatSprite, vertices, nullptr});
  return 1;
}

int32_t CTexMgr::DrawVertices20(TexSlot slot, const SpriteVertex20* vertices, int32_t count, uint32_t flags,
                                int32_t type) {
  if (slot < 0 || gs_ == nullptr || !gs_->DrawMaskAllows()) return 0;
  if (!CountFits(vertices, count)) return 0;
  const int32_t vertex_count = PrimVertexCount(count, type);
  if (vertex_count < 1) return 0;
  if (InUse(slot)) gs_->BindTextureSlot(&records_[slot], 0, kStagePixel);
  Record({slot, nullptr, vertex_count, count, flags, type, kFormatSprite20, vertices, nullptr});
  return 1;
}

int32_t CTexMgr::DrawColorPrimitives(const ColorVertex* vertices, int32_t count, uint32_t flags, int32_t type) {
  if (gs_ == nullptr || !gs_->DrawMaskAllows() || !CountFits(vertices, count)) return 0;
  const int32_t vertex_count = PrimVertexCount(count, type);
  if (vertex_count < 1) return 0;
  Record({-1, nullptr, vertex_count, count, flags, type, kFormatColor, vertices, nullptr});
  return 1;
}

int32_t CTexMgr::DrawColorVertices12(const ColorVertex12* vertices, int32_t count, uint32_t flags, int32_t type) {
  if (gs_ == nullptr || !gs_->DrawMaskAllows() || !CountFits(vertices, count)) return 0;
  const int32_t vertex_count = PrimVertexCount(count, type);
  if (vertex_count < 1) return 0;
  Record({-1, nullptr, vertex_count, count, flags, type, kFormatColor12, vertices, nullptr});
  return 1;
}

int32_t CTexMgr::DrawPolygon3D(TexSlot slot, const Mat44* world, const Mat44* view, const Mat44* projection,
                               const PolygonVertex* vertices, int32_t count, int32_t type, const float* multiply,
                               const float* add, const float* offset, int32_t flag) {
  if (slot < 0 || gs_ == nullptr || !gs_->DrawMaskAllows()) return 0;
  if (!CountFits(vertices, count) || world == nullptr || view == nullptr || projection == nullptr) return 0;
  // The count given is the number of vertices.
  if (PrimVertexCount(1, type) < 1) return 0;
  if (InUse(slot)) gs_->BindTextureSlot(&records_[slot], 0, kStagePixel);
  PolygonDraw polygon{*world, *view, *projection, {1.0f, 1.0f, 1.0f, 1.0f}, {}, {}, flag, g_wireframe};
  for (int i = 0; i < 4; ++i) {
    if (multiply != nullptr) polygon.multiply[i] = multiply[i];
    if (add != nullptr) polygon.add[i] = add[i];
  }
  if (offset != nullptr) {
    polygon.offset[0] = offset[0];
    polygon.offset[1] = offset[1];
  }
  Record({slot, nullptr, count, count, 0, type, kFormatPolygon, vertices, &polygon});
  return 1;
}
