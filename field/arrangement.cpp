/*
 * Loads a map's binary arrangement and applies it record by record to the scene, the game and the
 * ArgData. LoadArg derives the binary path, ReadArb reads the file whole and settles whether the
 * map is new, and ReadRecord sends each tag to its handler. The handlers share one ArbReader,
 * whose position alone says where the next record starts, so a handler has to consume its whole
 * payload even when there is no scene to fill. The new-map answer separates building things from
 * refreshing those already there. Release later gives back the motion scripts and node sets.
 */
#include "field/arrangement.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "actor/actor_services.h"
#include "actor/char_mgr.h"
#include "actor/status_mgr.h"
#include "combat/script_ai.h"
#include "core/file/bad_data.h"
#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/table/whole_file.h"
#include "field/event_node.h"
#include "field/group_obj.h"
#include "field/map_model.h"
#include "field/map_record.h"
#include "field/motion_scr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_tree.h"
#include "shell/paths.h"

// Frees nothing: an array still held here would be lost, so Release has to come first on an object
// that was loaded.
void ArgData::Init() {
  loadState = -1;
  motionScripts = nullptr;
}

// Frees the node sets of the map record.
void FreeNodeSets(MapRecord& map) {
  // The four byte columns lie in one block that starts at column 0, so only that pointer is freed
  // and the others are just cleared.
  if (map.nodeSets != nullptr) MemFree(map.nodeSets);
  if (map.nodeSetBytes[0] != nullptr) MemFree(map.nodeSetBytes[0]);
  map.nodeSets = nullptr;
  for (uint8_t*& bytes : map.nodeSetBytes) bytes = nullptr;
  map.nodeSetCount = 0;
}

int32_t ArgData::Release() {
  if (motionScripts != nullptr) {
    for (int32_t i = 0; i < motionCount; ++i) {
      CMotionScr* file = motionScripts[i];
      // A path that got no object (the pool was full) has nothing to give back.
      if (file == nullptr) continue;
      // The object goes back to the pool last, because its own methods are still called on it
      // before that.
      file->Release();
      file->Clear();
      MotionScrPoolRemove(file);
    }
  }
  // The arrays go only after the loop that reads them. Clearing the pointers and the count means a
  // second call finds nothing to free.
  if (motionScripts != nullptr) MemFreeRefs(motionScripts);
  if (motionPaths != nullptr) MemFreeRefs(motionPaths);
  motionScripts = nullptr;
  motionPaths = nullptr;
  motionCount = 0;
  // The node sets belong to the scene's map record and not to this object, so they go only when
  // this is the scene's own arrangement.
  if (GameMain* scene = GetGameMain(); scene != nullptr && &scene->argData == this) FreeNodeSets(scene->mapRecord);
  return 1;
}

namespace {

constexpr float kNotSetBelow = -200000.0f;
// An object name is read into a field of this many characters.
constexpr size_t kArgObjectNameChars = 63;
// The buffers are declared one longer than these counts, for the closing zero.
constexpr uint32_t kNodeSetNameChars = 127;
constexpr uint32_t kPopNameChars = 255;
constexpr uint32_t kArrivalChars = 255;
constexpr uint32_t kMusicLockFlag = 451;
// The least bytes of a string field: its u16, its length and the zero.
constexpr uint64_t kLeastString = 7;

// A path formatted into the buffer; false when it does not fit whole.
bool FormatBounded(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out, size, format, args);
  va_end(args);
  // vsnprintf answers the length the whole text needs without its zero, so a result equal to the
  // size already means a cut text. A negative result is a formatting error.
  return n >= 0 && static_cast<size_t>(n) < size;
}

// A string of the file copied into a buffer of its own, cut to its size.
template <size_t N>
void CopyCut(char (&out)[N], const char* text) {
  StrCopyTrunc(out, text, N);
}

// One check covers all n words, so the reads in the loop cannot fail, and a refusal leaves the
// position where it was. The product is taken in 64 bits so that a huge n cannot wrap round to a
// small one.
bool ReadWords(ArbReader& in, uint32_t* out, uint32_t n) {
  if (!in.Has(uint64_t{n} * 4)) return false;
  for (uint32_t i = 0; i < n; ++i) in.U32(out[i]);
  return true;
}

bool ReadFloats(ArbReader& in, float* out, uint32_t n) {
  if (!in.Has(uint64_t{n} * 4)) return false;
  for (uint32_t i = 0; i < n; ++i) in.F32(out[i]);
  return true;
}

