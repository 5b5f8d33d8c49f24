/*
 * Keeps a fixed table of texture slots, each with a name, a reference count, a level mark and a
 * record that owns the device texture and its CPU copies. A slot is free exactly when its stored
 * name is empty, so creation builds the record first and stores the name last. Pixel reads and
 * writes pass through staging textures and convert between RGBA and the stored form that the
 * record's descriptor gives. Init must run before a look-up, because it fills the keys and tags
 * that names are searched by.
 */
#include "graphics/texture/tex_mgr.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/sys/byte_order.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/tex_blocks.h"
#include "graphics/texture/tex_upload.h"

namespace gpu = platform::gpu;

SharedModelTablesLink g_sharedModelTables = {};
CTexMgr* g_texMgr = nullptr;

namespace {

constexpr const char* kCopyTag = "texcopy";
constexpr const char* kConvertTag = "pdwTexTemp";
// The GPU may still use a texture until the frame counter is this far past its last bind.
constexpr uint32_t kIdleSteps = 2;

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The look-up key of a name: its first 9 characters folded to lower case and
// zero-padded to 16 bytes. False for a name longer than 9 characters, which
// no stored name equals.
bool MakeKey(const char* name, uint64_t key[2]) {
  char bytes[16] = {};
  size_t i = 0;
  for (; name[i] != '\0'; ++i) {
    // Tested only for a character that exists, so a name of exactly 9 passes: the loop meets its
    // zero at index 9 before this line can refuse it.
    if (i == kTexNameBytes - 1) return false;
    bytes[i] = FoldCase(name[i]);
  }
  // The zero padding goes into the key too, so comparing two 64-bit words compares whole names,
  // case aside.
  std::memcpy(key, bytes, 16);
  return true;
}

// A byte of the key's hash: the look-up compares keys only where it matches.
uint8_t TagOf(const uint64_t key[2]) {
  // Multiplication carries low bits upward, so the top byte of the product is the one that the
  // most key bits can reach.
  return static_cast<uint8_t>(((key[0] ^ (key[1] * 0x100000001B3ull)) * 0x9E3779B97F4A7C15ull) >> 56);
}

// Bit j set where tags[j] equals the tag, for 16 tags.
uint32_t TagMatches(const uint8_t* tags, uint8_t tag) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags));
  // The comparison gives 0xFF or 0 for each byte, and movemask gathers their top bits into one bit
  // per tag.
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(tag)))));
#else
  uint32_t mask = 0;
  for (int j = 0; j < 16; ++j) mask |= uint32_t{tags[j] == tag} << j;
  return mask;
#endif
}

uint8_t TargetKindOf(int32_t format) {
  switch (format) {
    case 1:
    case 5:
    case 6:
    case 9:
    case 15:
      return kTargetDepthOrColour;
    case 2:
    case 7:
    case 8:
    case 14:
      return kTargetColour;
    default:
      return kTargetNone;
  }
}

// RGBA from the planes: red is the third byte of a colour triple, blue the
// first; without an alpha plane every pixel is opaque.
void PlanesToRgba(const uint8_t* colour, const uint8_t* alpha, size_t count, uint8_t* rgba) {
  // The alpha plane is spaced like the colour plane, three bytes a pixel, hence the step of 3:
  // pixel 2 takes its alpha from byte 6.
  for (size_t i = 0; i < count; ++i, colour += 3, rgba += 4) {
    rgba[0] = colour[2];
    rgba[1] = colour[1];
    rgba[2] = colour[0];
    rgba[3] = alpha != nullptr ? alpha[i * 3] : 0xFF;
  }
}

bool IsReadableKind(int32_t kind) { return IsPaletteKind(kind) || kind == kSrc16 || kind == kSrc32; }

// The two bits describe the stored form of the pixels, not RGBA. WritePixels compares them with
// the record again and refuses a block whose description differs.
void FillInfo(const TexRecord& record, uint8_t* data, int32_t width, int32_t height, TexPixelInfo* info) {
  info->data = data;
  info->width = width;
  info->height = height;
  info->bpp = record.source_bpp;
  info->layout_bit = LayoutBit(record.desc);
  info->format_bit = PixelFormatBit(record.desc);
}

}  // namespace

// Takes the last path component without its extension: "ui\face.png" gives "face" and "a.b.c"
// gives "a.b". A dot that opens the component is no extension, so ".cfg" stays whole. The result
// is cut to size - 1 characters and terminated.
void MakeTexName(char* out, size_t size, const char* path) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  if (path == nullptr) return;
  const char* part = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') part = p + 1;
  const char* dot = std::strrchr(part, '.');
  size_t length = dot != nullptr && dot != part ? static_cast<size_t>(dot - part) : std::strlen(part);
  length = std::min(length, size - 1);
  std::memcpy(out, part, length);
  out[length] = '\0';
}

// ---- start and end -----------------------------------------------------------

int32_t CTexMgr::Init(GraphicSystem* gs) {
  gs_ = gs;
  if (gs != nullptr) gs->tex_mgr = this;
  std::memset(names_, 0, sizeof(names_));
  // Clearing names_ alone is not enough: StoreName also sets the key and tag that belong to an
  // empty name.
  for (TexSlot slot = 0; slot < kTexSlots; ++slot) StoreName(slot, "");
  std::memset(refs_, 0, sizeof(refs_));
  std::memset(marks_, 0, sizeof(marks_));
  for (TexRecord& record : records_) {
    record = TexRecord{};
    // 0 is a valid palette index, so "no palette" has to be -1; with 0 left here ClearRecord would
    // release a palette that the record never had.
    record.palette = -1;
    record.desc = UnsetDescriptor();
  }
  palettes_.Init();
  std::memset(static_cast<void*>(&shared_model_tables_), 0, sizeof(shared_model_tables_));
  g_texMgr = this;
  g_sharedModelTables = {&shared_model_tables_.node, &shared_model_tables_.mesh, gs};
  // PNG files are decoded by the image service, which needs no start-up.
  return 1;
}

