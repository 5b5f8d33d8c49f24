// The texture manager: the one registry of textures. Every texture lives in
// one of 576 slots, addressed by its slot number (-1 none) and shared by
// name, with a reference count and a keep-level mark. It also stores the
// model system's shared tables, which live as long as the manager.
#pragma once

#include <cstdint>

#include "model/mesh_data/shared_model_tables.h"
#include "platform/gpu/gpu.h"

struct GraphicSystem;

using TexSlot = int32_t;

constexpr int32_t kTexSlots = 576;
constexpr int32_t kTexNameBytes = 10;  // 9 characters and the terminating zero
// The format of a texture the screen is copied into: the first screen
// target's description, sampled.
constexpr int32_t kFormatScreenCopy = 8;

struct TexRecord {
  platform::gpu::Texture2D* texture;
  platform::gpu::ShaderResourceView* view;
  platform::gpu::View* target_view;  // render-target or depth view of a target
  int32_t width, height;
  int32_t palette;  // palette-table link, -1 none
  uint8_t target_kind;
  uint32_t frame_stamp;  // frame counter at the last bind
  int32_t format;
  uint32_t flags;
  int32_t requested_width, requested_height;
};

class CTexMgr {
public:
  virtual ~CTexMgr() = default;

  // Reads an ITP image from an open file.
  virtual TexSlot Load(const char* name, int32_t reload, void* file, uint32_t* consumed);
  // Finds and reads a texture file.
  virtual TexSlot LoadFile(const char* path, int32_t format, int32_t reload);
  // Force-releases the file and memory textures outside the kept levels.
  virtual int32_t ReleaseLevel(int32_t level);

  // Binds manager and graphics system to each other, empties every slot and
  // the shared model tables, and publishes the manager and the tables
  // (g_texMgr, g_sharedModelTables). 1.
  int32_t Init(GraphicSystem* gs);
  // Releases every slot in use. 1.
  int32_t Shutdown();

  // A texture from memory. The pixels are a colour plane of 3 bytes per pixel
  // (blue, green, red) and an optional alpha plane (alpha in the first byte
  // of each triple); no pixels give white. A name already present returns
  // its slot unchanged. -1 for an empty name, a full table or a refused
  // creation.
  TexSlot Create(const char* name, int32_t width, int32_t height, const uint8_t* pixels, const uint8_t* alpha,
                 int32_t format, uint32_t flags);
  // The slot whose name equals the text, ignoring case; -1 for none.
  TexSlot FindByName(const char* name) const;
  // Stores a name (9 characters at most) without testing that it is unique;
  // nothing for a slot out of range. 0.
  int32_t SetName(TexSlot slot, const char* name);
  // Drops one reference; at none, or with force, empties the slot. The
  // references left, 0 once released, -1 for no slot.
  int32_t Release(TexSlot slot, int32_t force);
  // In use and not used by the GPU for two frame-counter steps.
  int32_t IsIdle(TexSlot slot) const;
  // In use, named by no texture bind still waiting in the cues, and idle.
  int32_t CanRelease(TexSlot slot) const;
  int32_t GetWidth(TexSlot slot) const;
  int32_t GetHeight(TexSlot slot) const;
  // The mark becomes level + 1 unless the slot already carries a mark of
  // level or an outer (smaller) one. Nothing for a slot outside 0..575 or a
  // level outside 0..254. 0.
  int32_t MarkLevel(TexSlot slot, int32_t level);
  // Clears the mark when it is deeper than level. 0.
  int32_t UnmarkLevel(TexSlot slot, int32_t level);
  // The slot's device texture; null for a slot out of range or free.
  platform::gpu::Texture2D* GetTexture(TexSlot slot) const;
  // Binds the slot's texture at the register of the shader stage, unless it
  // is bound there already. A negative slot binds the graphics system's
  // "white" texture and gives -1; a free slot binds nothing. The slot.
  TexSlot Bind(TexSlot slot, int32_t reg, int32_t stage);

  // Draws the texture part (fractions of the texture) over the rectangle; 0
  // for a negative slot, else 1.
  int32_t DrawSprite(TexSlot slot, float x0, float y0, float x1, float y1, float tu0, float tv0, float tu1,
                     float tv1, float depth, float alpha, float angle, uint32_t colour);
  // The same with the corners cut to whole numbers.
  int32_t DrawSpriteSnapped(TexSlot slot, float x0, float y0, float x1, float y1, float tu0, float tv0, float tu1,
                            float tv1, float depth, float alpha, float angle, uint32_t colour);

  char names_[kTexSlots][kTexNameBytes];
  TexRecord records_[kTexSlots];
  int32_t refs_[kTexSlots];
  uint8_t marks_[kTexSlots];  // 0 unmarked, L + 1 kept at level L
  GraphicSystem* gs_;
  // Storage only: the model code reads and writes it.
  SharedModelTables shared_model_tables_;

private:
  TexSlot CreateScreenCopy(TexSlot slot, const char* name);
  bool MakeTexture(TexSlot slot, const platform::gpu::Texture2DDesc& desc,
                   const platform::gpu::SubresourceData* initial);
  TexSlot Name(TexSlot slot, const char* name);
  bool InUse(TexSlot slot) const;
  void ClearRecord(TexSlot slot);
};

// What CTexMgr::Init publishes for the model code; tests publish tables of
// their own.
struct SharedModelTablesLink {
  SharedNodeTables* node;  // node data and node animations
  SharedMeshTable* mesh;
  GraphicSystem* graphics;
};
extern SharedModelTablesLink g_sharedModelTables;
extern CTexMgr* g_texMgr;
