// Character definition files: one object per definition file a map's
// arrangement lists, kept in the motion-script pool ("CMotScrMgr", 128).
// The object holds the file's name, by which characters find their file,
// the binary file read whole or the id of its text in the script store,
// the punctuation set its texts are read with, and the section that kind
// creation is working on.
#pragma once

#include <cstdint>

#include "game/scene/object_pool.h"

class CGame;
class ScriptBase;
struct ObjectSetTable;

// The state of a file held in binary form (no text in the store).
constexpr int32_t kMotionScrBinary = -99999;

class CMotionScr {
public:
  // Links the game object, its script store and object-set table, and
  // takes a hold on the punctuation set "MTD_PUNC" read from
  // "inc/mtdpunc.txt". The state
  // becomes 0 and the name empty. 1; 0 when the set cannot be had.
  int32_t Init(CGame* owner);
  // Reads the binary definition file: the full path with its last character
  // replaced by "b", read whole. The state: kMotionScrBinary when read, -1
  // when the file is missing. When the base name is the one held, the held
  // state is returned and nothing is read.
  int32_t ReadScript(const char* path);
  // Frees the buffer or gives back the text, gives back the punctuation
  // set; the state becomes -1 and the name empty. Returns 1.
  int32_t Release();
  // Releases a named object; the state becomes 0.
  void Clear();

  // The kind of the name in this file: its number in the game object's
  // object-set table, or -1 when the file has no such section or the table
  // is full.
  int32_t CreateObjectSet(const char* kindName);

  char name[16];  // the file's base name, lower case
  CGame* game;
  ScriptBase* store;  // the script store holding its text and definitions
  ObjectSetTable* objectSets;
  // The section kind creation works on: set by FindMotionSetSection.
  const char* sectionStart;
  uint32_t sectionLength;
  uint8_t* buffer;  // the binary file ("mtbbuf")
  uint32_t bufferLength;
  // kMotionScrBinary when the binary file is in the buffer; -1 when it was
  // not found; otherwise the id of the file's text in the store.
  int32_t state;
  int32_t puncSet;  // "MTD_PUNC", -1 none
};

// The loaded definition files, in load order.
extern ObjectPool MotionScrPool;

struct ArgData;
struct ArbReader;
class GameMain;

// Width of a slot of the system-name list, terminator included.
constexpr uint32_t kSystemMotionNameBytes = 16;

// The motion-script record of an arrangement: a count and that many paths.
// A new map gets a pool object per path (none where the pool is full), read
// from the data folder; a reload of the same map copies the paths only.
// False when the record does not fit the file.
bool ReadArgMotionScripts(ArgData& arg, CGame* game, GameMain* scene, const char* mapName, ArbReader& in,
                          bool newMap);
// Keeps the names of the files in the pool now as the system list (after
// the player characters' files are read).
void SnapshotSystemMotionScripts();
// Removes from the pool every file whose name is not in the system list.
void PurgeMapMotionScripts();
// Frees the system list.
void ReleaseSystemMotionNames();
