// Effect files: EfxLoadFile on any bytes, read through the disk path (whole
// into the file cache's lend slot first) or from the file cache in place,
// then every definition released. After each input the table must have
// been sorted and compacted, every definition whole, and the library empty
// again with its pools' pages given back.
//
// Input: an options byte (bit 0: read from the file cache in place)
// followed by the file.
#include <cstring>
#include <memory>
#include <string>

#include "core/file/file_cache.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "fuzz/harness.h"
#include "tests/support/efx_writer.h"

namespace {

// One library serves the whole run, so each input must leave it empty; anything left behind would
// be counted in the next input's table.
EfxLibrary* g_library = nullptr;

ByteVector Seed(uint8_t options, const ByteVector& file) {
  ByteVector out = {options};
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

// What a definition in use always has; its pooled blocks lie in their pools.
void CheckTable(EfxLibrary* library) {
  // Definitions in use are counted here from the storage array, and further down from the sorted
  // table; the two counts must agree at the end.
  int32_t used = 0;
  for (const EfxDef& def : library->defs) {
    // A null head marks an entry that is not in use.
    if (def.head == nullptr) continue;
    ++used;
    FuzzCheck(def.textureSlot == -1 && def.model == nullptr, "a definition holds a resource before any load");
    for (const EfxVectorRecord* record : def.motion)
      FuzzCheck(record == nullptr || def.vectors != nullptr, "a vector without its block");
    // Either name may be absent, but one that is present must end within kEfxNameBytes; memchr
    // keeps the search inside that room.
    for (const char* name : {def.textureName, def.modelName})
      FuzzCheck(name == nullptr || std::memchr(name, 0, kEfxNameBytes) != nullptr, "a name without its end");
    for (const EfxTrackSlot& slot : def.tracks) {
      // Checked before the loop below, which trusts the count when it indexes the keys.
      FuzzCheck(slot.keys.count >= 0 && slot.keys.count <= slot.keys.capacity, "a key count beyond its keys");
      // The order is strict: frames 0, 8 pass, while 8, 8 fail as much as 8, 0 do.
      for (int32_t k = 1; k < slot.keys.count; ++k)
        FuzzCheck(slot.keys.keys[k - 1].frame < slot.keys.keys[k].frame, "keys out of frame order");
    }
  }
  int32_t listed = 0;
  for (int32_t i = 0; i < kEfxDefCount; ++i) {
    const EfxDef* def = library->sorted[i];
    if (def == nullptr) continue;
    // Used entries must be packed at the front. With used, null, used, the third entry has i = 2
    // but listed = 1 and fails. Passing also means the entry before this one is not null, which
    // the next check relies on.
    FuzzCheck(listed == i, "an empty entry before a used one");
    // Equal ids are allowed side by side; the last seed holds the same definition twice.
    FuzzCheck(i == 0 || library->sorted[i - 1]->Id() <= def->Id(), "the table is out of order");
    // Only a non-null answer is asked for, because an id that occurs twice does not say which of
    // its definitions should come back.
    FuzzCheck(EfxFindDef(library, def->Id()) != nullptr, "a listed id is not found");
    ++listed;
  }
  FuzzCheck(listed == used, "the table does not list every definition");
}

}  // namespace

void FuzzSetUp() {
  static auto* library = new EfxLibrary();
  g_library = library;
}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(Seed(0, SampleEfxFile()));
  seeds.Add(Seed(1, SampleEfxFile()));
  EfxDefWriter every(1);
  every.OldBase({.type = 4}).Vector("POS_", {1, 2, 3, 0}, {1, 1, 1, 0}).Vector("AVEC", {0, 0, -1, 0});
  every.Vector("AVEL", {2, 2, 2, 0}).Vector("FVEC", {0, 1, 0, 0}).Vector("ROT_", {0, 0, 5, 0}).Vector("REV_", {});
  every.Name("TEX_", "spark").Name("OBJ_", "orb.it3").Record("NOTE", ByteVector(20, 7));
  const char* form1[] = {"COLL", "COL_", "SPE_", "UVSH", "SIZE", "2DRO", "UVRE",
                         "GLOW", "ROTG", "REVG", "POSG", "ALTE", "CPOS", "PSCD"};
  // One tag shorter than the other two lists: there is no counterpart here to "PSCD" and "PSC3".
  const char* form2[] = {"CLL2", "COL2", "SPE2", "UVS2", "SIZ2", "2DR2", "UVR2",
                         "GLO2", "ROG2", "REG2", "POG2", "ALT2", "CPO2"};
  const char* form3[] = {"CLL3", "COL3", "SPE3", "UVS3", "SIZ3", "2DR3", "UVR3",
                         "GLO3", "ROG3", "REG3", "POG3", "ALT3", "CPO3", "PSC3"};
  // Frame 8 is written before frame 0 on purpose, so the rising order CheckTable demands is not
  // already given by the file.
  const std::vector<EfxKeySpec> keys = {{.frame = 8, .value = {1, 0, 0, 1}, .tangent = 0x21, .flags = 0x84},
                                        {.frame = 0, .value = {0, 1, 0, 1}, .flags = 0x10}};
  const ByteVector block = TrackBlockBytes({.keys = {{.frame = 0}, {.frame = 4, .value = {1, 1, 1, 1}}}});
  EfxDefWriter first(2), second(3), third(4);
  for (const char* tag : form1)
    first.Track(tag, std::string(tag) == "COLL" ? std::vector<uint32_t>{1, 1, 3} : std::vector<uint32_t>{1}, keys);
  for (const char* tag : form2)
    second.Track(tag, std::string(tag) == "CLL2" ? std::vector<uint32_t>{1, 2, 9} : std::vector<uint32_t>{1}, keys);
  for (const char* tag : form3)
    third.Track3(tag, std::string(tag) == "CLL3" ? std::vector<uint32_t>{1, 4, 6} : std::vector<uint32_t>{1}, block);
  const ByteVector file = EfxFileOf({every.Bytes(), first.Bytes(), second.Bytes(), third.Bytes()});
  seeds.Add(Seed(0, file));
  // The head announces five chunks while only two are written.
  seeds.Add(Seed(1, WriteEfxFile({.chunkCount = 5, .chunks = {{every.Bytes()}, {first.Bytes(), "DATA", 4096}}})));
  seeds.Add(Seed(0, EfxFileOf({every.Bytes(), every.Bytes()}, 1.02f)));
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t options = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  EfxLibrary* library = g_library;
  // Started from 0 each time, so that an input gives the same result whatever ran before it.
  library->defCursor = 0;
  if ((options & 1) != 0) {
    FileCache::Register("fuzz.ite", static_cast<uint32_t>(bytes.size()), bytes.data(), 0);
    EfxLoadFile(library, "efx/fuzz.ite");
    // The registered bytes belong to this input, so the slot is cleared before they go out of use
    // and before the next input registers its own.
    FileCache::ClearSlot(0);
  } else {
    const FuzzFile file("efx/fuzz.ite", bytes);
    EfxLoadFile(library, file.Path());
  }
  // Asked after either way of reading, since a slot left taken would carry over into later inputs.
  FuzzCheck(FileCache::Slot(kFileCacheLendSlot).name[0] == '\0', "the lend slot was left taken");
  CheckTable(library);
  // Goes over every index, used or not, and must follow CheckTable, which needs the definitions
  // still in place.
  for (int32_t i = 0; i < kEfxDefCount; ++i) EfxReleaseDef(library, i, 0);
  // The sorted table is rebuilt after the releases; as used entries are packed at the front, a
  // null first entry then means that none is left.
  EfxRebuildDefTable(library);
  FuzzCheck(library->sorted[0] == nullptr, "a definition outlived its release");
  // Both the page list and its count must be back to nothing, so a pool that frees its pages but
  // keeps the number fails too.
  for (const EfxBlockPool* pool : {&library->heads, &library->vectorBlocks, &library->names})
    FuzzCheck(pool->pages == nullptr && pool->pageCount == 0, "a pool kept pages without blocks");
}
