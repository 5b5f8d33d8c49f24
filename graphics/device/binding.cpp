/*
 * Turns binding requests into records of the command cue: a call asks CueCommand for a record and
 * fills it in only when it gets one. Constant bytes are first copied to memory the record can
 * point at, either the payload ring or the staging copy in the graphics system. Two of the mesh
 * callbacks also compare the new bytes with a cached copy, so unchanged constants cost no record.
 * The callbacks look up the current graphics system or texture manager on each call and record
 * nothing without it.
 */
#include "graphics/device/binding.h"

#include <algorithm>
#include <cstring>

#include "core/math/matrix.h"
#include "graphics/cue/command_cue.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"

namespace {

constexpr uint32_t kMatrixBytes = sizeof(Mat44);
constexpr uint32_t kThreeMatrices = 3 * kMatrixBytes;
// Matches the size with which Init creates the shared constant buffer.
constexpr uint32_t kSharedConstantBytes = 256;
constexpr int32_t kFirstShaderStage = 2;  // hull, domain, geometry, vertex, pixel
constexpr int32_t kLastShaderStage = 6;

}  // namespace

// ---- on the graphics system ----

bool GraphicSystem::SetConstantData(int32_t stage, int32_t reg, const void* data, uint32_t size) {
  return RecordConstants(stage, reg, data, size, size / 4);
}

// A stage without an execution stage is dropped before any state changes. mesh_set is indexed by
// the execution stage, while the remembered textures and the record use the caller's stage number.
void GraphicSystem::BindSetStage(int32_t set, int32_t stage) {
  const int32_t exec_stage = ExecStageOf(static_cast<uint32_t>(stage));
  if (exec_stage < 0) return;
  mesh_set[exec_stage] = set;
  for (const TexRecord*& bound : bound_textures[stage]) bound = nullptr;
  if (auto* p = static_cast<CueShaderBind*>(CueCommand(kCueShaderBind, sizeof(CueShaderBind)))) {
    p->index = set;
    p->stage = static_cast<uint32_t>(stage);
  }
}

// With a state 2 value of 128, blend mode 0 gives 128 / 255, about 0.502, then 0 and 0; blend mode
// 4 gives 0, 0, 1 whatever that value is.
void PixelAlphaConstants(const GraphicSystem& gs, float words[3]) {
  const int32_t blend = gs.GetRenderStateValue(0);
  words[0] = blend == 4 ? 0.0f : static_cast<float>(gs.GetRenderStateValue(2)) / 255.0f;
  words[1] = blend == 2 ? 1.0f : 0.0f;
  words[2] = blend == 4 ? 1.0f : 0.0f;
}

// A set replaces the shaders of stages 2 to 6 together, so the textures remembered for all five
// are forgotten.
void GraphicSystem::SetShaderSet(const ShaderSet* program) {
  for (int32_t stage = kFirstShaderStage; stage <= kLastShaderStage; ++stage)
    for (const TexRecord*& bound : bound_textures[stage]) bound = nullptr;
  if (auto* p = static_cast<CueShaderSet*>(CueCommand(kCueShaderSet, sizeof(CueShaderSet)))) p->set = program;
  current_program = program;
}

void GraphicSystem::SetTexture(int32_t stage, int32_t slot, int32_t reg) {
  if (tex_mgr != nullptr) tex_mgr->Bind(slot, reg, stage);
}

// The record keeps the two pointers, not the slot numbers behind them, so both integers must stay
// alive until the command has run.
void GraphicSystem::ResolveMultisample(const int32_t* source_slot, const int32_t* destination_slot) {
  if (auto* p = static_cast<CueResolve*>(CueCommand(kCueResolve, sizeof(CueResolve)))) {
    p->source = source_slot;
    p->destination = destination_slot;
  }
}

void GraphicSystem::SetDepthBias(int32_t slope_scaled, int32_t bias) {
  if (auto* p = static_cast<CueDepthBias*>(CueCommand(kCueDepthBias, sizeof(CueDepthBias)))) {
    p->slope_scaled = slope_scaled;
    p->bias = bias;
  }
}

