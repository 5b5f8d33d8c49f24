// The character kinds: 128 records, each everything that all characters of
// one kind share and that is loaded once, shared by reference count and
// addressed by number. So far the table's records with their names and
// holders; the sub-tables, models and pictures come with the character
// definitions.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "shell/object_pool.h"

class CGame;
class ScriptBase;
struct ModelNode;
struct SubAtariRecord;

constexpr int32_t kObjectSetCount = 128;

// A face picture of a kind: both -1 in a free entry.
struct FaceSet {
  int32_t id;
  int32_t texture;
};

// A light a kind carries, at a node of its model. The three values after
// the node name are the light's base radius, attenuation and brightness;
// the shake values make them flicker. A non-empty node name marks a used
// entry.
struct LightSet {
  int32_t id;
  char nodeName[40];
  float position[3];
  uint8_t colour[4];  // red, green, blue, and a fourth byte kept with them
  Vec4 colourVector;  // each byte / 255 x 0.5, and 1.0
  float range;        // non-zero: the light ignores the time of day
  float shakeAmplitude[3];
  float shakeRate[3];
};

struct ObjectSet {
  char fileName[16];  // the definition file's base name
  char kindName[32];  // empty: a free record
  ModelNode* model;   // the kind's model, null none
  // Per animation layer, the node of the model its motion was loaded onto.
  ModelNode* motionNodes[2];
  FaceSet* faces;
  int32_t faceCount;
  SubAtariRecord* subHits;
  int32_t subHitCount;
  // Nodes of the kind's model that run on the character's own timer; a
  // null entry is free.
  ModelNode** timerNodes;
  int32_t timerNodeCount;
  LightSet* lights;
  int32_t lightCount;
  int32_t faceTexture;  // the kind's own face picture, -1 none
  int32_t refCount;
  // The animation table: names by index.
  const char* const* animNames;
  int32_t animCount;

  // The index of the animation of that name (exact, with case), or -1.
  int32_t FindAnimeSet(const char* name) const;
};

// A sub-hit volume of a kind's definition: one part of a character.
struct SubAtariRecord {
  int32_t type;    // 0 none, 1 box, 2 sphere, 3 cylinder
  uint32_t flags;  // bits 0, 1: volume attributes 0x80, 0x100; 3, 4: contact 0x1000, 0x2000
  int32_t option;  // non-zero: 0x100 in the volume's second flag word
  float size[3];
  char nodeName[64];  // the parent's node the part follows
  float offset[3];
  int32_t hpMode;  // non-zero: the HP value is absolute, else per mille of the maximum
  int32_t hpValue;
  uint8_t attrs[68];  // value by attribute kind
  // 0 defence %, 1 strength %, 6 experience %, 7 defence +, 8 strength +,
  // 13 experience +.
  int32_t params[14];
};

struct ObjectSetTable {
  CGame* owner;
  ScriptBase* store;
  ObjectSet sets[kObjectSetCount];
  // The loaded definition files (CMotionScr), with their count.
  const ObjectPool* files;

  // Links the owner and its store, clears every record (face pictures -1)
  // and records the definition-file list. 1.
  int32_t Init(CGame* game);
  // The record of the two names gains a holder, or the first free record
  // takes them with one holder; -1 when all are in use.
  int32_t OpenObjectSet(const char* fileName, const char* kindName);
  // The record of the two names gains a holder; -1 when there is none.
  int32_t FindObjectSet(const char* fileName, const char* kindName);
  // Null outside 0..127.
  ObjectSet* GetObjectSet(int32_t kind);
  // 0 when the record has no holder, 1 while holders remain, 2 when the
  // last one went (the record is then emptied).
  int32_t ReleaseObjectSet(int32_t kind);
  // Empties every used record whatever its holders. 1.
  int32_t FreeAll();

  // Index -1 gives the count of the kind's sub-hit records (timer nodes)
  // and writes nothing; an index inside the table writes the entry's
  // address (the node) and gives the count; any other index writes null
  // and gives 0. A kind outside the table has none.
  int32_t GetSASet(int32_t kind, int32_t index, SubAtariRecord** out);
  int32_t GetGTSet(int32_t kind, int32_t index, ModelNode** out);
  // Unmarks the kind's face pictures and hands them to the deferred-release
  // queue (the frame being drawn may still show them); the entries keep
  // their ids with no picture.
  void ReleaseFaceTextures(int32_t kind);
};