bool ReadReferencePoints(MapRecord& map, ArbReader& in) {
  float v[6];
  if (!ReadFloats(in, v, 6)) return false;
  // Only the first float decides, and the answer goes into w of both points: -300000 gives 0,
  // while exactly -200000 still gives 1.
  const float w = v[0] < kNotSetBelow ? 0.0f : 1.0f;
  map.referenceA = Vec4{v[0], v[1], v[2], w};
  map.referenceB = Vec4{v[3], v[4], v[5], w};
  return true;
}

bool ReadFog(MapRecord& map, ArbReader& in) {
  uint32_t mode = 0;
  if (!in.U32(mode)) return false;
  // Mode 0 has no floats after it, and the colours and distances then keep their earlier values.
  if (mode != 0) {
    float v[20];
    if (!ReadFloats(in, v, 20)) return false;
    for (int32_t i = 0; i < 4; ++i) {
      // Each entry is five floats, colour, near and far, so entry 2 starts at v[10].
      const float* e = v + 5 * i;
      map.fogColours[i] = Vec4{e[0], e[1], e[2], 1.0f};
      map.fogNear[i] = e[3];
      map.fogFar[i] = e[4];
    }
  }
  map.fogMode = static_cast<uint8_t>(mode);
  return true;
}

bool ReadNodeSets(MapRecord& map, ArbReader& in, bool newMap) {
  uint32_t n = 0;
  if (!in.U32(n)) return false;
  // An entry takes at least 7 + 16 = 23 bytes, so a count of 100 needs 2300 bytes left. A damaged
  // count is refused here, before anything is freed or allocated.
  if (!in.Has(uint64_t{n} * (kLeastString + 16))) return false;
  // The count is kept in a byte: entries past 255 are read and not kept.
  const uint32_t kept = n < 255 ? n : 255;
  if (newMap) {
    FreeNodeSets(map);
    if (kept > 0) {
      auto* nodes = static_cast<ModelNode**>(MemAlloc(kept * static_cast<uint32_t>(sizeof(ModelNode*)), "nodeset"));
      auto* bytes = static_cast<uint8_t*>(MemAlloc(4 * kept, "ndsetmd"));
      if (nodes == nullptr || bytes == nullptr) {
        // Whichever block was made goes back. The old sets are already freed, so the record is
        // left with none.
        if (nodes != nullptr) MemFree(nodes);
        if (bytes != nullptr) MemFree(bytes);
        return false;
      }
      std::memset(nodes, 0, kept * sizeof(ModelNode*));
      std::memset(bytes, 0, 4 * kept);
      map.nodeSets = nodes;
      // The block is cut into four columns of `kept` bytes: with 10 entries they start at 0, 10,
      // 20 and 30. FreeNodeSets relies on column 0 being the start.
      for (uint32_t k = 0; k < 4; ++k) map.nodeSetBytes[k] = bytes + k * kept;
      map.nodeSetCount = static_cast<uint8_t>(kept);
    }
  }
  // A reload refills the arrays the first read made.
  const uint32_t held = map.nodeSets != nullptr ? map.nodeSetCount : 0;
  // All n entries are walked, also those with no slot, so that the reader ends on the next
  // record's tag.
  for (uint32_t i = 0; i < n; ++i) {
    const char* name = nullptr;
    uint32_t words[4];
    if (!in.ArgString(name) || !ReadWords(in, words, 4)) return false;
    if (i >= held) continue;
    char cut[kNodeSetNameChars + 1];
    CopyCut(cut, name);
    // Nodes are looked up in the model held at this moment; without one, every slot becomes null
    // and its four bytes 0.
    ModelNode* node = map.models[0] != nullptr ? FindModelNode(map.models[0], cut, 0) : nullptr;
    map.nodeSets[i] = node;
    for (uint32_t k = 0; k < 4; ++k) map.nodeSetBytes[k][i] = node != nullptr ? static_cast<uint8_t>(words[k]) : 0;
  }
  return true;
}

bool ReadFlags(ArbReader& in) {
  uint32_t n = 0;
  if (!in.U32(n) || !in.Has(uint64_t{n} * 4)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t flag = 0;
    // The count was checked against the bytes left, so this read cannot fail. Flags are only
    // switched on here; none is cleared.
    in.U32(flag);
    SetFlag(static_cast<int32_t>(flag), 1);
  }
  return true;
}

