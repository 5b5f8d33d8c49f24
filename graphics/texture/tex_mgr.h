// The texture manager: the one registry of textures. Every texture lives in
// one of 576 slots, addressed by its slot number (-1 none) and shared by
// name, with a reference count and a keep-level mark. Beside the slots it
// keeps the shared palettes and stores the model system's shared tables,
// which live as long as the manager.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/texture/palette.h"
#include "graphics/texture/tex_format.h"
#include "model/mesh_data/shared_model_tables.h"
#include "platform/gpu/gpu.h"

struct GraphicSystem;
struct Mat44;
struct Vec4;
struct SpriteVertex;
struct SpriteVertex20;
struct ColorVertex;
struct ColorVertex12;
struct PolygonVertex;
class CSafeFile;

using TexSlot = int32_t;

constexpr int32_t kTexSlots = 576;
constexpr int32_t kTexNameBytes = 10;  // 9 characters and the terminating zero
// Texture creation flag: build the full mip chain (format 0).
constexpr uint32_t kTexFlagMips = 1;
// The format of a texture the screen is copied into: the first screen
// target's description, sampled.
constexpr int32_t kFormatScreenCopy = 8;

struct TexRecord {
  platform::gpu::Texture2D* texture;
  platform::gpu::ShaderResourceView* view;
  platform::gpu::View* target_view;  // render-target or depth view of a target
  int32_t width, height;             // of the device texture
  int32_t palette;                   // palette-table link, -1 none
  uint8_t target_kind;
  uint32_t frame_stamp;  // frame counter at the last bind
  // CPU copies of the creation data (formats 0 and 11 to 13), arena blocks.
  uint8_t* alpha_copy;
  uint8_t* pixel_copy;
  // Of a palettized source: the palette (4 bytes an entry, red first) and the
  // linear index plane, requested width x height bytes.
  uint8_t* palette_copy;
  uint8_t* index_copy;
  int32_t palette_count;
  uint8_t alpha_plane;  // format 0 made with an alpha plane, or formats 10 to 13
  int32_t requested_width, requested_height;
  int32_t format;
  uint32_t flags;
  int32_t source_bpp;  // 4, 8, 16 or 32; 0 unknown
  TexDescriptor desc;
};

// Pixels in a texture's source layout, as read back or to be written.
struct TexPixelInfo {
  uint8_t* data;
  int32_t width, height;
  int32_t bpp;
  uint32_t layout_bit;
  uint32_t format_bit;
};

// A texture copied into a CPU-readable staging texture and mapped: RGBA rows.
struct TexReadLock {
  uint8_t* data;
  platform::gpu::Texture2D* staging;
  uint32_t row_pitch;
  int32_t width, height;
  int32_t bpp;
  uint32_t layout_bit;
  uint32_t format_bit;
};

// The slot name of a file path: the part after the last "\" or "/", without
// the part from its last "." on (a last "." that is the part's first
// character keeps the whole part). Not cut to a slot name's length; cut to
// the buffer.
void MakeTexName(char* out, size_t size, const char* path);
template <size_t N>
void MakeTexName(char (&out)[N], const char* path) {
  MakeTexName(out, N, path);
}

class CTexMgr {
public:
  virtual ~CTexMgr() = default;

  // Reads an ITP image from the current position of an open file, sharing
  // by name: LoadEx without scaling or mips.
  virtual TexSlot Load(const char* name, int32_t reload, CSafeFile* file, int32_t* consumed);
  // Finds and reads a texture file: the path, "<name>.itp" and "<name>.iti"
  // in the texture folder, "./data/<path>.itp"; "png" paths read
  // "<name>.png" from the texture folder's disk. `format` is the format of
  // ".iti" and PNG images.
  virtual TexSlot LoadFile(const char* path, int32_t format, int32_t reload);
  // Force-releases the file and memory textures (formats 0, 11, 12, 13)
  // that are unmarked or marked deeper than level; all of them for -1.
  virtual int32_t ReleaseLevel(int32_t level);

