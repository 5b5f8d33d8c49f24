// Texture files found by name: ITP images, the older ".iti" images and PNG
// pictures.
//
// ".iti": u32 code, u32 width, u32 height. Codes 888 and 666 hold a colour
// plane, 889 and 667 a colour and an alpha plane, each after skipped blocks
// (u32 n and n bytes; with alpha u32 m and m bytes more). Any other code
// holds the colour plane, and an alpha plane too unless it is 0. Planes are
// 3 bytes a pixel.
#include <cstring>

#include "core/file/bad_data.h"
#include "core/file/file_system.h"
#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/tex_blocks.h"
#include "graphics/texture/tex_io.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/file.h"
#include "platform/image/image.h"

namespace {

// The largest side the device takes.
constexpr int32_t kDeviceMaxSide = 16384;
constexpr int32_t kPngMaxSide = 512;
// Planes of images this small lie in the file layer's pack buffer.
constexpr size_t kSmallImagePixels = 65536;
constexpr size_t kPackBufferAlphaAt = 0x30000;
constexpr const char* kPlaneTag = "TexPlane";

// The colour and alpha planes of an image: in the pack buffer when small,
// else in work blocks. The pack buffer is held for the planes' life.
class Planes {
public:
  bool Make(int32_t width, int32_t height, bool want_alpha) {
    const size_t plane = size_t(width) * size_t(height) * 3;
    uint8_t* shared = GetFileSystemState().pack_buffer;
    if (size_t(width) * size_t(height) <= kSmallImagePixels && shared != nullptr) {
      LockFileSema(kUnpackSema);
      locked_ = true;
      colour_ = shared;
      alpha_ = want_alpha ? shared + kPackBufferAlphaAt : nullptr;
      return true;
    }
    if (!colour_block_.Allocate(plane, kPlaneTag) || (want_alpha && !alpha_block_.Allocate(plane, kPlaneTag)))
      return false;
    colour_ = colour_block_.Data();
    alpha_ = want_alpha ? alpha_block_.Data() : nullptr;
    return true;
  }
  ~Planes() {
    if (locked_) UnlockFileSema(kUnpackSema);
  }

  uint8_t* Colour() const { return colour_; }
  uint8_t* Alpha() const { return alpha_; }

private:
  bool locked_ = false;
  uint8_t* colour_ = nullptr;
  uint8_t* alpha_ = nullptr;
  TexWorkBlock colour_block_, alpha_block_;
};

// The smallest of 32, 64, 128, 256 and 512 that holds the side.
int32_t PngTextureSide(uint32_t side) {
  int32_t rounded = 32;
  while (rounded < static_cast<int32_t>(side)) rounded *= 2;
  return rounded;
}

}  // namespace

TexSlot CTexMgr::LoadFile(const char* path, int32_t format, int32_t reload) {
  if (path == nullptr || *path == '\0') return -1;
  char name[kPathChars];
  MakeTexName(name, path);
  if (name[0] == '\0') return -1;
  bool shared = false;
  const TexSlot slot = SlotForLoad(name, reload, &shared);
  if (slot < 0 || shared) return slot;
  records_[slot].palette = -1;

  const size_t length = std::strlen(path);
  if (length >= 3 && std::strcmp(path + length - 3, "png") == 0) return LoadPng(slot, name, format);

  // The path as given, the texture folder's ".itp" and ".iti" of the slot
  // name, and the path below "./data" (never outside it).
  char candidates[4][kPathChars] = {};
  StrFormat(candidates[0], kPathChars, "%s", length < kPathChars ? path : "");
  if (!TextureFolderPath(name, ".itp", candidates[1])) candidates[1][0] = '\0';
  if (!TextureFolderPath(name, ".iti", candidates[2])) candidates[2][0] = '\0';
  if (PathStaysInside(path) && length + 11 < kPathChars) StrFormat(candidates[3], kPathChars, "./data/%s.itp", path);
  CSafeFile file;
  const char* opened = nullptr;
  for (const char* candidate : candidates) {
    if (*candidate != '\0' && file.Open(candidate, "rb") != 0) {
      opened = candidate;
      break;
    }
  }
  if (opened == nullptr) return -1;
  const char last = opened[std::strlen(opened) - 1];
  TexSlot result = -1;
  if (last == 'p' || last == 'P') {
    refs_[slot] = 0;
    result = ReadItp(name, slot, &file, 0, 0);
  } else {
    result = LoadIti(slot, name, file, format);
  }
  file.Close();
  if (result < 0) ReportBadData(opened, "cannot be read as a texture");
  return result;
}