int32_t CTexMgr::Shutdown() {
  for (TexSlot slot = 0; slot < kTexSlots; ++slot) {
    if (!InUse(slot)) continue;
    ClearRecord(slot);
    StoreName(slot, "");
    refs_[slot] = 0;
    marks_[slot] = 0;
  }
  // Comes after the loop, because ClearRecord still gives each record's palette back to palettes_.
  palettes_.FreeAll();
  // The links that publish this manager must not outlive it: model code run
  // after the graphics system ended (or by the next one) would reach freed
  // memory through them.
  if (g_texMgr == this) {
    g_texMgr = nullptr;
    g_sharedModelTables = {};
  }
  return 1;
}

// ---- names ---------------------------------------------------------------------

TexSlot CTexMgr::FindByName(const char* name) const {
  uint64_t key[2];
  // Free slots carry the key of the empty name, so an empty name let through here would find a
  // free slot.
  if (name == nullptr || *name == '\0' || !MakeKey(name, key)) return -1;
  // The whole table is scanned in slot order, 16 tags at a time; the first
  // slot whose key equals the name's wins.
  const uint8_t tag = TagOf(key);
  // TagMatches reads 16 tags at once; a table size that is no multiple of 16 would make the last
  // step read past tags_.
  static_assert(kTexSlots % 16 == 0);
  for (TexSlot base = 0; base < kTexSlots; base += 16) {
    // mask & (mask - 1) drops the lowest set bit: a mask of binary 10100 tries base + 2, then base
    // + 4. Taking the lowest bit first is what keeps slot order.
    for (uint32_t mask = TagMatches(tags_ + base, tag); mask != 0; mask &= mask - 1) {
      const TexSlot slot = base + std::countr_zero(mask);
      if (keys_[slot][0] == key[0] && keys_[slot][1] == key[1]) return slot;
    }
  }
  return -1;
}

// Keeps name, key and tag in step; look-ups read only the last two, so writing names_ alone would
// leave the slot under its old name. The name keeps its case and is cut to 9 characters, which is
// why MakeKey cannot refuse it.
void CTexMgr::StoreName(TexSlot slot, const char* name) {
  std::memset(names_[slot], 0, kTexNameBytes);
  std::memcpy(names_[slot], name, strnlen(name, kTexNameBytes - 1));
  MakeKey(names_[slot], keys_[slot]);
  tags_[slot] = TagOf(keys_[slot]);
}

// Gives 0 whether or not the name was stored. A name held by another slot changes nothing; the
// slot's own name in another case is accepted.
int32_t CTexMgr::Rename(TexSlot slot, const char* name) {
  if (slot < 0 || slot >= kTexSlots || name == nullptr || *name == '\0') return 0;
  char stored[kTexNameBytes] = {};
  // Cut exactly as StoreName cuts, so that the search sees the name that would be stored. The
  // uncut form of a longer name matches no slot, and a duplicate would slip in. The copy also
  // allows name to point into names_[slot], which StoreName clears first.
  std::memcpy(stored, name, strnlen(name, kTexNameBytes - 1));
  const TexSlot holder = FindByName(stored);
  if (holder >= 0 && holder != slot) return 0;
  StoreName(slot, stored);
  return 0;
}

// Unlike Rename, this does not look for another holder of the name. If two slots share one,
// FindByName gives the lower.
int32_t CTexMgr::SetName(TexSlot slot, const char* name) {
  if (slot >= 0 && slot < kTexSlots && name != nullptr) StoreName(slot, name);
  return 0;
}

TexSlot CTexMgr::FirstFreeSlot() const {
  for (TexSlot slot = 0; slot < kTexSlots; ++slot)
    if (names_[slot][0] == '\0') return slot;
  return -1;
}

bool CTexMgr::InUse(TexSlot slot) const { return slot >= 0 && slot < kTexSlots && names_[slot][0] != '\0'; }

TexSlot CTexMgr::SlotForLoad(const char* name, int32_t reload, bool* shared) {
  *shared = false;
  const TexSlot present = FindByName(name);
  // The slot is not reserved: it counts as free until a name is stored in it, so the caller must
  // store one before asking for another. A full table gives -1.
  if (present < 0) return FirstFreeSlot();
  if (reload == 0) {
    ++refs_[present];
    *shared = true;
  } else {
    // A reload empties the record but keeps name, reference count and mark, so slot numbers held
    // elsewhere stay valid.
    ClearRecord(present);
  }
  return present;
}

// ---- creation ------------------------------------------------------------------