bool ReadPropGroups(ArbReader& in, bool newMap) {
  uint32_t n = 0;
  if (!in.U32(n) || !in.Has(uint64_t{n} * (kLeastString + 32))) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const char* name = nullptr;
    if (!in.ArgString(name) || !in.Skip(32)) return false;
    // On the same map the names are only read over, so a reload does not add the groups a second
    // time.
    if (!newMap) continue;
    auto* group = static_cast<GroupObj*>(GroupObjPoolAdd(sizeof(GroupObj)));
    if (group == nullptr) continue;  // the pool is full
    // The group is constructed in place, in the storage the pool handed out.
    new (group) GroupObj();
    // The block the group is built from holds the name (at most 259
    // characters) in its first field.
    auto params = std::make_unique<GroupBuildParams>();
    CopyCut(params->modelPaths[0], name);
    group->Build(*params, 0);
    group->viewRange = 120;
  }
  return true;
}

bool ReadPointLights(GameMain* scene, ArbReader& in) {
  uint32_t colour = 0, ignored = 0;
  if (!in.U32(colour) || !in.U32(ignored)) return false;
  // The colour is packed with its first component in bits 16 to 23: 0xFF8000 gives about 1.0, 0.5
  // and 0.0.
  if (scene != nullptr)
    scene->pointLights.Init(Vec4{static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                                 static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                                 static_cast<float>(colour & 0xFF) / 255.0f, 1.0f});
  return true;
}

bool ReadPopEntries(GameMain* scene, ArbReader& in, bool newMap) {
  uint32_t n = 0;
  if (!in.U32(n) || !in.Has(uint64_t{n} * (3 * kLeastString + 44))) return false;
  // The count is bounded by then: an entry takes at least 3 x 7 + 44 = 65 bytes, so a count the
  // file cannot hold never reaches the allocation.
  if (scene != nullptr) scene->pops.AllocRandomPops(static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n; ++i) {
    const char* names[3] = {};
    uint32_t words[11];
    if (!in.ArgString(names[0]) || !in.ArgString(names[1]) || !in.ArgString(names[2]) || !ReadWords(in, words, 11))
      return false;
    char cut[3][kPopNameChars + 1];
    for (int32_t k = 0; k < 3; ++k) CopyCut(cut[k], names[k]);
    // The first ten words go over as an array, the eleventh as an argument of its own.
    int32_t group[10];
    for (int32_t k = 0; k < 10; ++k) group[k] = static_cast<int32_t>(words[k]);
    if (scene != nullptr)
      scene->pops.CreatePopGroup(cut[0], cut[1], cut[2], group, static_cast<int32_t>(words[10]), newMap ? 1 : 0);
  }
  return true;
}

bool ReadArrival(CGame* game, GameMain* scene, ArbReader& in) {
  const char* event = nullptr;
  if (!in.ArgString(event)) return false;
  char cut[kArrivalChars + 1];
  CopyCut(cut, event);
  // A name without a colon is read and then dropped, and the record still counts as fitting.
  if (game != nullptr && std::strchr(cut, ':') != nullptr)
    game->RequestEvent(cut, scene != nullptr ? scene->GetLeaderChar() : nullptr);
  return true;
}

