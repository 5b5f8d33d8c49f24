// Effect files: a 32-byte header with the text "VEKA_EFX_FILE", the format
// version and the number of chunks, then 'DATA' chunks (tag, unpacked size
// S, a word not read, then the packed body: u32 packed size P and P bytes
// of the engine's LZ format), each the definition of one effect: a 48-byte
// head with the effect id first, then tagged records. Every count, length
// and offset is checked against the bytes the chunk holds.
//
// Also the definition table of the library: find by id, release, and the
// textures and models that definitions name.
#pragma once

#include <cstdint>

struct EfxDef;
struct EfxLibrary;
struct ModelNode;

constexpr uint32_t kEfxFileHeaderBytes = 32;
constexpr uint32_t kEfxChunkHeaderBytes = 12;  // tag, S, a word not read; P starts the packed body
constexpr float kEfxMaxVersion = 1.01f;

// EfxParseDefChunk's results.
enum : int {
  kEfxChunkStop = 0,       // version too new or the table full: read no further chunks
  kEfxChunkAdded = 1,
  kEfxChunkDuplicate = 2,  // the id is in the table already; the new definition is dropped
  kEfxChunkRefused = 3,    // damaged or no room: the definition is dropped, reading goes on
};

// Reads the effect file's definitions into the library and rebuilds the
// table. 1 when the file opened and its magic matched (whatever became of
// its chunks), else 0 with nothing changed.
int EfxLoadFile(EfxLibrary* library, const char* path);

// Adds the definition of one unpacked chunk of `size` bytes; `fileHeader`
// holds the file's 32 header bytes, `baseName` the file's base name. The
// table is not rebuilt.
int EfxParseDefChunk(EfxLibrary* library, const uint8_t* chunk, uint32_t size, const uint8_t* fileHeader,
                     const char* baseName);

// The definition with the id, as of the last table rebuild; null when none.
EfxDef* EfxFindDef(EfxLibrary* library, int32_t id);
// Collects the definitions in use, sorted by id.
void EfxRebuildDefTable(EfxLibrary* library);
// Releases the definition record with its texture, model, keys and blocks
// (and every cached instance of its model); rebuilds the table when asked.
// An index outside the table changes nothing.
void EfxReleaseDef(EfxLibrary* library, int32_t index, int32_t rebuild);
// Loads the textures and models that definitions name and do not have yet,
// through the current texture and model folders. With keep 0 and no live
// effect, every definition's texture and model is released first.
void EfxLoadDefResources(EfxLibrary* library, int32_t keep, int32_t level);

// Whether a name block holds a name.
bool EfxHasName(const char* name);
// A zeroed, initialised model node from the arena under the tag; null when
// the arena has no room.
ModelNode* EfxNewModel(const char* tag);
// What every effect model goes through after loading or duplicating, so
// that it can be drawn.
void EfxPrepareModel(ModelNode* model);
// A prepared instance sharing the source model's data, in a node of the
// tag; null when the arena has no room.
ModelNode* EfxInstanceModel(const ModelNode* source, const char* tag);