TexSlot CTexMgr::Create(const char* name, int32_t width, int32_t height, const uint8_t* pixels, const uint8_t* alpha,
                        int32_t format, uint32_t flags) {
  // Block-compressed formats are refused here; CreateTexRecord is the path that takes them.
  if (name == nullptr || *name == '\0' || (format >= kTexBc1 && format <= kTexBc3)) return -1;
  const TexSlot existing = FindByName(name);
  // The existing texture is returned as it is: its reference count does not rise, and the size,
  // pixels and format asked for are ignored.
  if (existing >= 0) return existing;
  const TexSlot slot = FirstFreeSlot();
  if (slot < 0) return -1;

  // Only the formats made from pixels read the white source.
  TexWorkBlock white;
  const bool reads_pixels = format == kTexPlanes || format == 3 || format == 4;
  if (pixels == nullptr && reads_pixels && width > 0 && height > 0) {
    // Three bytes a pixel suit the colour plane and are more than the 5-6-5 formats read: for 4 x
    // 4 pixels 48 bytes are made, of which those use 32.
    const size_t bytes = size_t(width) * size_t(height) * 3;
    if (!white.Allocate(bytes, "tmpWhite")) return -1;
    std::memset(white.Data(), 0xFF, bytes);
    pixels = white.Data();
  }
  TexRecord& record = records_[slot];
  if (CreateTexRecord(record, slot, width, height, pixels, alpha, format, flags) == 0) {
    // A failed creation can leave copies in the record, and they are freed here. The slot stays
    // free because its name has not been stored yet.
    ClearRecord(slot);
    return -1;
  }
  StoreName(slot, name);
  refs_[slot] = 1;
  TexDescriptor& desc = record.desc;
  desc = UnsetDescriptor();
  switch (format) {
    case kTexPlanes:
      // The device texture is RGBA, but it is described as a 16-bit source, so reading it back
      // packs the pixels to 4-4-4-4, or to 5-6-5 when there was no alpha plane.
      desc.kind = kSrc16;
      desc.subformat = alpha != nullptr ? kSub4444 : kSub565;
      break;
    case 1:
    case 2:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 14:
      desc.kind = kSrc32;
      desc.subformat = kSub32;
      break;
    case 3:
    case 4:
      desc.kind = kSrc16;
      desc.subformat = kSub565;
      break;
    // The depth formats 9 and 15 keep kind -1. Their source_bpp becomes 0, and PixelsReachable
    // then refuses them.
    default:
      break;
  }
  desc.layout = kLayoutLinear;
  record.source_bpp = SourceBitsPerPixel(desc);
  return slot;
}

// Sets up the record and its CPU copies, then the device texture. The record should come in blank
// or cleared, because a palette or texture it still held would be overwritten, not released. On 0
// the copies made so far stay in it for ClearRecord to free.
int32_t CTexMgr::CreateTexRecord(TexRecord& record, TexSlot slot, int32_t width, int32_t height, const uint8_t* pixels,
                                 const uint8_t* alpha, int32_t format, uint32_t flags) {
  TexFree(record.pixel_copy);
  TexFree(record.alpha_copy);
  record.pixel_copy = record.alpha_copy = nullptr;
  record.format = format;
  record.flags = flags;
  record.alpha_plane = (format >= 10 && format <= 13) || (format == kTexPlanes && alpha != nullptr) ? 1 : 0;
  record.requested_width = width;
  record.requested_height = height;
  record.palette = -1;
  // A copy of the screen takes the screen target's size, whatever is asked.
  if ((width < 1 || height < 1) && format != kFormatScreenCopy) return 0;

  const size_t pixels_count = size_t(width) * size_t(height);
  size_t copy_bytes = 0;
  if (format == kTexPlanes) copy_bytes = pixels_count * 3;
  // A 4 x 4 block takes 8 bytes in BC1 and 16 in BC2 and BC3, so an 8 x 8 image has 32 or 64
  // bytes.
  if (format == kTexBc1) copy_bytes = pixels_count / 2;
  if (format == kTexBc2 || format == kTexBc3) copy_bytes = pixels_count;
  if (copy_bytes != 0) {
    // Block-compressed data comes in whole 4 x 4 blocks.
    if (pixels == nullptr || (format != kTexPlanes && (width % 4 != 0 || height % 4 != 0))) return 0;
    record.pixel_copy = TexAlloc(copy_bytes, kCopyTag);
    if (record.pixel_copy == nullptr) return 0;
    std::memcpy(record.pixel_copy, pixels, copy_bytes);
    if (format == kTexPlanes && alpha != nullptr) {
      // The size of the colour plane serves here too, because the alpha plane also has three bytes
      // a pixel.
      record.alpha_copy = TexAlloc(copy_bytes, kCopyTag);
      if (record.alpha_copy == nullptr) return 0;
      std::memcpy(record.alpha_copy, alpha, copy_bytes);
    }
  }
  return CreateDeviceTexture(record, slot, width, height, pixels, alpha, format, flags);
}

