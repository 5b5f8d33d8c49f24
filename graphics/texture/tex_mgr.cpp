#include "graphics/texture/tex_mgr.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "graphics/device/graphic_system.h"

namespace gpu = platform::gpu;

SharedModelTablesLink g_sharedModelTables = {};
CTexMgr* g_texMgr = nullptr;

namespace {

// Larger textures are refused by the device; their pixels are never converted.
constexpr int32_t kLargestSide = 16384;

bool SameName(const char* stored, const char* name) {
  size_t i = 0;
  for (; stored[i] != '\0' && name[i] != '\0'; ++i)
    if (std::tolower(static_cast<unsigned char>(stored[i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return stored[i] == name[i];
}

}  // namespace

// File textures are read once the texture formats exist.
TexSlot CTexMgr::Load(const char*, int32_t, void*, uint32_t*) { return -1; }
TexSlot CTexMgr::LoadFile(const char*, int32_t, int32_t) { return -1; }
int32_t CTexMgr::ReleaseLevel(int32_t) { return 0; }

int32_t CTexMgr::Init(GraphicSystem* gs) {
  gs_ = gs;
  if (gs != nullptr) gs->tex_mgr = this;
  std::memset(names_, 0, sizeof(names_));
  std::memset(refs_, 0, sizeof(refs_));
  std::memset(marks_, 0, sizeof(marks_));
  for (TexSlot slot = 0; slot < kTexSlots; ++slot) {
    records_[slot] = TexRecord{};
    records_[slot].palette = -1;
  }
  std::memset(static_cast<void*>(&shared_model_tables_), 0, sizeof(shared_model_tables_));
  g_texMgr = this;
  g_sharedModelTables = {&shared_model_tables_.node, &shared_model_tables_.mesh, gs};
  return 1;
}

int32_t CTexMgr::MarkLevel(TexSlot slot, int32_t level) {
  if (slot < 0 || slot >= kTexSlots || level < 0 || level > 254) return 0;
  uint8_t& mark = marks_[slot];
  if (mark == 0 || mark > level) mark = static_cast<uint8_t>(level + 1);
  return 0;
}

int32_t CTexMgr::UnmarkLevel(TexSlot slot, int32_t level) {
  if (slot >= 0 && slot < kTexSlots && marks_[slot] > level) marks_[slot] = 0;
  return 0;
}

int32_t CTexMgr::Shutdown() {
  for (TexSlot slot = 0; slot < kTexSlots; ++slot) {
    if (!InUse(slot)) continue;
    ClearRecord(slot);
    names_[slot][0] = '\0';
    refs_[slot] = 0;
    marks_[slot] = 0;
  }
  return 1;
}

int32_t CTexMgr::SetName(TexSlot slot, const char* name) {
  if (slot < 0 || slot >= kTexSlots || name == nullptr) return 0;
  std::strncpy(names_[slot], name, kTexNameBytes - 1);
  names_[slot][kTexNameBytes - 1] = '\0';
  return 0;
}

TexSlot CTexMgr::FindByName(const char* name) const {
  if (name == nullptr || *name == '\0') return -1;
  for (TexSlot slot = 0; slot < kTexSlots; ++slot)
    if (names_[slot][0] != '\0' && SameName(names_[slot], name)) return slot;
  return -1;
}

TexSlot CTexMgr::Create(const char* name, int32_t width, int32_t height, const uint8_t* pixels, const uint8_t* alpha,
                        int32_t format, uint32_t) {
  if (name == nullptr || *name == '\0' || (format >= 11 && format <= 13)) return -1;
  const TexSlot existing = FindByName(name);
  if (existing >= 0) return existing;
  TexSlot slot = 0;
  while (slot < kTexSlots && names_[slot][0] != '\0') ++slot;
  if (slot == kTexSlots) return -1;
  if (gs_ == nullptr || gs_->device == nullptr) return -1;
  if (format == kFormatScreenCopy) return CreateScreenCopy(slot, name);
  // Only colour planes are taken so far; the other formats come with the
  // texture formats.
  if (format != 0) return -1;
  if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) return -1;

  // RGBA from the planes: red is the third byte of a colour triple, blue the first.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> rgba(count * 4);
  for (size_t i = 0; i < count; ++i) {
    rgba[i * 4 + 0] = pixels != nullptr ? pixels[i * 3 + 2] : 0xFF;
    rgba[i * 4 + 1] = pixels != nullptr ? pixels[i * 3 + 1] : 0xFF;
    rgba[i * 4 + 2] = pixels != nullptr ? pixels[i * 3 + 0] : 0xFF;
    rgba[i * 4 + 3] = alpha != nullptr ? alpha[i * 3] : 0xFF;
  }
  gpu::Texture2DDesc desc;
  desc.width = static_cast<uint32_t>(width);
  desc.height = static_cast<uint32_t>(height);
  desc.format = gpu::Format::R8G8B8A8_UNORM;
  desc.bind = gpu::kBindShaderResource;
  gpu::SubresourceData initial{rgba.data(), static_cast<uint32_t>(width) * 4, 0};
  if (!MakeTexture(slot, desc, &initial)) return -1;
  TexRecord& record = records_[slot];
  record.format = format;
  return Name(slot, name);
}

// The device texture and its shader view; on failure the record stays empty.
bool CTexMgr::MakeTexture(TexSlot slot, const gpu::Texture2DDesc& desc, const gpu::SubresourceData* initial) {
  TexRecord& record = records_[slot];
  SemaGuard lock(gs_->device_sema);
  if (gpu::Failed(gs_->device->CreateTexture2D(desc, initial, &record.texture))) {
    record.texture = nullptr;
    return false;
  }
  if (gpu::Failed(gs_->device->CreateShaderResourceView(record.texture, nullptr, &record.view))) {
    record.view = nullptr;
    ClearRecord(slot);
    return false;
  }
  record.width = record.requested_width = static_cast<int32_t>(desc.width);
  record.height = record.requested_height = static_cast<int32_t>(desc.height);
  return true;
}

// A texture like the first screen target, with one sample, that can be
// sampled: the screen is copied into it.
TexSlot CTexMgr::CreateScreenCopy(TexSlot slot, const char* name) {
  if (gs_->screen_texture[0] == nullptr) return -1;
  gpu::Texture2DDesc desc;
  gs_->screen_texture[0]->GetDesc(&desc);
  desc.sample = gpu::SampleDesc{1, 0};
  desc.bind |= gpu::kBindShaderResource;
  if (!MakeTexture(slot, desc, nullptr)) return -1;
  TexRecord& record = records_[slot];
  record.format = kFormatScreenCopy;
  record.target_kind = 2;
  return Name(slot, name);
}

TexSlot CTexMgr::Name(TexSlot slot, const char* name) {
  std::strncpy(names_[slot], name, kTexNameBytes - 1);
  names_[slot][kTexNameBytes - 1] = '\0';
  refs_[slot] = 1;
  return slot;
}

int32_t CTexMgr::Release(TexSlot slot, int32_t force) {
  if (!InUse(slot)) return -1;
  if (--refs_[slot] > 0 && force == 0) return refs_[slot];
  refs_[slot] = 0;
  ClearRecord(slot);
  names_[slot][0] = '\0';
  marks_[slot] = 0;
  return 0;
}

int32_t CTexMgr::IsIdle(TexSlot slot) const {
  if (!InUse(slot)) return 0;
  if (gs_ == nullptr) return 1;
  return gs_->frame_counter - records_[slot].frame_stamp >= 2 ? 1 : 0;
}

int32_t CTexMgr::CanRelease(TexSlot slot) const {
  if (!InUse(slot)) return 0;
  if (gs_ != nullptr) {
    SemaGuard sync(gs_->sync_sema);
    if (gs_->IsTextureInCue(records_[slot].view)) return 0;
  }
  return IsIdle(slot);
}

// Sprites are recorded once 2D drawing exists; until then nothing is drawn.
int32_t CTexMgr::DrawSprite(TexSlot slot, float, float, float, float, float, float, float, float, float, float, float,
                            uint32_t) {
  return slot < 0 ? 0 : 1;
}

int32_t CTexMgr::DrawSpriteSnapped(TexSlot slot, float x0, float y0, float x1, float y1, float tu0, float tv0,
                                   float tu1, float tv1, float depth, float alpha, float angle, uint32_t colour) {
  // Cut towards zero and kept in 16 bits, as the corners are stored.
  auto snap = [](float v) {
    const int32_t whole = !(v > -2147483648.0f) ? (v < 0.0f ? INT32_MIN : 0)
                          : v >= 2147483647.0f  ? INT32_MAX
                                                : static_cast<int32_t>(v);
    return static_cast<float>(static_cast<int16_t>(whole));
  };
  return DrawSprite(slot, snap(x0), snap(y0), snap(x1), snap(y1), tu0, tv0, tu1, tv1, depth, alpha, angle, colour);
}

int32_t CTexMgr::GetWidth(TexSlot slot) const { return slot >= 0 && slot < kTexSlots ? records_[slot].width : -1; }
int32_t CTexMgr::GetHeight(TexSlot slot) const { return slot >= 0 && slot < kTexSlots ? records_[slot].height : -1; }

gpu::Texture2D* CTexMgr::GetTexture(TexSlot slot) const { return InUse(slot) ? records_[slot].texture : nullptr; }

TexSlot CTexMgr::Bind(TexSlot slot, int32_t reg, int32_t stage) {
  if (gs_ == nullptr) return slot;
  if (slot < 0) {
    if (InUse(gs_->white_texture)) gs_->BindTextureSlot(&records_[gs_->white_texture], reg, stage);
    return -1;
  }
  if (InUse(slot)) gs_->BindTextureSlot(&records_[slot], reg, stage);
  return slot;
}

bool CTexMgr::InUse(TexSlot slot) const { return slot >= 0 && slot < kTexSlots && names_[slot][0] != '\0'; }

void CTexMgr::ClearRecord(TexSlot slot) {
  TexRecord& record = records_[slot];
  // A binding remembered for this record would match a texture made later
  // in the same slot.
  if (gs_ != nullptr) {
    for (auto& stage : gs_->bound_textures)
      for (const TexRecord*& bound : stage)
        if (bound == &record) bound = nullptr;
  }
  gpu::ReleaseAndClear(record.view);
  gpu::ReleaseAndClear(record.target_view);
  gpu::ReleaseAndClear(record.texture);
  record = TexRecord{};
  record.palette = -1;
}
