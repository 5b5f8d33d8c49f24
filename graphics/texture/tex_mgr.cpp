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
// Until the texture formats are read, only a name already loaded is found:
// it gains a reference.
TexSlot CTexMgr::LoadFile(const char* path, int32_t, int32_t) {
  const TexSlot shared = FindByName(path);
  if (shared >= 0) ++refs_[shared];
  return shared;
}

// Until the texture formats are read, an embedded texture takes its slot
// and name without pixels; the caller moves past the data.
TexSlot CTexMgr::LoadEx(const char* name, int32_t, CSafeFile*, int32_t* consumed, int32_t, int32_t) {
  if (name == nullptr || *name == '\0') return -1;
  const TexSlot shared = FindByName(name);
  if (shared >= 0) {
    ++refs_[shared];
    return shared;
  }
  TexSlot slot = 0;
  while (slot < kTexSlots && names_[slot][0] != '\0') ++slot;
  if (slot == kTexSlots) return -1;
  if (consumed != nullptr) *consumed = 1;
  ClearRecord(slot);
  std::strncpy(names_[slot], name, kTexNameBytes - 1);
  names_[slot][kTexNameBytes - 1] = '\0';
  refs_[slot] = 1;
  return slot;
}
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
  // Only colour planes are taken so far; the other formats come with the
  // texture formats.
  if (format != 0 || gs_ == nullptr || gs_->device == nullptr) return -1;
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
  TexRecord& record = records_[slot];
  {
    SemaGuard lock(gs_->device_sema);
    if (gpu::Failed(gs_->device->CreateTexture2D(desc, &initial, &record.texture))) {
      record.texture = nullptr;
      return -1;
    }
    if (gpu::Failed(gs_->device->CreateShaderResourceView(record.texture, nullptr, &record.view))) {
      record.view = nullptr;
      ClearRecord(slot);
      return -1;
    }
  }
  record.width = record.requested_width = width;
  record.height = record.requested_height = height;
  record.format = format;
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

// A texture still named by a waiting bind command is kept once the cues record binds.
int32_t CTexMgr::CanRelease(TexSlot slot) const { return InUse(slot) && IsIdle(slot) != 0 ? 1 : 0; }

int32_t CTexMgr::GetWidth(TexSlot slot) const { return slot >= 0 && slot < kTexSlots ? records_[slot].width : -1; }
int32_t CTexMgr::GetHeight(TexSlot slot) const { return slot >= 0 && slot < kTexSlots ? records_[slot].height : -1; }

bool CTexMgr::InUse(TexSlot slot) const { return slot >= 0 && slot < kTexSlots && names_[slot][0] != '\0'; }

void CTexMgr::ClearRecord(TexSlot slot) {
  TexRecord& record = records_[slot];
  gpu::ReleaseAndClear(record.view);
  gpu::ReleaseAndClear(record.target_view);
  gpu::ReleaseAndClear(record.texture);
  record = TexRecord{};
  record.palette = -1;
}