// One record after its tag; false when it does not fit the file.
bool ReadRecord(uint32_t tag, ArgData& arg, CGame* game, GameMain* scene, const char* mapName, ArbReader& in,
                bool newMap) {
  MapRecord* map = scene != nullptr ? &scene->mapRecord : nullptr;
  switch (tag) {
    case 0x4001: return LoadEntryAndEventBox(game, scene, mapName, in, newMap);
    case 0x4002: return ReadArgMapInfo(game, scene, mapName, in);
    case 0x4003: return map != nullptr ? ReadReferencePoints(*map, in) : in.Skip(24);
    case 0x4004: {
      uint32_t ignored = 0;
      float far = 0.0f;
      if (!in.U32(ignored) || !in.F32(far)) return false;
      if (scene != nullptr) {
        scene->camera.current.nearZ = 0.5f;
        scene->camera.current.farZ = far;
      }
      return true;
    }
    case 0x4005:
      // The payload is not used: the range is always 16 to 200.
      if (!in.Skip(8)) return false;
      if (scene != nullptr) {
        scene->camera.SetShadowBound(16.0f, 200.0f);
        scene->mapRecord.shadowStart = 16.0f;
        scene->mapRecord.shadowEnd = 200.0f;
      }
      return true;
    case 0x4006: {
      // Without a scene the fog goes into a record that is thrown away, since the payload's length
      // depends on its mode and cannot simply be skipped.
      MapRecord scratch{};
      return ReadFog(map != nullptr ? *map : scratch, in);
    }
    case 0x4007: {
      MapRecord scratch{};
      return ReadNodeSets(map != nullptr ? *map : scratch, in, newMap);
    }
    case 0x4008: return ReadFlags(in);
    case 0x4009: {
      uint32_t track = 0;
      if (!in.U32(track)) return false;
      // While flag 451 is set the track is read but the pending one stays.
      if (game != nullptr && game->flags.GetFlag(kMusicLockFlag) == 0) game->PendingBgm = static_cast<int16_t>(track);
      return true;
    }
    case 0x400A: return ReadArgMotionScripts(arg, game, scene, mapName, in, newMap);
    case 0x400C: return ReadPropGroups(in, newMap);
    case 0x400D: return ReadPointLights(scene, in);
    case 0x400E: {
      uint32_t kind = 0;
      if (!in.U32(kind)) return false;
      if (scene != nullptr) scene->ArbDefaultGroundKind = static_cast<int32_t>(kind);
      return true;
    }
    case 0x400F: {
      uint32_t words[12];
      if (!ReadWords(in, words, 12)) return false;
      int32_t periods[12];
      for (int32_t k = 0; k < 12; ++k) periods[k] = static_cast<int32_t>(words[k]);
      if (scene != nullptr) scene->pops.SetPopPeriods(periods);
      return true;
    }
    case 0x4010: return ReadPopEntries(scene, in, newMap);
    case 0x4011: return SpawnArgObjects(game, scene, mapName, in, newMap);
    case 0x4014: return ReadArrival(game, scene, in);
    default: return true;  // 0x400B, 0x4012, 0x4013 and unknown tags: the tag alone
  }
}

}  // namespace

bool LoadEntryAndEventBox(CGame* /*game*/, GameMain* scene, const char* mapName, ArbReader& in, bool newMap) {
  const char* model = nullptr;
  const char* second = nullptr;
  float v[3];
  if (!in.ArgString(model) || !in.ArgString(second) || !ReadFloats(in, v, 3)) return false;
  if (scene == nullptr) return true;
  char entryPath[kPathChars];
  char boxPath[kPathChars];
  const char* folder = GetPathRing().MakeDataPath("map");
  // Both paths must fit or neither file is loaded. A map "m01" gives "entry/m01.ent" and
  // "m01/m01.evb" under the map folder.
  const bool paths = folder[0] != '\0' &&
                     FormatBounded(entryPath, sizeof entryPath, "%s/entry/%s.ent", folder, mapName) &&
                     FormatBounded(boxPath, sizeof boxPath, "%s/%s/%s.evb", folder, mapName, mapName);
  if (newMap) {
    scene->ClearFogState();
    BindMapModel(scene, Vec4{v[0], v[1], v[2], 1.0f}, model, second);
    scene->GameFieldStep(0);
    if (paths) {
      scene->entryPoints.Load(entryPath);
      scene->evBox.Load(boxPath);
    }
  } else {
    // On the same map the model and the event boxes stay. The entry points are loaded again, and
    // the boxes only forget what was entered.
    if (paths) scene->entryPoints.Load(entryPath);
    scene->evBox.ClearEntered();
  }
  return true;
}

