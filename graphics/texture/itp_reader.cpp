// The ITP reader: one image from the current position of an open file.
//
// After the header word, by kind (u32 = 32-bit little-endian):
// - palettized (0) and block-palette (1): u32 width; a width of 0 names an
//   external palette (u32 n, n bytes of name ending with a zero, at most 16;
//   then u32 width again); u32 height; u32 palette count (not for codes 1000
//   and 1002); the palette (red, green, blue, alpha), packed when the image
//   is; then the indices (kind 0), or u32 m and m bytes of block-palette
//   stream in packed blocks (kind 1, always swizzled);
// - CCPI (2): u32 size, the CCPI image's 16-byte header, the rest of it plain
//   or in packed blocks;
// - 16-bit (4), 32-bit (5), BC1 to BC3 (6 to 8): u32 width, u32 height, pixels.
// An extra block (4 bytes, u32 k, k bytes) may follow.
#include <algorithm>
#include <cstring>

#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/sys/byte_order.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/ccpi.h"
#include "graphics/texture/tex_blocks.h"
#include "graphics/texture/tex_io.h"
#include "graphics/texture/tex_mgr.h"

namespace {

constexpr const char* kWorkTag = "ItpWork";
constexpr uint32_t kMaxPaletteNameBytes = 16;
constexpr int32_t kBlockPixels = 128;

// Packed data: packed blocks, each unpacking into the rest of the
// destination, until it is full. A block that would unpack past it is refused.
bool ReadPackedBytes(CSafeFile& file, uint8_t* dest, size_t size) {
  size_t done = 0;
  while (done < size) {
    const uint32_t total = file.PeekWord2();
    if (total == 0 || total > size - done) return false;
    if (file.ReadPacked(dest + done, total) != total) return false;
    done += total;
  }
  return true;
}

bool ReadData(CSafeFile& file, uint8_t* dest, size_t size, bool packed) {
  return packed ? ReadPackedBytes(file, dest, size) : ReadExact(file, dest, size);
}

// Block-palette stream of an image of `pixels` pixels into indices in the
// stream's own (swizzled) order. False when the stream is cut or a block
// byte is neither 0 nor 1.
bool DecodeBlockPalette(const uint8_t* stream, size_t size, int32_t pixels, uint8_t transparent, uint8_t* out) {
  const int32_t blocks = pixels / kBlockPixels;
  const size_t table_bytes = std::max(pixels / 256, 1);
  if (size < table_bytes) return false;
  const uint8_t* table = stream;
  auto locals = [table](int32_t block) {
    const uint8_t byte = table[block / 2];
    return block % 2 == 0 ? byte >> 4 : byte & 15;
  };
  size_t palette_bytes = 0;
  for (int32_t b = 0; b < blocks; ++b)
    if (locals(b) != 0) palette_bytes += size_t(locals(b)) + 1;
  const uint8_t* p = stream + table_bytes;
  const uint8_t* const end = stream + size;
  if (size_t(end - p) < palette_bytes + 1) return false;
  const uint8_t* local = p;
  p += palette_bytes;
  const uint8_t mode = *p++;

  for (int32_t b = 0; b < blocks; ++b) {
    uint8_t* px = out + size_t(b) * kBlockPixels;
    const int32_t k = locals(b);
    if (k == 0) {
      std::memset(px, transparent, kBlockPixels);
      continue;
    }
    const uint8_t* entries = local;
    const uint32_t count = uint32_t(k) + 1;
    local += count;
    // A local index past the block's palette shows the transparent index.
    auto entry = [&](uint32_t index) { return index < count ? entries[index] : transparent; };
    // Modes 0 and 1 hold for every block; any other mode lets each block
    // choose: 0 for one index a pixel, 1 for run lists.
    int32_t form = mode;
    if (mode > 1) {
      if (p == end || *p > 1) return false;
      form = *p++ == 0 ? 1 : 2;
    }
    if (form == 0) {
      if (end - p < kBlockPixels / 2) return false;
      for (int32_t i = 0; i < kBlockPixels / 2; ++i, ++p) {
        px[i * 2] = entry(*p >> 4);
        px[i * 2 + 1] = entry(*p & 15);
      }
    } else if (form == 1) {
      if (end - p < kBlockPixels) return false;
      for (int32_t i = 0; i < kBlockPixels; ++i) px[i] = entry(*p++);
    } else {
      // Run lists of the 16 local positions: gap, run, gap ... from the
      // block's first pixel, the alternation carried across the lists.
      std::memset(px, transparent, kBlockPixels);
      bool in_run = false;
      for (uint32_t position = 0; position < 16; ++position) {
        int32_t at = 0;
        for (;;) {
          if (p == end) return false;
          const uint8_t n = *p++;
          if (n == 255) break;
          const int32_t stop = std::min(at + n, kBlockPixels);
          if (in_run) std::fill(px + at, px + stop, entry(position));
          at = stop;
          in_run = !in_run;
        }
      }
    }
  }
  return true;
}

// One image being read: its buffers go with it.
struct ItpImage {
  ItpHeader header{};
  int32_t width = 0, height = 0;
  uint8_t palette[256 * 4] = {};
  int32_t palette_count = 0;
  int32_t external = -1;  // palette-table index of an external palette
  TexWorkBlock pixels;    // indices or stored pixels, then linear
  TexWorkBlock linear;
  TexWorkBlock colour, alpha;
};

}  // namespace

