#include "effect/efx_file.h"

#include <algorithm>
#include <cstring>

#include "core/file/bad_data.h"
#include "core/file/file_cache.h"
#include "core/file/lz_unpack.h"
#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"
#include "effect/efx_def.h"
#include "effect/efx_library.h"
#include "graphics/texture/tex_mgr.h"
#include "model/bone_setup.h"
#include "model/key_file.h"
#include "model/key_storage.h"
#include "model/mesh_prep.h"
#include "model/model_instance.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/shadow_flags.h"
#include "model/stored_values.h"

namespace {

constexpr char kEfxMagic[] = "VEKA_EFX_FILE";  // compared with its terminator
constexpr uint32_t kRecordHeaderBytes = 8;
constexpr uint32_t kBaseBytes = 132;  // the older base block
constexpr uint32_t kBas2Bytes = 112;  // the base block in definition order
constexpr uint32_t kVectorBytes = 32;
constexpr uint32_t kForm1KeyBytes = 21;  // four f32, u32 frame, flag byte
constexpr uint32_t kForm2KeyBytes = 23;  // the same and a u16 tangent word

bool TagIs(const uint8_t* at, const char (&tag)[5]) { return std::memcmp(at, tag, 4) == 0; }

// The track record tags: one per track and form; the view offset has no
// second form.
struct TrackTag {
  char tag[5];
  EfxTrackIndex track;
  uint8_t form;
};
constexpr TrackTag kTrackTags[] = {
    {"COLL", kEfxTrackHitSphere, 1},  {"CLL2", kEfxTrackHitSphere, 2},  {"CLL3", kEfxTrackHitSphere, 3},
    {"COL_", kEfxTrackColour, 1},     {"COL2", kEfxTrackColour, 2},     {"COL3", kEfxTrackColour, 3},
    {"SPE_", kEfxTrackColour2, 1},    {"SPE2", kEfxTrackColour2, 2},    {"SPE3", kEfxTrackColour2, 3},
    {"UVSH", kEfxTrackUvShift, 1},    {"UVS2", kEfxTrackUvShift, 2},    {"UVS3", kEfxTrackUvShift, 3},
    {"SIZE", kEfxTrackSize, 1},       {"SIZ2", kEfxTrackSize, 2},       {"SIZ3", kEfxTrackSize, 3},
    {"2DRO", kEfxTrackRotation2D, 1}, {"2DR2", kEfxTrackRotation2D, 2}, {"2DR3", kEfxTrackRotation2D, 3},
    {"UVRE", kEfxTrackUvRect, 1},     {"UVR2", kEfxTrackUvRect, 2},     {"UVR3", kEfxTrackUvRect, 3},
    {"GLOW", kEfxTrackGlow, 1},       {"GLO2", kEfxTrackGlow, 2},       {"GLO3", kEfxTrackGlow, 3},
    {"ROTG", kEfxTrackRotation, 1},   {"ROG2", kEfxTrackRotation, 2},   {"ROG3", kEfxTrackRotation, 3},
    {"REVG", kEfxTrackRevolution, 1}, {"REG2", kEfxTrackRevolution, 2}, {"REG3", kEfxTrackRevolution, 3},
    {"POSG", kEfxTrackPosition, 1},   {"POG2", kEfxTrackPosition, 2},   {"POG3", kEfxTrackPosition, 3},
    {"ALTE", kEfxTrackAlphaRef, 1},   {"ALT2", kEfxTrackAlphaRef, 2},   {"ALT3", kEfxTrackAlphaRef, 3},
    {"CPOS", kEfxTrackPivot, 1},      {"CPO2", kEfxTrackPivot, 2},      {"CPO3", kEfxTrackPivot, 3},
    {"PSCD", kEfxTrackViewOffset, 1}, {"PSC3", kEfxTrackViewOffset, 3},
};

struct VectorTag {
  char tag[5];
  EfxMotionIndex motion;
  EfxVectorRecord EfxMotionVectors::*record;
};
constexpr VectorTag kVectorTags[] = {
    {"POS_", kEfxMotionPosition, &EfxMotionVectors::position},
    {"AVEC", kEfxMotionAcceleration, &EfxMotionVectors::acceleration},
    {"AVEL", kEfxMotionVelocityLimit, &EfxMotionVectors::velocityLimit},
    {"FVEC", kEfxMotionVelocity, &EfxMotionVectors::velocity},
    {"ROT_", kEfxMotionRotation, &EfxMotionVectors::rotation},
    {"REV_", kEfxMotionRevolution, &EfxMotionVectors::revolution},
};

// The keys of a track's last record, built once every record has been read.
struct PendingTrack {
  uint8_t form;    // 0: no keys to build
  uint32_t at;     // offset of the key data in the chunk
  uint32_t count;  // keys (forms 1 and 2) or bytes (form 3)
};

// The base fields from a block in definition order.
void ReadBase(EfxDef* def, const uint8_t* p) {
  def->type = p[0];
  def->drawList = p[1];
  def->blend = p[2];
  def->gravityAxis = p[3];
  def->trailLife = static_cast<int16_t>(LoadLe16(p + 4));
  def->trailFadeStart = static_cast<int16_t>(LoadLe16(p + 6));
  def->attachMode = static_cast<int16_t>(LoadLe16(p + 8));
  def->columns = static_cast<int8_t>(p[10]);
  def->rows = static_cast<int8_t>(p[11]);
  def->length = static_cast<int32_t>(LoadLe32(p + 12));
  def->gravity = LoadF32(p + 16);
  def->hitAttributes = LoadLe32(p + 20);
  def->hitValue = LoadF32(p + 24);
  def->drawFlags = LoadLe32(p + 28);
  def->behaviourFlags = LoadLe32(p + 32);
  for (int i = 0; i < 3; ++i) def->randomScale[i] = LoadF32(p + 36 + 4 * i);
  for (int e = 0; e < 4; ++e) {
    const uint8_t* entry = p + 48 + 16 * e;
    def->events[e] = {static_cast<int32_t>(LoadLe32(entry)), static_cast<int32_t>(LoadLe32(entry + 4)),
                      static_cast<int32_t>(LoadLe32(entry + 8)), static_cast<int32_t>(LoadLe32(entry + 12))};
  }
}

// The older base block in definition order: its gaps dropped.
void BaseToBas2(const uint8_t* base, uint8_t* bas2) {
  std::memcpy(bas2, base, 11);            // kinds, trail times, attach mode, columns
  bas2[11] = base[12];                    // rows
  std::memcpy(bas2 + 12, base + 16, 24);  // length .. behaviour flags
  std::memcpy(bas2 + 36, base + 52, 12);  // random scale
  std::memcpy(bas2 + 48, base + 68, 64);  // events
}

// A 16-byte name block, taken on first use; the last byte always ends the text.
bool ReadName(EfxBlockPool& pool, char*& name, const uint8_t* p) {
  if (name == nullptr) name = static_cast<char*>(pool.Alloc());
  if (name == nullptr) return false;
  std::memcpy(name, p, kEfxNameBytes);
  name[kEfxNameBytes - 1] = '\0';
  return true;
}

bool ReadVector(EfxLibrary* library, EfxDef* def, const VectorTag& vector, const uint8_t* p) {
  if (def->vectors == nullptr) {
    def->vectors = static_cast<EfxMotionVectors*>(library->vectorBlocks.Alloc());
    if (def->vectors == nullptr) return false;
    *def->vectors = EfxMotionVectors{};
  }
  EfxVectorRecord& record = def->vectors->*vector.record;
  record = {LoadVec4(p), LoadVec4(p + 16)};
  def->motion[vector.motion] = &record;
  return true;
}

// A track record's payload: its enable words, then the key count or the
// block length and the keys. The bytes it takes, or 0 when it does not fit
// the room left in the chunk or counts fewer than no keys.
uint32_t ReadTrack(EfxDef* def, const TrackTag& track, const uint8_t* chunk, uint32_t at, uint32_t room,
                   PendingTrack* pending) {
  const uint8_t* p = chunk + at;
  const uint32_t words = track.track == kEfxTrackHitSphere ? 3 : 1;
  const uint32_t fixed = 4 * words + (track.form == 3 ? 4 : 2);
  if (room < fixed) return 0;
  uint64_t data_bytes = 0;
  uint32_t count = 0;
  if (track.form == 3) {
    count = LoadLe32(p + 4 * words);
    data_bytes = count;
  } else {
    const auto keys = static_cast<int16_t>(LoadLe16(p + 4 * words));
    if (keys < 0) return 0;
    count = static_cast<uint32_t>(keys);
    data_bytes = uint64_t{count} * (track.form == 1 ? kForm1KeyBytes : kForm2KeyBytes);
  }
  if (data_bytes > room - fixed) return 0;
  def->tracks[track.track].enable = LoadLe32(p);
  if (words == 3) {
    def->hitFlags = LoadLe32(p + 4);
    def->hitInterval = LoadLe32(p + 8);
  }
  // A later record of the track replaces the earlier one, keys and all.
  pending[track.track] = {count > 0 ? track.form : uint8_t{0}, at + fixed, count};
  return fixed + static_cast<uint32_t>(data_bytes);
}

// The records after the head, every one inside the chunk. False when one
// runs past the chunk, counts below zero or finds no room for its block.
bool ReadRecords(EfxLibrary* library, EfxDef* def, const uint8_t* chunk, uint32_t size, PendingTrack* pending) {
  uint32_t at = kEfxHeadBytes;
  while (at < size) {
    if (size - at < kRecordHeaderBytes) return false;
    const uint8_t* tag = chunk + at;
    const uint32_t payload = at + kRecordHeaderBytes;
    const uint32_t room = size - payload;
    const uint8_t* p = chunk + payload;
    // A known record takes the bytes of its own layout, whatever its length
    // word says; an unknown one is skipped by its length.
    uint32_t used = 0;
    if (TagIs(tag, "BAS2") || TagIs(tag, "BASE")) {
      const bool older = TagIs(tag, "BASE");
      used = older ? kBaseBytes : kBas2Bytes;
      if (room < used) return false;
      uint8_t bas2[kBas2Bytes];
      if (older) BaseToBas2(p, bas2);
      ReadBase(def, older ? bas2 : p);
    } else if (const auto* vector = std::find_if(std::begin(kVectorTags), std::end(kVectorTags),
                                                 [&](const VectorTag& v) { return TagIs(tag, v.tag); });
               vector != std::end(kVectorTags)) {
      used = kVectorBytes;
      if (room < used || !ReadVector(library, def, *vector, p)) return false;
    } else if (TagIs(tag, "TEX_") || TagIs(tag, "OBJ_")) {
      used = kEfxNameBytes;
      if (room < used || !ReadName(library->names, TagIs(tag, "TEX_") ? def->textureName : def->modelName, p))
        return false;
    } else if (const auto* track = std::find_if(std::begin(kTrackTags), std::end(kTrackTags),
                                                [&](const TrackTag& t) { return TagIs(tag, t.tag); });
               track != std::end(kTrackTags)) {
      used = ReadTrack(def, *track, chunk, payload, room, pending);
      if (used == 0) return false;
    } else {
      used = LoadLe32(tag + 4);
      if (used > room) return false;
    }
    at = payload + used;
  }
  return true;
}

// Keys of form 1 or 2 through the key-table builder: sorted by frame, a
// later key of the same frame replacing the earlier one.
bool BuildColumnTrack(KeyTrack* track, const uint8_t* data, uint32_t n, uint8_t form) {
  CKeyAnime2s keys;
  InitKeyArrays16(&keys);
  // One entry more than the keys spares the builder growing after the last.
  const int room = n < INT16_MAX ? static_cast<int>(n) + 1 : INT16_MAX;
  ReserveKeyArrays(&keys, room, nullptr, 0);
  bool ok = keys.capacity >= static_cast<int>(n);
  const uint8_t* frames = data + 16 * n;
  const uint8_t* tangents = frames + 4 * n;
  const uint8_t* flags = form == 2 ? tangents + 2 * n : tangents;
  for (uint32_t i = 0; ok && i < n; ++i) {
    const uint8_t* value = data + 16 * i;
    const auto frame = static_cast<int16_t>(LoadLe32(frames + 4 * i));
    const auto tangent = form == 2 ? static_cast<uint16_t>(LoadLe16(tangents + 2 * i)) : uint16_t{0};
    SetKeyArraysKey(&keys, frame, LoadLe32(value), LoadLe32(value + 4), LoadLe32(value + 8), LoadLe32(value + 12),
                    tangent, flags[i]);
  }
  if (ok) ok = BuildKeyTrack16(track, &keys, 0) == 1;
  ClearKeyArrays16(&keys);
  return ok;
}

// False when a track's keys are damaged or find no room. A form 3 block of
// another kind leaves the track without keys.
bool BuildTracks(EfxDef* def, const uint8_t* chunk, const PendingTrack* pending) {
  for (int t = 0; t < kEfxTrackCount; ++t) {
    const PendingTrack& keys = pending[t];
    if (keys.form == 0) continue;
    KeyTrack* track = &def->tracks[t].keys;
    FreeRecord20(track);
    const uint8_t* data = chunk + keys.at;
    if (keys.form == 3) {
      const BlockCheck check = CheckTrackBlock(data, keys.count);
      if (check == BlockCheck::kDamaged) return false;
      if (check == BlockCheck::kOk && ReadTrackBlock(track, data, keys.count) == 0) return false;
    } else if (!BuildColumnTrack(track, data, keys.count, keys.form)) {
      return false;
    }
  }
  return true;
}

// The next free definition record from the cursor, wrapping once round the
// table; the cursor moves past it. -1 when every record is in use.
int32_t TakeDefRecord(EfxLibrary* library) {
  int32_t at = library->defCursor;
  if (at < 0 || at >= kEfxDefCount) at = 0;
  for (int32_t tried = 0; tried < kEfxDefCount; ++tried, at = (at + 1) % kEfxDefCount) {
    if (library->defs[at].head != nullptr) continue;
    library->defCursor = (at + 1) % kEfxDefCount;
    return at;
  }
  return -1;
}

// Cached instances carry their model's name cut to 13 characters.
void ReleaseCachedInstances(EfxModelCache* cache, const char* modelName) {
  char key[kEfxCacheNameBytes];
  CopyCut(key, modelName);
  for (EfxModelCacheEntry& entry : cache->entries) {
    if (entry.instance == nullptr || std::strcmp(entry.name, key) != 0) continue;
    ReleaseModel(entry.instance, 1);
    MemFree(entry.instance);
    entry = {};
  }
}

// Whole into a block lent to the file cache, so that the many small reads
// that follow come from memory: the file is opened again from there. Null,
// with the file still open as it was, when that cannot be done.
uint8_t* LendWholeFile(CSafeFile& file, const char* path) {
  char key[kFileKeyChars];
  // The lend slot may be held by a caller further up; waiting for it here
  // would wait for ever.
  if (MakeFileKey(key, path) != 0 || FileCache::Slot(kFileCacheLendSlot).name[0] != '\0') return nullptr;
  const uint32_t size = file.GetSize();
  auto* block = static_cast<uint8_t*>(MemAllocBack(size, "tmpefxload"));
  if (block == nullptr) return nullptr;
  if (file.Read(block, 1, size) != size) {
    MemFree(block);
    file.Seek(0, 0);
    return nullptr;
  }
  file.Close();
  FileCache::Register(key, size, block, kFileCacheLendSlot);
  if (file.Open(path, "rb") == 0) {
    FileCache::ClearSlot(kFileCacheLendSlot);
    MemFree(block);
    return nullptr;
  }
  return block;
}

// The chunks after the header, until the count is reached, the file ends,
// a chunk is not 'DATA' or the parser stops.
void ReadChunks(EfxLibrary* library, CSafeFile& file, const uint8_t* header, const char* baseName, const char* path) {
  const auto count = static_cast<int32_t>(LoadLe32(header + 24));
  for (int32_t parsed = 0; parsed < count; ++parsed) {
    const int32_t at = file.Tell();
    uint8_t chunk[kEfxChunkHeaderBytes];
    if (file.Read(chunk, 1, kEfxChunkHeaderBytes) != kEfxChunkHeaderBytes || std::memcmp(chunk, "DATA", 4) != 0) {
      ReportBadData(path, "chunk %d of %d at byte %d is no data chunk", parsed, count, at);
      return;
    }
    // No packed stream unpacks to more than the LZ format's limit: a larger
    // size is damage, not a reason to take the room.
    const uint32_t unpacked = LoadLe32(chunk + 4);
    if (unpacked == 0 || unpacked > kLzMaxTotal) {
      ReportBadData(path, "chunk %d at byte %d unpacks to %u bytes", parsed, at, unpacked);
      return;
    }
    auto* body = static_cast<uint8_t*>(MemAllocBack(unpacked, "efxtmp"));
    if (body == nullptr) {
      file.SkipBlock(0);  // no room for this one: the next may fit
      continue;
    }
    const uint32_t got = file.ReadPacked(body, unpacked);
    if (got == 0) ReportBadData(path, "chunk %d at byte %d does not unpack", parsed, at);
    const int result = got != 0 ? EfxParseDefChunk(library, body, got, header, baseName) : kEfxChunkStop;
    MemFree(body);
    if (result == kEfxChunkRefused) ReportBadData(path, "chunk %d at byte %d is no effect it can read", parsed, at);
    if (result == kEfxChunkStop) return;
  }
}

}  // namespace