// Makes the texture and its view together or leaves neither: once the texture exists, each failure
// releases what was made before it. The CPU copies are not touched here.
int32_t CTexMgr::CreateDeviceTexture(TexRecord& record, TexSlot, int32_t width, int32_t height, const uint8_t* pixels,
                                     const uint8_t* alpha, int32_t format, uint32_t flags) {
  if (gs_ == nullptr || gs_->device == nullptr || format < 0 || format > kTexFormatLast) return 0;
  if ((width < 1 || height < 1) && format != kFormatScreenCopy) return 0;
  gpu::Device* device = gs_->device;
  SemaGuard lock(gs_->device_sema);

  gpu::Texture2DDesc desc;
  desc.width = static_cast<uint32_t>(width);
  desc.height = static_cast<uint32_t>(height);
  desc.format = gpu::Format::R8G8B8A8_UNORM;
  desc.bind = gpu::kBindShaderResource;
  gpu::Format view_format = gpu::Format::Unknown;
  // A device count of 0 or 1 becomes one sample with quality 0; only real multisampling passes the
  // device's quality on.
  const gpu::SampleDesc device_samples{std::max(gs_->msaa_count, 1u), gs_->msaa_count > 1 ? gs_->msaa_quality : 0};
  switch (format) {
    case 1:
    case 2:
    case 5:
    case 6:
    case 7:
      // These five formats make the same RGBA target; what sets 1, 5 and 6 apart from 2 and 7 is
      // the target_kind stored below.
      desc.bind |= gpu::kBindRenderTarget;
      break;
    case kFormatScreenCopy:
      if (gs_->screen_texture[0] == nullptr) return 0;
      // GetDesc replaces the whole description, size and bind flags included, so the sample count
      // is reset and the shader bind added after it.
      gs_->screen_texture[0]->GetDesc(&desc);
      desc.sample = gpu::SampleDesc{};
      desc.bind |= gpu::kBindShaderResource;
      break;
    case 9:
    case 15:
      // Typeless storage lets one texture serve as depth target and as shader input under
      // different formats; the view reads the 24 depth bits and ignores the stencil.
      desc.format = gpu::Format::R24G8_TYPELESS;
      desc.bind = gpu::kBindShaderResource | gpu::kBindDepthStencil;
      view_format = gpu::Format::R24_UNORM_X8_TYPELESS;
      if (format == 15) desc.sample = device_samples;
      break;
    case kTexBc1:
      desc.format = gpu::Format::BC1_UNORM;
      break;
    case kTexBc2:
      desc.format = gpu::Format::BC2_UNORM;
      break;
    case kTexBc3:
      desc.format = gpu::Format::BC3_UNORM;
      break;
    case 14:
      desc.bind |= gpu::kBindRenderTarget;
      desc.sample = device_samples;
      break;
    case kTexPlanes:
      if (pixels == nullptr) return 0;
      if ((flags & kTexFlagMips) != 0) {
        // As in Direct3D 11, 0 levels asks for the full chain, and generating it on the GPU needs
        // the render-target bind besides the misc flag.
        desc.mip_levels = 0;
        desc.bind |= gpu::kBindRenderTarget;
        desc.misc = gpu::kMiscGenerateMips;
      }
      break;
    case 3:
    case 4:
      if (pixels == nullptr) return 0;
      break;
    default:  // 10: no contents
      break;
  }
  // Taken from the description, not the arguments, because a screen copy has replaced the size by
  // now.
  record.width = static_cast<int32_t>(desc.width);
  record.height = static_cast<int32_t>(desc.height);
  record.target_kind = TargetKindOf(format);

  // Declared outside the branch because initial points into this block until the upload near the
  // end.
  TexWorkBlock rgba;
  gpu::SubresourceData initial;
  // Formats 3 and 4 are left out: their 2-byte pixels do not fit an RGBA texture, so Fill565
  // widens them once it exists.
  const bool with_initial = format == kTexPlanes || (format >= kTexBc1 && format <= kTexBc3);
  if (format == kTexPlanes) {
    const size_t count = size_t(width) * size_t(height);
    if (!rgba.Allocate(count * 4, kConvertTag)) return 0;
    PlanesToRgba(pixels, alpha, count, rgba.Data());
    initial = {rgba.Data(), desc.width * 4, 0};
  } else if (with_initial) {
    if (pixels == nullptr) return 0;
    initial = {pixels, gpu::RowPitchOf(desc.format, desc.width), 0};
  }
  // A mip chain is filled after creation: the first level, then the rest on the GPU.
  const bool mips = format == kTexPlanes && (flags & kTexFlagMips) != 0;
  if (gpu::Failed(device->CreateTexture2D(desc, with_initial && !mips ? &initial : nullptr, &record.texture))) {
    record.texture = nullptr;
    return 0;
  }
  gpu::ShaderResourceViewDesc view_desc;
  // Unknown lets the view take the texture's own format; only the typeless depth textures have to
  // name one.
  view_desc.format = view_format;
  view_desc.dimension = desc.sample.count > 1 ? gpu::ViewDimension::Texture2DMS : gpu::ViewDimension::Texture2D;
  if (gpu::Failed(device->CreateShaderResourceView(record.texture, &view_desc, &record.view))) {
    record.view = nullptr;
    gpu::ReleaseAndClear(record.texture);
    return 0;
  }
  if (mips) {
    gs_->context->UpdateSubresource(record.texture, 0, nullptr, initial.data, initial.row_pitch, 0);
    gs_->context->GenerateMips(record.view);
  }
  if ((format == 3 || format == 4) && !Fill565(record, pixels, width, height)) {
    gpu::ReleaseAndClear(record.view);
    gpu::ReleaseAndClear(record.texture);
    return 0;
  }
  return 1;
}

bool CTexMgr::Fill565(TexRecord& record, const uint8_t* pixels, int32_t width, int32_t height) {
  // Rows below the screen are left out.
  const int32_t rows = std::min(height, std::max(GetGraphicsHost().GetScreenHeight(), 0));
  return WriteThroughStaging(*gs_, record.texture, [&](uint8_t* out_rows, uint32_t row_pitch, const gpu::Texture2DDesc&) {
    for (int32_t y = 0; y < rows; ++y) {
      uint8_t* out = out_rows + size_t(y) * row_pitch;
      // Source rows are packed at two bytes a pixel, while target rows lie row_pitch apart, so
      // each side needs its own offset.
      const uint8_t* in = pixels + size_t(y) * size_t(width) * 2;
      for (int32_t x = 0; x < width; ++x) DecodeDirectPixel(kSub565, in + x * 2, out + x * 4);
    }
  });
}

// ---- references and release ----------------------------------------------------

void CTexMgr::ForgetBindings(const TexRecord& record) {
  if (gs_ == nullptr) return;
  for (auto& stage : gs_->bound_textures)
    for (const TexRecord*& bound : stage)
      if (bound == &record) bound = nullptr;
}

// Frees what the record owns and makes it blank, but leaves name, count and mark to the caller:
// Release resets them, while SlotForLoad relies on their staying.
void CTexMgr::ClearRecord(TexSlot slot) {
  TexRecord& record = records_[slot];
  TexFree(record.alpha_copy);
  TexFree(record.pixel_copy);
  TexFree(record.palette_copy);
  TexFree(record.index_copy);
  if (record.palette >= 0) palettes_.Release(record.palette, 0);
  gpu::ReleaseAndClear(record.view);
  gpu::ReleaseAndClear(record.target_view);
  gpu::ReleaseAndClear(record.texture);
  ForgetBindings(record);
  record = TexRecord{};
  record.palette = -1;
  record.desc = UnsetDescriptor();
}

