// The character kinds: 128 records, each everything that all characters of
// one kind share and that is loaded once (model, layer motion nodes, named
// motion frame ranges, animations with their compiled action scripts, face
// pictures, sub-hit volumes, timer-driven nodes, lights and the kind's own
// face picture), shared by reference count and addressed by number. The
// table owns everything a record holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/math/vector.h"
#include "game/scene/object_pool.h"
#include "script/expr/script_value.h"

class CGame;
class CMotionScr;
class ScriptBase;
struct ModelNode;

constexpr int32_t kObjectSetCount = 128;
constexpr int32_t kAnimeNameSize = 32;   // names of 32 or more characters are cut to 31
constexpr int32_t kSubAtariAttrs = 68;   // attribute values by attribute index
constexpr int32_t kSubAtariParamSlots = 7;

// A named frame range of a kind's motions. Binary definition files hold
// these entries byte for byte.
struct MotionSet {
  char name[kAnimeNameSize];  // zero-terminated
  uint8_t sum;                // the name's bytes added modulo 256
  uint8_t reserved;
  int16_t first;
  int16_t last;
};
static_assert(sizeof(MotionSet) == 38 && offsetof(MotionSet, sum) == 32 && offsetof(MotionSet, first) == 34 &&
              offsetof(MotionSet, last) == 36);

// One animation of a kind with its compiled action script. An empty name
// marks a free entry.
struct AnimeSet {
  char name[kAnimeNameSize];
  uint8_t sum;
  int32_t priority;        // compared when a character switches animations
  const uint8_t* script;   // the compiled statements, ending with the end word
  int32_t scriptSize;      // bytes, the end word included
};

// A face picture of a kind: both -1 in a free entry.
struct FaceSet {
  int32_t id;
  int32_t texture;
};

// A sub-hit volume of a kind: one part of a character that can be hit on
// its own, or an extra hit shape. Binary definition files hold these
// entries byte for byte.
struct SASet {
  int32_t type;    // 0 none, 1 box, 3 vertical shape of radius and half-height, else sphere
  uint32_t flags;  // bits 0, 1: model attributes 0x80, 0x100; 3: contact 0x1000; 4: contact set 0x2811
  int32_t option;  // display switch: non-zero sets state 0x100 of the part's model
  float size[3];
  char nodeName[64];  // the node the part follows
  float offset[3];
  int32_t hpMode;  // non-zero: the HP value is absolute, else per mille of the maximum
  int32_t hpValue;
  uint8_t attrs[kSubAtariAttrs];  // value by attribute index
  // The first parameter of slots 0..6, then the second of slots 0..6:
  // 0 defence %, 1 strength %, 6 experience %, 7 defence +, 8 strength +,
  // 13 experience +.
  int32_t params[2 * kSubAtariParamSlots];
};
static_assert(sizeof(SASet) == 232 && offsetof(SASet, nodeName) == 24 && offsetof(SASet, offset) == 88 &&
              offsetof(SASet, hpMode) == 100 && offsetof(SASet, attrs) == 108 && offsetof(SASet, params) == 176);

// A node of the kind's model that runs on the character's own timer; null
// in a free entry.
struct GTSet {
  ModelNode* node;
};

// A light a kind carries, at a node of its model. The three values after
// the node name are the light's base radius, attenuation and brightness;
// the shake values make them flicker. A non-empty node name marks a used
// entry.
struct LightSet {
  int32_t id;
  char nodeName[40];  // at most 39 characters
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
  MotionSet* motions;
  int32_t motionCount;
  AnimeSet* anims;
  int32_t animCount;
  FaceSet* faces;
  int32_t faceCount;
  SASet* subHits;
  int32_t subHitCount;
  GTSet* timerNodes;
  int32_t timerNodeCount;
  LightSet* lights;
  int32_t lightCount;
  int32_t faceTexture;  // the kind's own face picture, -1 none
  int32_t refCount;

  // The index of the animation (motion range) of that name, exact and with
  // case, or -1.
  int32_t FindAnimeSet(const char* name) const;
  int32_t FindMotionSet(const char* name) const;
};