bool EfxHasName(const char* name) { return name != nullptr && name[0] != '\0'; }

ModelNode* EfxNewModel(const char* tag) {
  auto* model = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), tag));
  if (model == nullptr) return nullptr;
  std::memset(static_cast<void*>(model), 0, sizeof(ModelNode));
  InitModelNode(model);
  return model;
}

void EfxPrepareModel(ModelNode* model) {
  SetupModelBones(model);
  PrepareModelBuffers(model, 1, 0, 0);
  SetModelStateFlags(model, 64);
  FlattenModelTree(model, nullptr, 0, 0, 0);
  ClearModelStateFlags(model, 32);
  ApplyModelShadowFlags(model);
}

ModelNode* EfxInstanceModel(const ModelNode* source, const char* tag) {
  ModelNode* model = EfxNewModel(tag);
  if (model == nullptr) return nullptr;
  DuplicateModel(model, source);
  EfxPrepareModel(model);
  return model;
}

int EfxLoadFile(EfxLibrary* library, const char* path) {
  if (library == nullptr || path == nullptr) return 0;
  CSafeFile file;
  if (file.Open(path, "rb") == 0) return 0;
  uint8_t* lent = file.IsInMemory() == 0 ? LendWholeFile(file, path) : nullptr;
  uint8_t header[kEfxFileHeaderBytes];
  const bool matched = file.Read(header, 1, kEfxFileHeaderBytes) == kEfxFileHeaderBytes &&
                       std::memcmp(header, kEfxMagic, sizeof(kEfxMagic)) == 0;
  if (matched) {
    char base[kEfxNameBytes] = {};
    GetBaseName(base, path);
    ReadChunks(library, file, header, base, path);
  } else {
    ReportBadData(path, "no effect file header at byte 0");
  }
  file.Close();
  if (matched) EfxRebuildDefTable(library);
  if (lent != nullptr) {
    FileCache::ClearSlot(kFileCacheLendSlot);
    MemFree(lent);
  }
  return matched ? 1 : 0;
}