// Gives -1 for a free slot, the remaining count while others hold the texture, and 0 once it is
// gone. With a count of 2 the first call returns 1 and the second frees the slot; force frees it
// at once.
int32_t CTexMgr::Release(TexSlot slot, int32_t force) {
  if (!InUse(slot)) return -1;
  if (--refs_[slot] > 0 && force == 0) return refs_[slot];
  refs_[slot] = 0;
  ClearRecord(slot);
  StoreName(slot, "");
  marks_[slot] = 0;
  return 0;
}

// A mark is the level plus 1, with 0 for unmarked, so 254 is the highest level that fits the byte.
// The lowest level wins: a mark of 5 (level 4) becomes 3 for level 2 and stays 5 for level 6.
int32_t CTexMgr::MarkLevel(TexSlot slot, int32_t level) {
  if (slot < 0 || slot >= kTexSlots || level < 0 || level > 254) return 0;
  uint8_t& mark = marks_[slot];
  if (mark == 0 || mark > level) mark = static_cast<uint8_t>(level + 1);
  return 0;
}

// Removes marks of this level and above: for level 3, marks from 4 up are cleared, while a mark of
// 3, which stands for level 2, stays.
int32_t CTexMgr::UnmarkLevel(TexSlot slot, int32_t level) {
  if (slot >= 0 && slot < kTexSlots && marks_[slot] > level) marks_[slot] = 0;
  return 0;
}

int32_t CTexMgr::MarkAllLevel(int32_t level) {
  if (level < 0 || level > 254) return 0;
  // Marks already set keep their level, even a higher one; only unmarked textures in use take this
  // one.
  for (TexSlot slot = 0; slot < kTexSlots; ++slot)
    if (InUse(slot) && marks_[slot] == 0) marks_[slot] = static_cast<uint8_t>(level + 1);
  return 0;
}

int32_t CTexMgr::ReleaseLevel(int32_t level) {
  for (TexSlot slot = 0; slot < kTexSlots; ++slot) {
    if (!InUse(slot)) continue;
    const int32_t format = records_[slot].format;
    // Only textures made from planes or blocks go with a level; render targets, depth textures and
    // the 5-6-5 formats stay, even for level -1.
    if (format != kTexPlanes && (format < kTexBc1 || format > kTexBc3)) continue;
    // For level 2, marks 1 to 3 (levels 0 to 2) stay, while marks from 4 up and unmarked textures
    // go. The release is forced, so reference counts do not hold a texture back.
    if (level == -1 || marks_[slot] == 0 || marks_[slot] > level + 1) Release(slot, 1);
  }
  return 0;
}

int32_t CTexMgr::IsIdle(TexSlot slot) const {
  if (!InUse(slot)) return 0;
  if (gs_ == nullptr) return 1;
  // Bound at frame 10, a texture is busy at frame 11 and idle from frame 12 on.
  return gs_->frame_counter - records_[slot].frame_stamp >= kIdleSteps ? 1 : 0;
}

// A view still in the cue holds the texture back whatever its age. Release does not ask this
// itself, so a caller that needs the answer must ask before releasing.
int32_t CTexMgr::CanRelease(TexSlot slot) const {
  if (!InUse(slot)) return 0;
  if (gs_ != nullptr) {
    SemaGuard sync(gs_->sync_sema);
    if (gs_->IsTextureInCue(records_[slot].view)) return 0;
  }
  return IsIdle(slot);
}

// ---- queries and binding --------------------------------------------------------

int32_t CTexMgr::GetWidth(TexSlot slot) const { return slot >= 0 && slot < kTexSlots ? records_[slot].width : -1; }
int32_t CTexMgr::GetHeight(TexSlot slot) const { return slot >= 0 && slot < kTexSlots ? records_[slot].height : -1; }

gpu::Texture2D* CTexMgr::GetTexture(TexSlot slot) const { return InUse(slot) ? records_[slot].texture : nullptr; }

// Answers 1 whenever it cannot tell. The cheap sources come first: the descriptor's own word, then
// the palette, then the subformat; only then are pixels read back from the device.
int32_t CTexMgr::HasAlpha(TexSlot slot) {
  if (slot < 0 || slot >= kTexSlots) return 1;
  const TexRecord& record = records_[slot];
  const TexDescriptor& desc = record.desc;
  if (desc.kind < 0 || desc.translucency == 1) return 1;
  if (desc.translucency == 0) return 0;
  if (IsPaletteKind(desc.kind)) {
    if (record.palette_copy == nullptr) return 1;
    // Each counted entry is tested, whether or not an index uses it.
    for (int32_t i = 0; i < record.palette_count; ++i)
      if (record.palette_copy[i * 4 + 3] < 0xFF) return 1;
    return 0;
  }
  if (desc.kind == kSrc16 && (desc.subformat == kSub5551 || desc.subformat == kSub565)) return 0;
  if (!(desc.kind == kSrc16 && desc.subformat == kSub4444) && desc.kind != kSrc32) return 1;

  TexPixelInfo info{};
  // This also fails while the texture was bound too recently. The answer is then 1, and a later
  // call may find 0, since nothing is remembered.
  if (ReadPixels(slot, &info) == 0) return 1;
  const size_t count = size_t(info.width) * size_t(info.height);
  int32_t translucent = 0;
  for (size_t i = 0; i < count && translucent == 0; ++i) {
    // Alpha is the fourth byte of a 32-bit pixel and the top four bits of a 4-4-4-4 one: 0xF123
    // gives 15, opaque, and 0x7123 gives 7, translucent. A swizzled or tiled layout only moves
    // pixels, so the scan need not undo it.
    if (desc.kind == kSrc32)
      translucent = info.data[i * 4 + 3] < 0xFF;
    else
      translucent = LoadLe16(info.data + i * 2) >> 12 < 0xF;
  }
  // Reading changed nothing; writing the pixels back would only round them
  // to the source format.
  if (info.data != records_[slot].index_copy) TexFree(info.data);
  return translucent;
}