TexSlot CTexMgr::LoadIti(TexSlot slot, const char* name, CSafeFile& file, int32_t format) {
  uint32_t code = 0, w = 0, h = 0;
  if (!ReadU32(file, &code) || !ReadU32(file, &w) || !ReadU32(file, &h)) return -1;
  // The device takes no side above 16384, and the planes of such sizes fit any size_t.
  if (w < 1 || h < 1 || w > uint32_t(kDeviceMaxSide) || h > uint32_t(kDeviceMaxSide)) return -1;
  const bool framed = code == 888 || code == 666 || code == 889 || code == 667;
  const bool with_alpha = framed ? code == 889 || code == 667 : code != 0;
  if (framed) {
    for (int block = 0; block < (with_alpha ? 2 : 1); ++block) {
      uint32_t skip = 0;
      if (!ReadU32(file, &skip) || int64_t{skip} > BytesLeft(file) || file.Seek(static_cast<int32_t>(skip), 1) < 0)
        return -1;
    }
  }
  const size_t plane = size_t(w) * size_t(h) * 3;
  // A file too short for its planes is refused before room is taken for them.
  if (BytesLeft(file) < 0 || size_t(BytesLeft(file)) < plane * (with_alpha ? 2 : 1)) return -1;
  Planes planes;
  if (!planes.Make(static_cast<int32_t>(w), static_cast<int32_t>(h), with_alpha)) return -1;
  if (file.Read(planes.Colour(), 1, static_cast<uint32_t>(plane)) != plane) return -1;
  if (with_alpha && file.Read(planes.Alpha(), 1, static_cast<uint32_t>(plane)) != plane) return -1;
  return FinishFileLoad(slot, name, static_cast<int32_t>(w), static_cast<int32_t>(h), planes.Colour(), planes.Alpha(),
                        format);
}

TexSlot CTexMgr::LoadPng(TexSlot slot, const char* name, int32_t format) {
  // PNG files come from the disk's texture folder, never from packs.
  char path[kPathChars];
  platform::image::PngImage png;
  if (!TextureFolderPath(name, ".png", path)) return -1;
  if (!png.Open(path)) {
    if (platform::FileExists(path)) ReportBadData(path, "cannot be read as a PNG picture");
    return -1;
  }
  const uint32_t w = png.Width(), h = png.Height();
  if (w < 1 || h < 1 || w > uint32_t(kPngMaxSide) || h > uint32_t(kPngMaxSide)) {
    ReportBadData(path, "a picture of %u x %u pixels", w, h);
    return -1;
  }
  TexWorkBlock argb(size_t(w) * h * 4, kPlaneTag);
  if (argb.Data() == nullptr) return -1;
  auto* words = reinterpret_cast<uint32_t*>(argb.Data());
  if (!png.DecodeArgb(words, w)) {
    ReportBadData(path, "its pixels cannot be decoded");
    return -1;
  }

  // The picture lies in the top-left corner of a texture of rounded sides;
  // the rest is transparent black.
  const int32_t tw = PngTextureSide(w), th = PngTextureSide(h);
  Planes planes;
  if (!planes.Make(tw, th, true)) return -1;
  std::memset(planes.Colour(), 0, size_t(tw) * size_t(th) * 3);
  std::memset(planes.Alpha(), 0, size_t(tw) * size_t(th) * 3);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* colour = planes.Colour() + size_t(y) * size_t(tw) * 3;
    uint8_t* alpha = planes.Alpha() + size_t(y) * size_t(tw) * 3;
    for (uint32_t x = 0; x < w; ++x, colour += 3, alpha += 3) {
      const uint32_t pixel = words[size_t(y) * w + x];
      colour[0] = static_cast<uint8_t>(pixel);
      colour[1] = static_cast<uint8_t>(pixel >> 8);
      colour[2] = static_cast<uint8_t>(pixel >> 16);
      alpha[0] = alpha[1] = alpha[2] = static_cast<uint8_t>(pixel >> 24);
    }
  }
  return FinishFileLoad(slot, name, tw, th, planes.Colour(), planes.Alpha(), format);
}

TexSlot CTexMgr::FinishFileLoad(TexSlot slot, const char* name, int32_t width, int32_t height, const uint8_t* colour,
                                const uint8_t* alpha, int32_t format) {
  TexRecord& record = records_[slot];
  if (CreateTexRecord(record, slot, width, height, colour, alpha, format, 0) == 0) {
    ClearRecord(slot);
    return -1;
  }
  StoreName(slot, name);
  record.source_bpp = 32;
  record.desc = UnsetDescriptor();
  record.desc.kind = kSrc32;
  record.desc.subformat = kSub32;
  record.desc.compression = 0;
  record.desc.layout = kLayoutLinear;
  record.desc.translucency = HasAlpha(slot);
  refs_[slot] = 1;
  return slot;
}