int EfxParseDefChunk(EfxLibrary* library, const uint8_t* chunk, uint32_t size, const uint8_t* fileHeader,
                     const char* baseName) {
  // NaN is no version at all.
  if (!(LoadF32(fileHeader + 16) <= kEfxMaxVersion)) return kEfxChunkStop;
  if (chunk == nullptr || size < kEfxHeadBytes) return kEfxChunkRefused;
  const int32_t index = TakeDefRecord(library);
  if (index < 0) return kEfxChunkStop;
  EfxDef* def = &library->defs[index];
  *def = EfxDef{};
  def->head = static_cast<uint8_t*>(library->heads.Alloc());
  if (def->head == nullptr) return kEfxChunkRefused;
  std::memcpy(def->head, chunk, kEfxHeadBytes);
  const char* name = baseName != nullptr ? baseName : "";
  std::strncpy(def->fileKey, name, kEfxFileKeyBytes);

  if (EfxFindDef(library, def->Id()) != nullptr) {
    DebugPrint("#%d has been already read name[%s]...\n", def->Id(), name);
    EfxReleaseDef(library, index, 0);
    return kEfxChunkDuplicate;
  }
  PendingTrack pending[kEfxTrackCount] = {};
  if (!ReadRecords(library, def, chunk, size, pending) || !BuildTracks(def, chunk, pending)) {
    EfxReleaseDef(library, index, 0);
    return kEfxChunkRefused;
  }
  return kEfxChunkAdded;
}