// A slot outside the table binds the white texture, if there is one, and gives -1. A free slot
// inside the table binds nothing, so the earlier binding stays, and its number is returned.
TexSlot CTexMgr::Bind(TexSlot slot, int32_t reg, int32_t stage) {
  if (gs_ == nullptr) return slot < 0 || slot >= kTexSlots ? -1 : slot;
  if (slot < 0 || slot >= kTexSlots) {
    const TexSlot fallback = gs_->white_texture;
    if (InUse(fallback)) gs_->BindTextureSlot(&records_[fallback], reg, stage);
    return -1;
  }
  if (InUse(slot)) gs_->BindTextureSlot(&records_[slot], reg, stage);
  return slot;
}

// Answers by the sign of the slot alone; nothing is bound or stamped.
int32_t CTexMgr::TouchSlot(TexSlot slot, int32_t, int32_t, int32_t) { return slot < 0 ? 0 : 1; }

// ---- pixel access ------------------------------------------------------------------

bool CTexMgr::PixelsReachable(TexSlot slot) const {
  if (!InUse(slot) || gs_ == nullptr || gs_->device == nullptr || gs_->context == nullptr) return false;
  const TexRecord& record = records_[slot];
  return IsIdle(slot) != 0 && record.texture != nullptr && record.source_bpp != 0 && IsReadableKind(record.desc.kind);
}

// Gives packed rows of width * 4 bytes in a block that the caller frees with TexFree, or null. The
// copy to a staging texture is needed because the CPU cannot map the texture itself.
uint8_t* CTexMgr::ReadRgba(TexRecord& record) {
  SemaGuard lock(gs_->device_sema);
  gpu::Texture2D* staging = nullptr;
  if (gpu::Failed(gs_->device->CreateTexture2D(StagingDesc(record.texture, gpu::kCpuRead), nullptr, &staging)))
    return nullptr;
  gs_->context->CopyResource(staging, record.texture);
  gpu::MappedSubresource mapped;
  uint8_t* rgba = nullptr;
  if (!gpu::Failed(gs_->context->Map(staging, 0, gpu::MapKind::Read, &mapped))) {
    const size_t row = size_t(record.width) * 4;
    rgba = TexAlloc(row * size_t(record.height), "texpixel");
    // Rows are copied one by one because row_pitch may exceed the packed row. A failed allocation
    // skips the loop, but the unmap and release below still run.
    for (int32_t y = 0; rgba != nullptr && y < record.height; ++y)
      std::memcpy(rgba + row * size_t(y), static_cast<uint8_t*>(mapped.data) + size_t(y) * mapped.row_pitch, row);
    gs_->context->Unmap(staging, 0);
  }
  staging->Release();
  return rgba;
}

bool CTexMgr::WriteRgba(TexRecord& record, const uint8_t* rgba) {
  const size_t row = size_t(record.width) * 4;
  const bool done = WriteThroughStaging(*gs_, record.texture, [&](uint8_t* rows, uint32_t row_pitch,
                                                                  const gpu::Texture2DDesc&) {
    for (int32_t y = 0; y < record.height; ++y) std::memcpy(rows + size_t(y) * row_pitch, rgba + row * size_t(y), row);
  });
  // The copy brings empty lower levels; a mip chain is made again from the first.
  if (done) RemakeMips(record);
  return done;
}

void CTexMgr::RemakeMips(TexRecord& record) {
  // Repeats the condition used at creation: other textures lack the generate-mips flag that the
  // call needs.
  if (record.format != kTexPlanes || (record.flags & kTexFlagMips) == 0) return;
  SemaGuard lock(gs_->device_sema);
  gs_->context->GenerateMips(record.view);
}

// On success info->data is either the record's own index plane, for linear palettized textures, or
// a new block. The caller must not free the first; the second it frees or hands to WritePixels,
// which tells them apart. On failure info is left untouched.
int32_t CTexMgr::ReadPixels(TexSlot slot, TexPixelInfo* info) {
  if (info == nullptr || !PixelsReachable(slot)) return 0;
  TexRecord& record = records_[slot];
  const TexDescriptor& desc = record.desc;
  const bool linear = IsLinearLayout(desc.layout);
  if (IsPaletteKind(desc.kind)) {
    // Indices cannot be had from colours: the record's own plane is the source.
    if (record.index_copy == nullptr) return 0;
    const int32_t w = record.requested_width, h = record.requested_height;
    if (linear) {
      FillInfo(record, record.index_copy, w, h, info);
      return 1;
    }
    uint8_t* laid = TexAlloc(size_t(w) * size_t(h), "texpixel");
    if (laid == nullptr || !ConvertLayout(desc.layout, true, record.index_copy, laid, w, h, 8)) {
      TexFree(laid);
      return 0;
    }
    FillInfo(record, laid, w, h, info);
    return 1;
  }

  uint8_t* rgba = ReadRgba(record);
  if (rgba == nullptr) return 0;
  const int32_t w = record.width, h = record.height;
  const size_t count = size_t(w) * size_t(h);
  const size_t pixel_bytes = desc.kind == kSrc32 ? 4 : 2;
  uint8_t* pixels = TexAlloc(count * pixel_bytes, "texpixel");
  if (pixels != nullptr)
    for (size_t i = 0; i < count; ++i) EncodeDirectPixel(desc.subformat, rgba + i * 4, pixels + i * pixel_bytes);
  TexFree(rgba);
  if (pixels != nullptr && !linear) {
    uint8_t* laid = TexAlloc(count * pixel_bytes, "texpixel");
    if (laid == nullptr ||
        !ConvertLayout(desc.layout, true, pixels, laid, w, h, static_cast<int32_t>(pixel_bytes * 8))) {
      TexFree(laid);
      // Null carries the failure to the test below, after the linear block has been freed in
      // either case.
      laid = nullptr;
    }
    TexFree(pixels);
    pixels = laid;
  }
  if (pixels == nullptr) return 0;
  FillInfo(record, pixels, w, h, info);
  return 1;
}