bool ReadArgMapInfo(CGame* /*game*/, GameMain* scene, const char* /*mapName*/, ArbReader& in) {
  // Five words and fifteen floats make 80 bytes. The single check lets both reads below go
  // untested and keeps a short record from changing anything.
  if (!in.Has(80)) return false;
  uint32_t words[5];
  float vectors[15];
  ReadWords(in, words, 5);
  ReadFloats(in, vectors, 15);
  if (scene == nullptr) return true;
  MapRecord& map = scene->mapRecord;
  scene->mapNumber = static_cast<int32_t>(words[0]);
  const char* title = scene->GetMapName(scene->mapNumber);
  StrCopyTrunc(scene->mapTitle, title != nullptr ? title : "", sizeof scene->mapTitle);
  map.frameFlag = static_cast<int32_t>(words[3]);
  map.frameWord = static_cast<int32_t>(words[4]);
  // Without a frame of its own the map gets one of 2300 by 1300, with offsets of minus half, -1150
  // and -650.
  if (map.frameFlag == 0) {
    map.minimapFrame[0] = 2300;
    map.minimapFrame[1] = 1300;
    map.minimapFrame[2] = -(2300 >> 1);
    map.minimapFrame[3] = -(1300 >> 1);
  }
  for (int32_t i = 0; i < 5; ++i)
    map.mapVectors[i] = Vec4{vectors[3 * i], vectors[3 * i + 1], vectors[3 * i + 2], 1.0f};
  scene->worldMapWords[0] = static_cast<int16_t>(words[1]);
  scene->worldMapWords[1] = static_cast<int16_t>(words[2]);
  // The position follows the words only for a map with its own frame; otherwise it keeps the
  // earlier value.
  if (map.frameFlag != 0) {
    scene->worldMapPos[0] = static_cast<float>(scene->worldMapWords[0]);
    scene->worldMapPos[1] = static_cast<float>(scene->worldMapWords[1]);
  }
  return true;
}

CCharMgr* FindOrMakeArgObject(const char* name) {
  if (name == nullptr) return nullptr;
  char lower[kArgObjectNameChars + 1];
  size_t n = 0;
  for (; n < kArgObjectNameChars && name[n] != '\0'; ++n)
    lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n])));
  lower[n] = '\0';
  // Each such name makes a new object, so two entries with the same dashes do not share one.
  if (std::strncmp(lower, "----", 4) == 0) return new CCharMgr();
  // The status entry goes first; ScriptAiLoad is tried only when it yields nothing.
  if (CCharMgr* c = CreateObjectByStatus(lower)) return c;
  return ScriptAiLoad(lower);
}

int32_t ReadArb(ArgData& arg, const char* path, CGame* game) {
  if (path == nullptr) return 0;
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  char base[kMapNameBytes];
  GetBaseName(base, path);
  const char* held = scene != nullptr ? scene->mapRecord.name : "";
  // Settled once before the walk, so that every record of the file is handled under the same
  // answer.
  const bool newMap = std::strncmp(base, held, sizeof base) != 0;
  const uint32_t size = GetFileSize(path);
  if (size == 0) {
    ReportBadData(path, "is missing or empty");
    arg.loadState = -1;
    return 0;
  }
  uint32_t read = 0;
  uint8_t* block = ReadWholeFile(path, 0, "argtmp", kMemBack, &read);
  if (block == nullptr) {
    ReportBadData(path, "cannot be read");
    // Unlike a missing file, this leaves the load state as it was.
    return 0;
  }
  // Set before the walk, so a file that ends inside a record still counts as loaded.
  arg.loadState = kArgLoaded;
  // The walk starts at byte 20; what lies before it is not looked at.
  ArbReader in{block, read, 20};
  // What was made before a record that does not fit stays for the release.
  bool whole = true;
  for (int32_t record = 0;; ++record) {
    const uint32_t at = in.pos;
    uint32_t tag = 0;
    // The closing tag 0x7FFC and having fewer than two bytes left both end the walk as whole. Only
    // a payload that does not fit makes the result 0.
    if (!in.U16(tag) || tag == 0x7FFC) break;
    if (!ReadRecord(tag, arg, game, scene, base, in, newMap)) {
      ReportBadData(path, "record %d (tag 0x%04X) at byte %u does not fit the file", record, tag, at);
      whole = false;
      break;
    }
  }
  // ArgString hands out pointers into this block, so a name needed after the walk has to be copied
  // by then.
  MemFree(block);
  // This also runs after a walk that broke off, over whatever records were applied.
  if (newMap && scene != nullptr) {
    scene->SetupMapRecord();
    scene->SetMapExploreIndex();
  }
  return whole ? 1 : 0;
}

int32_t LoadArg(ArgData& arg, const char* path, CGame* game) {
  if (path == nullptr || path[0] == '\0') return 0;
  char binary[kPathChars];
  if (std::strlen(path) >= sizeof binary) return 0;
  std::strcpy(binary, path);
  // The empty path was turned away above, so there is a last character to replace: "m01.arg"
  // becomes "m01.arb".
  binary[std::strlen(binary) - 1] = 'b';
  return ReadArb(arg, binary, game);
}