EfxDef* EfxFindDef(EfxLibrary* library, int32_t id) {
  // Empty entries sit behind the used ones and count as above every id.
  int32_t low = 0;
  int32_t high = kEfxDefCount - 1;
  while (low <= high) {
    const int32_t mid = (low + high + 1) / 2;
    EfxDef* def = library->sorted[mid];
    if (def != nullptr && def->Id() == id) return def;
    if (def == nullptr || def->Id() > id)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return nullptr;
}

void EfxRebuildDefTable(EfxLibrary* library) {
  int32_t used = 0;
  for (EfxDef& def : library->defs)
    if (def.head != nullptr) library->sorted[used++] = &def;
  std::fill(library->sorted + used, library->sorted + kEfxDefCount, nullptr);
  std::stable_sort(library->sorted, library->sorted + used,
                   [](const EfxDef* a, const EfxDef* b) { return a->Id() < b->Id(); });
}

void EfxReleaseDef(EfxLibrary* library, int32_t index, int32_t rebuild) {
  if (index < 0 || index >= kEfxDefCount) return;
  EfxDef* def = &library->defs[index];
  if (def->textureSlot >= 0) {
    if (CTexMgr* textures = EfxTextures(library)) textures->Release(def->textureSlot, 0);
    def->textureSlot = -1;
  }
  if (def->model != nullptr) {
    ReleaseModel(def->model, 1);
    MemFree(def->model);
    def->model = nullptr;
    if (def->modelName != nullptr) ReleaseCachedInstances(&library->modelCache, def->modelName);
  }
  // Every track, enabled or not: a disabled track may still hold keys.
  for (EfxTrackSlot& slot : def->tracks) FreeRecord20(&slot.keys);
  library->heads.Free(def->head);
  library->vectorBlocks.Free(def->vectors);
  library->names.Free(def->textureName);
  library->names.Free(def->modelName);
  *def = EfxDef{};
  if (rebuild != 0) EfxRebuildDefTable(library);
}

void EfxLoadDefResources(EfxLibrary* library, int32_t keep, int32_t level) {
  CTexMgr* textures = EfxTextures(library);
  if (keep == 0 && !EfxAnyLive(library)) {
    EfxResetAll(library);
    for (EfxDef& def : library->defs) {
      if (def.textureSlot != -1) {
        if (textures != nullptr && def.textureSlot >= 0) textures->Release(def.textureSlot, 0);
        def.textureSlot = -1;
      }
      // With its textures: each model holds a reference to them that
      // nothing else gives back.
      if (def.model != nullptr) {
        ReleaseModel(def.model, 1);
        MemFree(def.model);
        def.model = nullptr;
      }
    }
    library->modelCache.Clear();
  }
  for (int32_t i = 0; i < kEfxDefCount; ++i) {
    EfxDef& def = library->defs[i];
    if (EfxHasName(def.textureName) && def.textureSlot < 0 && textures != nullptr)
      def.textureSlot = static_cast<int16_t>(textures->LoadFile(def.textureName, 0, 0));
    if (!EfxHasName(def.modelName) || def.model != nullptr) continue;
    ModelNode* model = EfxNewModel("efx_obj");
    if (model == nullptr) continue;
    // An earlier definition of the same model shares its data with this one.
    const EfxDef* source = nullptr;
    for (int32_t j = 0; j < i && source == nullptr; ++j) {
      const EfxDef& earlier = library->defs[j];
      if (earlier.model != nullptr && EfxHasName(earlier.modelName) &&
          std::strcmp(earlier.modelName, def.modelName) == 0)
        source = &earlier;
    }
    if (source != nullptr)
      DuplicateModel(model, source->model);
    else
      CNL_OnMem(model, def.modelName, 0, 0, 0, 1, 0, 1, level, 0);
    EfxPrepareModel(model);
    def.model = model;
  }
}