uint8_t* CTexMgr::ReadPixelData(TexSlot slot) {
  TexPixelInfo info{};
  return ReadPixels(slot, &info) != 0 ? info.data : nullptr;
}

// Takes over info->data: the block is freed on success and on failure alike, and the pointer is
// cleared. Only the record's own index plane is left alone.
int32_t CTexMgr::WritePixels(TexSlot slot, TexPixelInfo* info) {
  uint8_t* data = info != nullptr ? info->data : nullptr;
  // Decided before the other checks, because even a refused write must know whether the block is
  // to be freed.
  const bool own = InUse(slot) && data != nullptr && data == records_[slot].index_copy;
  TexWorkBlock linear_block;
  TexWorkBlock rgba;
  bool ok = data != nullptr && PixelsReachable(slot);
  TexRecord* record = ok ? &records_[slot] : nullptr;
  if (ok) {
    const TexDescriptor& desc = record->desc;
    const bool palettized = IsPaletteKind(desc.kind);
    const int32_t w = palettized ? record->requested_width : record->width;
    const int32_t h = palettized ? record->requested_height : record->height;
    // The description must match what ReadPixels would report. For indices the requested size must
    // also equal the texture's, because WriteRgba copies record.width by record.height pixels from
    // a block sized by w and h.
    ok = info->width == w && info->height == h && info->bpp == record->source_bpp &&
         info->layout_bit == LayoutBit(desc) && info->format_bit == PixelFormatBit(desc) &&
         (!palettized || (w == record->width && h == record->height));
    const size_t count = size_t(w) * size_t(h);
    const size_t pixel_bytes = palettized ? 1 : desc.kind == kSrc32 ? 4 : 2;
    const uint8_t* linear = data;
    // The record's own index plane is kept linear whatever the descriptor's layout says, so
    // undoing the layout would scramble it.
    if (ok && !own && !IsLinearLayout(desc.layout)) {
      ok = linear_block.Allocate(count * pixel_bytes, "textemp") &&
           ConvertLayout(desc.layout, false, data, linear_block.Data(), w, h, static_cast<int32_t>(pixel_bytes * 8));
      linear = linear_block.Data();
    }
    ok = ok && rgba.Allocate(count * 4, kConvertTag);
    if (ok && palettized) {
      for (size_t i = 0; i < count; ++i) {
        const uint8_t index = linear[i];
        // An index past the palette becomes four zero bytes: with 16 entries, index 20 gives
        // transparent black instead of reading beyond palette_copy.
        if (index < record->palette_count)
          std::memcpy(rgba.Data() + i * 4, record->palette_copy + size_t(index) * 4, 4);
        else
          std::memset(rgba.Data() + i * 4, 0, 4);
      }
    } else if (ok) {
      for (size_t i = 0; i < count; ++i)
        DecodeDirectPixel(desc.subformat, linear + i * pixel_bytes, rgba.Data() + i * 4);
    }
    ok = ok && WriteRgba(*record, rgba.Data());
    if (ok && palettized && !own) {
      // The written plane becomes the record's own, linear.
      uint8_t* kept = TexAlloc(count, kCopyTag);
      if (kept != nullptr) {
        // Copied, not adopted: linear points either into the caller's block, which is freed below,
        // or into the work block of this call.
        std::memcpy(kept, linear, count);
        TexFree(record->index_copy);
        record->index_copy = kept;
      }
    }
  }
  if (!own) TexFree(data);
  if (info != nullptr && !own) info->data = nullptr;
  return ok ? 1 : 0;
}

// The description is filled from the record itself, so the comparison in WritePixels cannot catch
// a wrong block. The data must really have the record's size, depth and layout.
int32_t CTexMgr::WriteLoadedPixels(TexSlot slot, uint8_t* data) {
  TexPixelInfo info{};
  info.data = data;
  if (InUse(slot)) {
    const TexRecord& record = records_[slot];
    const bool palettized = IsPaletteKind(record.desc.kind);
    FillInfo(record, data, palettized ? record.requested_width : record.width,
             palettized ? record.requested_height : record.height, &info);
  }
  // Called even for a free slot, because WritePixels then refuses the write but still frees the
  // data.
  return WritePixels(slot, &info);
}

// Hands out the mapped staging copy: rows of the device texture, row_pitch apart, while bpp and
// the two bits describe the source format. Each successful lock keeps a staging texture alive
// until UnlockRead.
int32_t CTexMgr::LockForRead(TexSlot slot, TexReadLock* lock) {
  if (lock == nullptr || !PixelsReachable(slot)) return 0;
  TexRecord& record = records_[slot];
  SemaGuard device_lock(gs_->device_sema);
  gpu::Texture2D* staging = nullptr;
  if (gpu::Failed(gs_->device->CreateTexture2D(StagingDesc(record.texture, gpu::kCpuRead), nullptr, &staging)))
    return 0;
  gs_->context->CopyResource(staging, record.texture);
  gpu::MappedSubresource mapped;
  if (gpu::Failed(gs_->context->Map(staging, 0, gpu::MapKind::Read, &mapped))) {
    staging->Release();
    return 0;
  }
  lock->data = static_cast<uint8_t*>(mapped.data);
  lock->staging = staging;
  lock->row_pitch = mapped.row_pitch;
  lock->width = record.width;
  lock->height = record.height;
  lock->bpp = record.source_bpp;
  lock->layout_bit = LayoutBit(record.desc);
  lock->format_bit = PixelFormatBit(record.desc);
  return 1;
}