void GraphicSystem::SetSharedConstants(const void* data, uint32_t size) {
  // The staging copy holds the buffer's 256 bytes; the rounding to whole
  // words is filled with zeros rather than read from past the caller's data.
  size = std::min(size, kSharedConstantBytes);
  // 18 bytes round up to 20, so two zero bytes follow the data; the clamp to 256 keeps the rounded
  // size within the staging copy as well.
  const uint32_t rounded = (size + 3) & ~3u;
  std::memcpy(shared_constant_data, data, size);
  std::memset(shared_constant_data + size, 0, rounded - size);
  if (auto* p = static_cast<CueBufferUpdate*>(CueCommand(kCueBufferUpdate, sizeof(CueBufferUpdate)))) {
    p->buffer = shared_constants;
    p->data = shared_constant_data;
    p->bytes = size;
  }
}

// ---- for the mesh draw callbacks ----

void SetStageConstantsCb(int32_t stage, int32_t, int32_t reg, const void* words, uint32_t word_count) {
  if (GraphicSystem* gs = GetGraphicSystem()) gs->SetStageConstants(stage, reg, words, word_count);
}

// The block is taken before the command, so a record never lacks its data. When either is refused
// the cached copy stays as it was, and the same bytes count as changed on the next call.
void SetConstantsIfChanged(const void* data, void* cached, platform::gpu::Buffer* buffer, uint32_t size) {
  GraphicSystem* gs = GetGraphicSystem();
  if (gs == nullptr || std::memcmp(data, cached, size) == 0) return;
  void* block = gs->AllocCuePayload((size + 3) & ~3u, 4);
  if (block == nullptr) return;
  auto* p = static_cast<CueBufferUpdate*>(gs->CueCommand(kCueBufferUpdate, sizeof(CueBufferUpdate)));
  // The cached copy changes only with an update on its way.
  if (p == nullptr) return;
  std::memcpy(cached, data, size);
  std::memcpy(block, data, size);
  p->buffer = buffer;
  p->data = block;
  p->bytes = size;
}

// Records a bind of the buffer only; the bytes decide whether the bind is needed and are not
// uploaded here.
void SetStageConstantsIfChanged(int32_t stage, int32_t, int32_t reg, const void* data, platform::gpu::Buffer* buffer,
                                uint32_t size) {
  GraphicSystem* gs = GetGraphicSystem();
  if (gs == nullptr) return;
  // A stage or register outside the cache is never taken for unchanged.
  if (ConstantCacheEntry* entry = GetConstantCacheEntry(stage, reg)) {
    // The sizes are compared first, so the byte comparison reads no more than the entry holds.
    if (entry->bytes == size && IsConstantCacheCheckOn() && std::memcmp(data, entry->data, size) == 0) return;
    if (size < kConstantCacheBytes) {
      entry->bytes = size;
      std::memcpy(entry->data, data, size);
    } else {
      // Bytes too large to keep leave the entry marked empty, so that older, smaller contents
      // cannot match a later request.
      entry->bytes = 0;
    }
  }
  if (auto* p = static_cast<CueConstantBind*>(gs->CueCommand(kCueConstantBind, sizeof(CueConstantBind)))) {
    p->reg = static_cast<uint32_t>(reg);
    p->buffer = buffer;
    p->stage = static_cast<uint32_t>(stage);
  }
}

// With 64-byte matrices, a size of 128 updates the buffer from the first two only, though all
// three are copied. The block is returned even when no update could be recorded.
void* UploadThreeMatrices(const Mat44* m1, const Mat44* m2, const Mat44* m3, platform::gpu::Buffer* buffer,
                          uint32_t size) {
  GraphicSystem* gs = GetGraphicSystem();
  if (gs == nullptr) return nullptr;
  auto* block = static_cast<uint8_t*>(gs->AllocCuePayload(kThreeMatrices, 4));
  if (block == nullptr) return nullptr;
  std::memcpy(block, m1, kMatrixBytes);
  std::memcpy(block + kMatrixBytes, m2, kMatrixBytes);
  std::memcpy(block + 2 * kMatrixBytes, m3, kMatrixBytes);
  if (auto* p = static_cast<CueBufferUpdate*>(gs->CueCommand(kCueBufferUpdate, sizeof(CueBufferUpdate)))) {
    p->buffer = buffer;
    p->data = block;
    // The update reads the block only: never more than it holds.
    p->bytes = std::min(size, kThreeMatrices);
  }
  return block;
}

// The callback passes the register before the slot, Bind takes them the other way round.
void SetTextureCb(int32_t stage, int32_t, int32_t reg, int32_t slot) {
  if (g_texMgr != nullptr) g_texMgr->Bind(slot, reg, stage);
}