TexSlot CTexMgr::Load(const char* name, int32_t reload, CSafeFile* file, int32_t* consumed) {
  return LoadEx(name, reload, file, consumed, 0, 0);
}

TexSlot CTexMgr::LoadEx(const char* name, int32_t reload, CSafeFile* file, int32_t* consumed, int32_t scale_allowed,
                        int32_t mip_flag) {
  if (name == nullptr || *name == '\0') return -1;
  char tex_name[kPathChars];
  MakeTexName(tex_name, name);
  if (tex_name[0] == '\0') return -1;
  bool shared = false;
  const TexSlot slot = SlotForLoad(tex_name, reload, &shared);
  if (slot < 0 || shared) return slot;
  records_[slot].palette = -1;
  refs_[slot] = 0;
  if (consumed != nullptr) *consumed = 1;
  return ReadItp(tex_name, slot, file, scale_allowed, mip_flag);
}

TexSlot CTexMgr::ReadItp(const char* name, TexSlot slot, CSafeFile* file, int32_t scale_allowed, int32_t mip_flag) {
  if (slot < 0 || slot >= kTexSlots || name == nullptr || *name == '\0') return -1;
  TexRecord& record = records_[slot];
  record.source_bpp = 0;
  record.desc = UnsetDescriptor();
  ItpImage image;
  bool scaled = false;

  auto read = [&]() -> bool {
    if (file == nullptr) return false;
    CSafeFile& f = *file;
    uint32_t word = 0;
    if (!ReadU32(f, &word) || !DecodeItpHeader(word, &image.header)) return false;
    TexDescriptor& desc = image.header.desc;
    const bool packed = desc.compression == 1 || desc.compression == 2;
    // Sizes are checked as soon as they are known, before anything is taken for them.
    auto take_size = [&](uint32_t w, uint32_t h) {
      if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
      image.width = static_cast<int32_t>(w);
      image.height = static_cast<int32_t>(h);
      return ItpSideFits(image.header, image.width) && ItpSideFits(image.header, image.height);
    };
    size_t count = 0;

    switch (desc.kind) {
      case kSrcPalette:
      case kSrcBlockPalette: {
        uint32_t w = 0, h = 0;
        char external_name[kMaxPaletteNameBytes] = {};
        bool external = false;
        if (!ReadU32(f, &w)) return false;
        if (w == 0) {
          uint32_t n = 0;
          if (!ReadU32(f, &n) || n == 0 || n > kMaxPaletteNameBytes || !ReadExact(f, external_name, n) ||
              std::memchr(external_name, 0, n) == nullptr || !ReadU32(f, &w))
            return false;
          external = true;
        }
        if (!ReadU32(f, &h) || !take_size(w, h)) return false;
        count = size_t(image.width) * size_t(image.height);
        if (external) {
          char path[kPathChars];
          if (!TextureFolderPath(external_name, ".iro", path)) return false;
          // A palette that cannot be read leaves its entries empty; the image still loads.
          image.external = palettes_.Load(path);
        }
        uint32_t entries = external ? 0 : 256;
        if (image.header.palette_counted && !ReadU32(f, &entries)) return false;
        if (entries > 256) return false;
        if (entries > 0) {
          if (!ReadData(f, image.palette, size_t(entries) * 4, packed)) return false;
          image.palette_count = static_cast<int32_t>(entries);
        } else {
          image.palette_count = palettes_.CopyEntries(image.palette, image.external);
        }
        if (desc.kind == kSrcBlockPalette && !external) {
          for (uint32_t i = 1; i < entries; ++i)
            StoreLe32(image.palette + i * 4, LoadLe32(image.palette + i * 4) + LoadLe32(image.palette + i * 4 - 4));
        }
        if (!image.pixels.Allocate(count, kWorkTag)) return false;
        if (desc.kind == kSrcPalette) return ReadData(f, image.pixels.Data(), count, packed);

        desc.layout = kLayoutSwizzled;
        uint32_t m = 0;
        if (!ReadU32(f, &m)) return false;
        TexWorkBlock stream(m, kWorkTag, false);
        if (stream.Data() == nullptr || !ReadPackedBytes(f, stream.Data(), m)) return false;
        uint8_t transparent = 0;
        for (int32_t i = 0; i < image.palette_count; ++i) {
          if (image.palette[i * 4 + 3] == 0) {
            transparent = static_cast<uint8_t>(i);
            break;
          }
        }
        return DecodeBlockPalette(stream.Data(), m, static_cast<int32_t>(count), transparent, image.pixels.Data());
      }

      case kSrcCcpi: {
        uint32_t size = 0;
        if (!ReadU32(f, &size) || size < kCcpiHeaderBytes) return false;
        uint8_t head[kCcpiHeaderBytes];
        CcpiHeader ccpi;
        if (!ReadExact(f, head, kCcpiHeaderBytes) || !CcpiReadHeader(head, &ccpi)) return false;
        if (ccpi.width < 1 || ccpi.height < 1 || !take_size(uint32_t(ccpi.width), uint32_t(ccpi.height))) return false;
        const int32_t entries = CcpiPaletteEntries(ccpi);
        if (entries > 256) return false;
        TexWorkBlock whole(size, kWorkTag, false);
        if (whole.Data() == nullptr) return false;
        std::memcpy(whole.Data(), head, kCcpiHeaderBytes);
        const bool body_packed = (ccpi.flags & kCcpiPackedBody) != 0;
        count = size_t(image.width) * size_t(image.height);
        if (!ReadData(f, whole.Data() + kCcpiHeaderBytes, size - kCcpiHeaderBytes, body_packed) ||
            !image.pixels.Allocate(count, kWorkTag) ||
            !CcpiDecode(image.palette, image.pixels.Data(), whole.Data(), size))
          return false;
        image.palette_count = entries;
        if (const char* name = CcpiPaletteName(whole.Data(), size)) {
          char path[kPathChars];
          if (!TextureFolderPath(name, ".iro", path)) return false;
          image.external = palettes_.Load(path);
          if (image.external >= 0) {
            const int32_t shared = std::min(palettes_.GetCount(image.external), entries);
            std::memcpy(image.palette, palettes_.Entries(image.external), size_t(shared) * 4);
            std::memset(image.palette + shared * 4, 0, size_t(entries - shared) * 4);
          }
        }
        // The decoded indices are linear whatever the header says.
        desc.layout = kLayoutLinear;
        return true;
      }

      default: {
        uint32_t w = 0, h = 0;
        if (!ReadU32(f, &w) || !ReadU32(f, &h) || !take_size(w, h)) return false;
        count = size_t(image.width) * size_t(image.height);
        const size_t bytes = count * size_t(SourceBitsPerPixel(desc)) / 8;
        return image.pixels.Allocate(bytes, kWorkTag) && ReadData(f, image.pixels.Data(), bytes, packed);
      }
    }
  };

  auto extra_and_planes = [&]() -> bool {
    CSafeFile& f = *file;
    TexDescriptor& desc = image.header.desc;
    if (desc.extra == 1) {
      uint32_t k = 0;
      if (!Skip(f, 4) || !ReadU32(f, &k) || !Skip(f, k)) return false;
    }
    if (IsBcKind(desc.kind)) return true;
    const int32_t w = image.width, h = image.height;
    const size_t count = size_t(w) * size_t(h);
    const int32_t bpp = SourceBitsPerPixel(desc);
    const uint8_t* linear = image.pixels.Data();
    if (!IsLinearLayout(desc.layout)) {
      if (!image.linear.Allocate(count * size_t(bpp) / 8, kWorkTag) ||
          !ConvertLayout(desc.layout, false, image.pixels.Data(), image.linear.Data(), w, h, bpp))
        return false;
      linear = image.linear.Data();
    }
    if (!image.colour.Allocate(count * 3, kWorkTag) || !image.alpha.Allocate(count * 3, kWorkTag)) return false;
    uint8_t* colour = image.colour.Data();
    uint8_t* alpha = image.alpha.Data();
    const bool palettized = IsPaletteKind(desc.kind);
    if (palettized)
      IndexedToPlanes(image.palette, linear, count, colour, alpha);
    else
      DirectToPlanes(desc.subformat, linear, count, colour, alpha);
    if (palettized && linear != image.pixels.Data()) {
      // The palettized texture keeps its linear indices.
      std::memcpy(image.pixels.Data(), linear, count);
    }

    GraphicsHost& host = GetGraphicsHost();
    const uint8_t setting = host.GetSettingByte(kSettingTexScale);
    const int32_t factor = setting == 1 ? 2 : setting == 2 ? 4 : 1;
    if (scale_allowed != 0 && factor > 1) {
      if (DownscaleImage(image.colour.Data(), w, h, factor) == 0 ||
          DownscaleImage(image.alpha.Data(), w, h, factor) == 0)
        return false;
      image.width /= factor;
      image.height /= factor;
      scaled = true;
    }
    return true;
  };

  const TexDescriptor& desc = image.header.desc;
  bool ok = read() && extra_and_planes();
  if (ok) {
    const bool bc = IsBcKind(desc.kind);
    const int32_t format = bc ? kTexBc1 + (desc.kind - kSrcBc1) : kTexPlanes;
    const bool opaque_source = desc.kind == kSrc16 && (desc.subformat == kSub5551 || desc.subformat == kSub565);
    ok = CreateTexRecord(record, slot, image.width, image.height, bc ? image.pixels.Data() : image.colour.Data(),
                         bc || opaque_source ? nullptr : image.alpha.Data(), format,
                         format == kTexPlanes ? static_cast<uint32_t>(mip_flag) : 0) != 0;
  }
  if (ok && IsPaletteKind(desc.kind)) {
    const size_t palette_bytes = size_t(image.palette_count) * 4;
    record.palette_copy = palette_bytes != 0 ? TexAlloc(palette_bytes, "texcopy") : nullptr;
    if (record.palette_copy != nullptr) std::memcpy(record.palette_copy, image.palette, palette_bytes);
    record.palette_count = record.palette_copy != nullptr ? image.palette_count : 0;
    // A shrunk texture no longer matches its indices: it keeps none.
    const size_t count = size_t(image.width) * size_t(image.height);
    record.index_copy = scaled ? nullptr : TexAlloc(count, "texcopy");
    if (record.index_copy != nullptr) std::memcpy(record.index_copy, image.pixels.Data(), count);
  }
  if (!ok) {
    palettes_.Release(image.external, 0);
    ClearRecord(slot);
    return -1;
  }
  record.desc = desc;
  record.source_bpp = SourceBitsPerPixel(desc);
  record.palette = image.external;
  StoreName(slot, name);
  refs_[slot] = 1;
  return slot;
}