// Writes nothing back; changes made to the mapped rows are lost. On 0 the lock is left as it was,
// so it can be unlocked later, for example once the texture is idle again.
int32_t CTexMgr::UnlockRead(TexSlot slot, TexReadLock* lock) {
  if (lock == nullptr || lock->data == nullptr || lock->staging == nullptr || !PixelsReachable(slot)) return 0;
  SemaGuard device_lock(gs_->device_sema);
  gs_->context->Unmap(lock->staging, 0);
  lock->staging->Release();
  *lock = TexReadLock{};
  return 1;
}

int32_t CTexMgr::UploadPixels(TexSlot slot, const uint32_t* palette, int32_t count) {
  if (slot < 0 || slot >= kTexSlots || palette == nullptr) return 0;
  TexRecord& record = records_[slot];
  if (record.palette_copy == nullptr || record.index_copy == nullptr || !PixelsReachable(slot)) return 0;
  // Bounded by the stored palette, because that many entries are copied into palette_copy below.
  // With a count of 16, indices from 16 up are drawn as four zero bytes.
  count = std::clamp(count, 0, record.palette_count);
  const int32_t w = record.requested_width, h = record.requested_height;
  if (w != record.width || h != record.height) return 0;
  static constexpr uint32_t kNoEntry = 0;
  const bool done = WriteThroughStaging(*gs_, record.texture, [&](uint8_t* rows, uint32_t row_pitch,
                                                                  const gpu::Texture2DDesc&) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* out = rows + size_t(y) * row_pitch;
      const uint8_t* in = record.index_copy + size_t(y) * size_t(w);
      for (int32_t x = 0; x < w; ++x) std::memcpy(out + x * 4, in[x] < count ? &palette[in[x]] : &kNoEntry, 4);
    }
  });
  if (!done) return 0;
  RemakeMips(record);
  // Done only after the texture took the new colours, so a failed write leaves the stored palette
  // as it was. Entries from count on keep their old values.
  std::memcpy(record.palette_copy, palette, size_t(count) * 4);
  return 1;
}

int32_t CTexMgr::WriteRgbaArea(TexSlot slot, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch,
                               const void* rgba) {
  if (!PixelsReachable(slot)) return 0;
  TexRecord& record = records_[slot];
  if (UpdateArea(*gs_, record, x, y, width, height, pitch, rgba) == 0) return 0;
  // Without this the smaller levels would still show the old area.
  RemakeMips(record);
  return 1;
}

// -1 for a negative slot; 0 for a free one or no graphics system; else what
// the writer gives.
template <class Write>
int32_t CTexMgr::WriteRegionWith(TexSlot slot, Write write) {
  if (slot < 0) return -1;
  return InUse(slot) && gs_ != nullptr ? write(*gs_, records_[slot]) : 0;
}

// The four unnamed numbers take no part: only width, height, pitch and pixels reach the writer.
// The three calls below treat them the same way.
int32_t CTexMgr::WriteRegion16(TexSlot slot, int32_t, int32_t, int32_t, int32_t, int32_t width, int32_t height,
                               int32_t pitch, const void* pixels) {
  return WriteRegionWith(slot, [&](GraphicSystem& gs, TexRecord& record) {
    return StagingWrite16(gs, record, width, height, pitch, pixels);
  });
}

int32_t CTexMgr::WriteRegion32(TexSlot slot, int32_t, int32_t, int32_t, int32_t, int32_t width, int32_t height,
                               int32_t pitch, const void* pixels) {
  return WriteRegionWith(slot, [&](GraphicSystem& gs, TexRecord& record) {
    return StagingWrite32(gs, record, width, height, pitch, pixels);
  });
}

int32_t CTexMgr::WriteRegion8Pal16(TexSlot slot, int32_t, int32_t, int32_t, int32_t, int32_t width, int32_t height,
                                   int32_t pitch, const void* pixels, const uint16_t* palette) {
  return WriteRegionWith(slot, [&](GraphicSystem& gs, TexRecord& record) {
    return StagingWrite8Pal16(gs, record, width, height, pitch, pixels, palette);
  });
}

int32_t CTexMgr::WriteRegion8(TexSlot slot, int32_t, int32_t, int32_t, int32_t, int32_t width, int32_t height,
                              int32_t pitch, const void* pixels, const uint32_t* palette) {
  return WriteRegionWith(slot, [&](GraphicSystem& gs, TexRecord& record) {
    return StagingWrite8Pal32(gs, record, width, height, pitch, pixels, palette);
  });
}

// ---- scaling ----------------------------------------------------------------------

int32_t DownscaleImage(uint8_t* plane, int32_t width, int32_t height, int32_t factor) {
  if (plane == nullptr || (factor != 2 && factor != 4) || width < factor || height < factor || width % factor != 0 ||
      height % factor != 0)
    return 0;
  // The result is packed at the front of the plane with rows of new_w * 3 bytes; the bytes behind
  // it keep what they held.
  const int32_t new_w = width / factor, new_h = height / factor;
  const size_t row = size_t(width) * 3;
  // Each new pixel lies at or before the first source pixel it reads, so the
  // shrink can run in place.
  for (int32_t y = 0; y < new_h; ++y) {
    for (int32_t x = 0; x < new_w; ++x) {
      // For width 8 and factor 2, new pixel (1, 1) reads from byte 54 (1 * 2 * 24 + 1 * 2 * 3) and
      // is written to byte 15.
      const uint8_t* a = plane + size_t(y) * factor * row + size_t(x) * factor * 3;
      const uint8_t* b = a + row;
      uint8_t* out = plane + (size_t(y) * new_w + x) * 3;
      // Averages 2 x 2 source pixels and rounds down: 10, 20, 30 and 41 give 25. For factor 4
      // these are the top-left four of each 4 x 4 block; the other twelve are not read.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((a[c] + a[c + 3] + b[c] + b[c + 3]) / 4);
    }
  }
  return 1;
}