  // Binds manager and graphics system to each other, empties every slot,
  // the palette table and the shared model tables, and publishes the manager
  // and the tables (g_texMgr, g_sharedModelTables). 1.
  int32_t Init(GraphicSystem* gs);
  // Empties every slot in use, frees every palette and withdraws what Init
  // published. 1.
  int32_t Shutdown();

  // A texture from memory. For format 0 the pixels are a colour plane of 3
  // bytes a pixel (blue, green, red) and an optional alpha plane (alpha in
  // the first byte of each triple); no pixels give white. A name already
  // present returns its slot, its count unchanged. -1 for an empty name,
  // formats 11 to 13, a full table or a refused creation.
  TexSlot Create(const char* name, int32_t width, int32_t height, const uint8_t* pixels, const uint8_t* alpha,
                 int32_t format, uint32_t flags);
  // The slot whose name equals the text, ignoring case; -1 for none.
  TexSlot FindByName(const char* name) const;
  // A new name (9 characters at most) unless another slot has it. 0.
  int32_t Rename(TexSlot slot, const char* name);
  // Stores the name without the uniqueness test. 0.
  int32_t SetName(TexSlot slot, const char* name);
  // Drops one reference; at none, or with force, empties the slot. The
  // references left, 0 once released, -1 for no slot.
  int32_t Release(TexSlot slot, int32_t force);
  // The mark becomes level + 1 unless the slot already carries a mark of
  // level or an outer (smaller) one. Nothing for a slot outside 0..575 or a
  // level outside 0..254. 0.
  int32_t MarkLevel(TexSlot slot, int32_t level);
  // Clears the mark when it is deeper than level. 0.
  int32_t UnmarkLevel(TexSlot slot, int32_t level);
  // Every slot in use without a mark gets level + 1. 0.
  int32_t MarkAllLevel(int32_t level);
  // In use and not bound for two frame-counter steps.
  int32_t IsIdle(TexSlot slot) const;
  // In use, idle, and named by no texture bind waiting in the cues.
  int32_t CanRelease(TexSlot slot) const;

  int32_t GetWidth(TexSlot slot) const;
  int32_t GetHeight(TexSlot slot) const;
  // The device texture; null for a slot outside 0..575 or a free one.
  platform::gpu::Texture2D* GetTexture(TexSlot slot) const;
  // Whether the texture may be translucent, by its source description and,
  // for 4-4-4-4 and 32-bit sources, by its pixels read back.
  int32_t HasAlpha(TexSlot slot);

