// The arrangement of a map: the state kept between loads (ArgData) and the
// bounded reader of its binary form's records.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/sys/byte_order.h"

class CCharMgr;
class CGame;
class CMotionScr;
class GameMain;
struct MapRecord;

// Load state of an arrangement: a file was read and walked.
constexpr int32_t kArgLoaded = 99999999;
// Width of a motion-script path of the arrangement, terminator included.
constexpr uint32_t kArgMotionPathBytes = 32;

struct ArgData {
  void* spare = nullptr;  // never filled
  int32_t spareCount = 0;
  char (*motionPaths)[kArgMotionPathBytes] = nullptr;  // "mtdPath"
  int32_t motionCount = 0;
  CMotionScr** motionScripts = nullptr;  // "ARG_MTSCR"; null where the pool was full
  int32_t loadState = -1;  // -1 nothing read (or missing), kArgLoaded after a read
  int32_t partyWord = 0;

  // Nothing read yet: load state -1, no motion-script array.
  void Init();
  // Gives back the map's motion scripts and the map record's node sets.
  // Returns 1.
  int32_t Release();
};

// Frees the map record's node sets and sets their count to 0.
void FreeNodeSets(MapRecord& map);

// Reads the records of a file held in memory. Every read is checked against
// the bytes left; a read that does not fit fails and leaves the position.
struct ArbReader {
  const uint8_t* data;
  uint32_t size;
  uint32_t pos;

  bool Has(uint64_t n) const { return pos <= size && n <= uint64_t{size} - pos; }
  bool Skip(uint64_t n) {
    if (!Has(n)) return false;
    pos += static_cast<uint32_t>(n);
    return true;
  }
  bool U16(uint32_t& out) {
    if (!Has(2)) return false;
    out = LoadLe16(data + pos);
    pos += 2;
    return true;
  }
  bool U32(uint32_t& out) {
    if (!Has(4)) return false;
    out = LoadLe32(data + pos);
    pos += 4;
    return true;
  }
  bool F32(float& out) {
    if (!Has(4)) return false;
    out = LoadLeFloat(data + pos);
    pos += 4;
    return true;
  }
  // A string field: a u16 not read, a u32 length counting the closing zero,
  // then the bytes. Taken only when the bytes lie in the file and end with
  // their zero (length 0 has none); `text` then points at them in place.
  bool ArgString(const char*& text) {
    uint32_t skipped = 0, length = 0;
    const uint32_t start = pos;
    if (!U16(skipped) || !U32(length) || length == 0 || !Has(length) || data[pos + length - 1] != 0) {
      pos = start;
      return false;
    }
    text = reinterpret_cast<const char*>(data + pos);
    pos += length;
    return true;
  }
};

// The object a name of the arrangement (or a party record) makes: a name
// beginning "----" a plain character, any other (compared in lower case) the
// kind of its status entry, else the kind its status row and AI file make.
// Null when none can be made.
CCharMgr* FindOrMakeArgObject(const char* name);

// Reads the arrangement: the path with its last character replaced by "b".
int32_t LoadArg(ArgData& arg, const char* path, CGame* game);
// Reads the binary arrangement file whole and hands each record to its
// handler; a record that does not fit the file ends the walk. A map whose
// base name is not the held model's is new: its model, tables and objects
// are made, and the map record is set up once after the walk. 1 when read
// and walked to its end; 0, said as bad data, when the file is missing (load
// state -1), cannot be read or ends inside a record (what was made stays).
int32_t ReadArb(ArgData& arg, const char* path, CGame* game);

// The handlers of the records that take the map's base name and the
// new-map flag; each reads its payload from the reader and answers whether
// it fit.
bool LoadEntryAndEventBox(CGame* game, GameMain* scene, const char* mapName, ArbReader& in, bool newMap);
bool ReadArgMapInfo(CGame* game, GameMain* scene, const char* mapName, ArbReader& in);
// The object list (field/arg_spawn.cpp): each entry placed through its
// owner; on the same map the objects made before are found by their
// display number and refreshed. The counter goes back to the scene.
bool SpawnArgObjects(CGame* game, GameMain* scene, const char* mapName, ArbReader& in, bool newMap);