// The 8-bit sum of a name's bytes that lookups compare first.
uint8_t NameByteSum(const char* name);
// The kind's model goes: its textures' marks above level 1 first, then the
// model, with its textures when releaseTextures is set.
void ReleaseKindModel(ObjectSet& set, int releaseTextures);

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
  // takes them with one holder; -1 when all are in use or a name does not
  // fit its field.
  int32_t OpenObjectSet(const char* fileName, const char* kindName);
  // The record of the two names gains a holder; -1 when there is none.
  int32_t FindObjectSet(const char* fileName, const char* kindName);
  // Null outside 0..127.
  ObjectSet* GetObjectSet(int32_t kind);
  // 0 when the record has no holder, 1 while holders remain, 2 when the
  // last one went (the record is then emptied).
  int32_t ReleaseObjectSet(int32_t kind);
  // Empties every used record whatever its holders, textures released at
  // once. 1.
  int32_t FreeAll();

  // ---- building a kind ----
  // Each replaces the kind's table by a zero-filled one of count entries
  // (none for a count of 0 or below), freeing the old one first: the
  // animation scripts with the animation table, the face textures released
  // at once with the face table. 1; 0 for a kind outside the table or when
  // memory is out (the table is then empty).
  int32_t InitAnimeSet(int32_t kind, int32_t count);
  int32_t InitMotionSet(int32_t kind, int32_t count);
  int32_t InitFaceSet(int32_t kind, int32_t count);  // every entry -1
  int32_t InitSASet(int32_t kind, int32_t count);
  int32_t InitGTSet(int32_t kind, int32_t count);
  int32_t InitLightSet(int32_t kind, int32_t count);

  // Replaces the kind's model by the model file at the path, made ready to
  // draw, its textures and collision margins prepared. 1; 0 for no kind or
  // when memory is out.
  int32_t LoadObjectSetModel(int32_t kind, const char* path);
  // Attaches a further model file under the named node of the kind's
  // model, named after the node's file, the kind, the place and the file.
  // 1; 0 when the kind has no model or the node is not found.
  int32_t AddObjectSetAddon(int32_t kind, const char* nodeName, const char* path);
  // Loads a motion file onto the named node (the root when there is none)
  // and makes it the layer's motion node. 1; 0 when the kind has no model
  // or the layer is not 0 or 1.
  int32_t SetObjectSetMotion(int32_t kind, int32_t layer, const char* nodeName, const char* motionPath);
  // Each fills the first free entry; 0 when none is free.
  int32_t AddMotionSet(int32_t kind, const char* name, int32_t first, int32_t last);
  // Compiles the script text into the entry (CompileAnimeScript); a script
  // whose compiled form outgrows four bytes per text byte ends after its
  // last whole statement. 0 also when memory is out (the entry keeps its
  // name, with no script).
  int32_t AddAnimeSet(CMotionScr* file, int32_t puncSet, int32_t kind, const char* name, int32_t priority,
                      const char* text, uint32_t textLength);
  // The face picture of the data-relative file, marked to survive texture
  // level releases.
  int32_t AddFaceSet(int32_t kind, int32_t id, const char* fileName);
  // The node of that name in the kind's model; a name not found leaves the
  // entry free, and still gives 1.
  int32_t AddGTSet(int32_t kind, const char* nodeName);
  // A used entry with the same id is overwritten, else the first free one
  // is taken; shakes start at amplitude 0 and rate 1.0. 0 when the table is
  // empty or full.
  int32_t AddLightSet(int32_t kind, int32_t id, const char* nodeName, float x, float y, float z, int32_t red,
                      int32_t green, int32_t blue, float range);
  // 0 when no used entry has the id.
  int32_t SetLightShake(int32_t kind, int32_t id, float amplitudeX, float rateX, float amplitudeY, float rateY,
                        float amplitudeZ, float rateZ);
  // Fills sub-hit entry `index` from a SUBATARI block's text, its values
  // evaluated in the context of the store's text `fileId`. 1; 0 for an
  // index outside the table. Attribute indices outside 0..67 and parameter
  // slots outside 0..6 are ignored; node names are cut to 63 characters.
  int32_t AddSASet(int32_t puncSet, int32_t fileId, int32_t kind, int32_t index, const char* text,
                   uint32_t textLength);
  // Marks every face picture of the kind with level 1, so that a texture
  // level release keeps it.
  void MarkFaceTextures(int32_t kind);
  // Unmarks the kind's face pictures and hands them to the deferred-release
  // queue (the frame being drawn may still show them); the entries keep
  // their ids with no picture.
  void ReleaseFaceTextures(int32_t kind);

  // ---- the action-script compiler ----
  // Compiles a script text (textLength bytes, or up to a zero byte) into
  // out, which holds capacity bytes, and returns the bytes written, the end
  // word included: nothing is written past capacity, and a script that
  // does not fit ends with the end word after its last whole statement
  // (0 when not even the end word fits). Constants and names are evaluated
  // in the context of the definition file (none: plain numbers only).
  int32_t CompileAnimeScript(CMotionScr* file, int32_t puncSet, uint8_t* out, uint32_t capacity, const char* text,
                             uint32_t textLength);

  // ---- queries ----
  // Null for a negative kind or index or an index not below the count.
  AnimeSet* GetAnimeSetEntry(int32_t kind, int32_t index);
  int32_t FindAnimeSet(int32_t kind, const char* name);
  int32_t FindMotionSet(int32_t kind, const char* name);
  // 1 and the entry's frames; 0, writing nothing, outside the table.
  int32_t GetMotionSetFrames(int32_t kind, int32_t index, int32_t* first, int32_t* last);
  // The picture of the first face entry with the id, or -1.
  int32_t GetFaceTexture(int32_t kind, int32_t id);
  // Index -1 gives the count of the kind's sub-hit records (timer nodes)
  // and writes nothing; an index inside the table writes the entry's
  // address (the node) and gives the count; any other index writes null
  // and gives 0. A kind outside the table has none.
  int32_t GetSASet(int32_t kind, int32_t index, SASet** out);
  int32_t GetGTSet(int32_t kind, int32_t index, ModelNode** out);
};

// ---- compiler helpers ----

// 1 when the argument text reads a run-time variable anywhere ("CHRWORK[",
// "FLAG[", "WORK[", "ITEMWORK[", "ALLITEMWORK[", "ACTIONFLAG["), else 0.
int32_t HasRuntimeVariable(const char* text);
// Writes the text as a compiled expression argument (tag, length, code of
// at most 512 bytes; an expression that does not compile within that is
// written empty, which evaluates to 0) into out's capacity bytes. The bytes
// written, or 0 when it does not fit.
int32_t EmitExprArg(uint8_t* out, uint32_t capacity, const char* text, CMotionScr* file, CGame* game);
// The compile-time name resolver: the name (length bytes) evaluated in the
// definition file's context, as the integer when the integer and float
// readings differ by less than 0.0001, else as the float. 0 when it is
// neither a definition name nor a number, or there is no file.
int32_t ResolveDefineName(const char* name, uint32_t length, CMotionScr* file, ScriptValue* out);