  // ---- 2D drawing (graphics/texture/draw_2d.h for the vertices and kinds) ----
  // Primitives record only while drawing is open for the frame and the draw
  // mask lets the current cue through; each returns its list builder's
  // result (graphics/texture/prim_list.h), or 0 when nothing was recorded.
  // A negative slot draws nothing.
  int32_t DrawPrimitives(TexSlot slot, const SpriteVertex* vertices, int32_t count, uint32_t flags, int32_t type);
  // The 16-bit position forms, widened in a scratch block first.
  int32_t DrawVertices20(TexSlot slot, const SpriteVertex20* vertices, int32_t count, uint32_t flags, int32_t type);
  int32_t DrawColorPrimitives(const ColorVertex* vertices, int32_t count, uint32_t flags, int32_t type);
  int32_t DrawColorVertices12(const ColorVertex12* vertices, int32_t count, uint32_t flags, int32_t type);
  // At least three 3D vertices drawn with the three matrices and the
  // polygon constants (see DrawPolygonList).
  int32_t DrawPolygon3D(TexSlot slot, const Mat44* m1, const Mat44* m2, const Mat44* m3, const PolygonVertex* vertices,
                        int32_t count, int32_t type, const Vec4* colour, const Vec4* additive, const float* extra,
                        int32_t fog);
  // The texture part (fractions of the texture) over the rectangle, turned
  // by the angle (radians) about its centre; depth and alpha clamped to
  // 0..1, colour 0xRRGGBB. Recorded whatever the draw mask says. 0 for a
  // negative slot, else 1.
  int32_t DrawSprite(TexSlot slot, float x0, float y0, float x1, float y1, float tu0, float tv0, float tu1, float tv1,
                     float depth, float alpha, float angle, uint32_t colour);
  // The same with the corners cut to whole numbers.
  int32_t DrawSpriteSnapped(TexSlot slot, float x0, float y0, float x1, float y1, float tu0, float tv0, float tu1,
                            float tv1, float depth, float alpha, float angle, uint32_t colour);
  // A sprite with 16-bit corners whose texture axes are exchanged: u runs
  // from b0 (top edge) to b1 (bottom edge), v from a0 (left) to a1 (right).
  int32_t DrawSpriteInt(TexSlot slot, float x0, float y0, float x1, float y1, float a0, float b0, float a1, float b1,
                        float depth, float alpha, uint32_t colour);
  // An untextured rectangle, turned about its centre (and moved by half a
  // pixel) when the angle is not 0; recorded as the draw mask allows. 0 for
  // an alpha of 0 or less, else 1.
  int32_t FillRectF(float x0, float y0, float x1, float y1, uint32_t colour, float depth, float alpha, float angle);
  int32_t FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, float depth, float alpha,
                   float angle);
  // The texture part over the rectangle as rectangles side by side, each at
  // most `band_width` pixels wide; colour 0xAARRGGBB. Nothing for a negative
  // slot, an empty rectangle, alpha 0 or a band width below 1. The result of
  // DrawPrimitives, else 0.
  int32_t DrawTextureBands(TexSlot slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float tu0, float tv0,
                           float tu1, float tv1, uint32_t colour, int32_t band_width);

  // Binds the texture at the register of the shader stage; a negative slot
  // binds the default texture and gives -1, a free slot binds nothing.
  TexSlot Bind(TexSlot slot, int32_t reg, int32_t stage);
  // Harmless after a render-state switch: 0 for a negative slot, else 1.
  int32_t TouchSlot(TexSlot slot, int32_t a, int32_t b, int32_t c);

  // Pixel access. Every operation is refused (0) while the GPU may still use
  // the texture: until the frame counter is two steps past its last bind.
  //
  // The pixels in the layout they were loaded from (palettized, 16-bit or
  // 32-bit sources only). The data is the record's own index plane for a
  // linear palettized source, else an arena block the caller gives to
  // WritePixels or frees with MemFree.
  int32_t ReadPixels(TexSlot slot, TexPixelInfo* info);
  // ReadPixels' data alone, or null; unless it is the record's index plane
  // the caller frees it with MemFree.
  uint8_t* ReadPixelData(TexSlot slot);
  // Writes pixels in the source layout back into the texture and keeps a
  // palettized index plane as the record's own. Takes the buffer: it is
  // freed (unless it is the record's own) whatever the result.
  int32_t WritePixels(TexSlot slot, TexPixelInfo* info);
  int32_t WriteLoadedPixels(TexSlot slot, uint8_t* data);
  // Maps a staging copy of the texture for reading; UnlockRead gives it back.
  int32_t LockForRead(TexSlot slot, TexReadLock* lock);
  int32_t UnlockRead(TexSlot slot, TexReadLock* lock);
  // Replaces the palette of a palettized texture: every pixel of the index
  // plane becomes its new entry (4 bytes, copied unchanged).
  int32_t UploadPixels(TexSlot slot, const uint32_t* palette, int32_t count);
  // Rectangles of CPU pixels written from the texture's top-left corner:
  // 16-bit 5-6-5, 32-bit, 8-bit through 256 5-6-5 colours, 8-bit through
  // 256 32-bit words. -1 for a negative slot.
  int32_t WriteRegion16(TexSlot slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height,
                        int32_t pitch, const void* pixels);
  int32_t WriteRegion32(TexSlot slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height,
                        int32_t pitch, const void* pixels);
  int32_t WriteRegion8Pal16(TexSlot slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height,
                            int32_t pitch, const void* pixels, const uint16_t* palette);
  int32_t WriteRegion8(TexSlot slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height,
                       int32_t pitch, const void* pixels, const uint32_t* palette);
  // Red, green, blue, alpha bytes into the box at (x, y) of an RGBA8
  // texture, nothing outside it touched (see UpdateArea in tex_upload.h);
  // refused as the pixel access above is. 1 or 0.
  int32_t WriteRgbaArea(TexSlot slot, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch,
                        const void* rgba);

  // Load with the texture-scale setting allowed to shrink the image and a
  // full mip chain asked for. `consumed` becomes 1 whenever the image was
  // read (or a read was tried); a shared hit leaves it alone.
  TexSlot LoadEx(const char* name, int32_t reload, CSafeFile* file, int32_t* consumed, int32_t scale_allowed,
                 int32_t mip_flag);
  // Reads one ITP image into the slot and names it. The slot or -1; a failed
  // read leaves the record cleared.
  TexSlot ReadItp(const char* name, TexSlot slot, CSafeFile* file, int32_t scale_allowed, int32_t mip_flag);
  // Fills a record and creates its device texture. 1 or 0.
  int32_t CreateTexRecord(TexRecord& record, TexSlot slot, int32_t width, int32_t height, const uint8_t* pixels,
                          const uint8_t* alpha, int32_t format, uint32_t flags);
  int32_t CreateDeviceTexture(TexRecord& record, TexSlot slot, int32_t width, int32_t height, const uint8_t* pixels,
                              const uint8_t* alpha, int32_t format, uint32_t flags);

  char names_[kTexSlots][kTexNameBytes];
  TexRecord records_[kTexSlots];
  int32_t refs_[kTexSlots];
  uint8_t marks_[kTexSlots];  // 0 unmarked, L + 1 kept at level L
  PaletteTable palettes_;
  GraphicSystem* gs_;
  // Storage only: the model code reads and writes it.
  SharedModelTables shared_model_tables_;

private:
  bool InUse(TexSlot slot) const;
  // The record a 2D draw uses: null for a slot outside the table.
  TexRecord* DrawRecord(TexSlot slot);
  // Drawing open and the draw mask letting the current cue through.
  bool CanRecord() const;
  void RemakeMips(TexRecord& record);
  template <class Write>
  int32_t WriteRegionWith(TexSlot slot, Write write);
  // The slot of a loader's name by the sharing rule: a present name gains a
  // reference and is `*shared`, or is cleared for a reload; a new name takes
  // the first free slot. -1 when the table is full.
  TexSlot SlotForLoad(const char* name, int32_t reload, bool* shared);
  TexSlot FirstFreeSlot() const;
  void StoreName(TexSlot slot, const char* name);
  // Frees the CPU copies, drops the palette link and releases the device
  // objects; the record is fresh again.
  void ClearRecord(TexSlot slot);
  void ForgetBindings(const TexRecord& record);
  bool PixelsReachable(TexSlot slot) const;
  bool Fill565(TexRecord& record, const uint8_t* pixels, int32_t width, int32_t height);
  // The texture's RGBA pixels in an arena block, through a staging copy.
  uint8_t* ReadRgba(TexRecord& record);
  // Writes RGBA pixels (texture width x height) through a staging copy.
  bool WriteRgba(TexRecord& record, const uint8_t* rgba);
  TexSlot LoadIti(TexSlot slot, const char* name, CSafeFile& file, int32_t format);
  TexSlot LoadPng(TexSlot slot, const char* name, int32_t format);
  TexSlot FinishFileLoad(TexSlot slot, const char* name, int32_t width, int32_t height, const uint8_t* colour,
                         const uint8_t* alpha, int32_t format);

  // Folded names for the look-up: lower case, zero-padded; and a byte of
  // each one's hash.
  uint64_t keys_[kTexSlots][2];
  uint8_t tags_[kTexSlots];
};

// Shrinks a plane of 3 bytes a pixel in place by the factor (2 or 4): each
// new pixel is the mean, rounded down, of the source pixels at (fx, fy),
// (fx + 1, fy), (fx, fy + 1) and (fx + 1, fy + 1). 1, or 0 for another
// factor or a size it does not divide.
int32_t DownscaleImage(uint8_t* plane, int32_t width, int32_t height, int32_t factor);

// What CTexMgr::Init publishes for the model code; tests publish tables of
// their own.
struct SharedModelTablesLink {
  SharedNodeTables* node;  // node data and node animations
  SharedMeshTable* mesh;
  GraphicSystem* graphics;
};
extern SharedModelTablesLink g_sharedModelTables;
extern CTexMgr* g_texMgr;
