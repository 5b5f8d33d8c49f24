// Effect definitions: what an effect draws, how it moves and changes over
// its lifetime, and what it spawns, as read from an effect file. Live
// effects read them and never change them.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "core/sys/byte_order.h"
#include "model/key_track.h"

struct ModelNode;

constexpr int32_t kEfxDefCount = 2400;
constexpr uint32_t kEfxHeadBytes = 48;   // the effect id first, then 44 bytes kept as read
constexpr uint32_t kEfxNameBytes = 16;   // texture and model names, NUL-padded
constexpr uint32_t kEfxFileKeyBytes = 8;

// A vector record: a value and the range of its random spread.
struct EfxVectorRecord {
  Vec4 value;
  Vec4 range;
};

// The six vector records of a definition in one pooled block, zeroed where
// the file has none.
struct EfxMotionVectors {
  EfxVectorRecord position;      // "POS_"
  EfxVectorRecord acceleration;  // "AVEC"
  EfxVectorRecord velocityLimit; // "AVEL"
  EfxVectorRecord velocity;      // "FVEC"
  EfxVectorRecord rotation;      // "ROT_"
  EfxVectorRecord revolution;    // "REV_"
};
static_assert(sizeof(EfxMotionVectors) == 192);

// EfxDef::motion: the vector records the file gave, null for the others.
enum EfxMotionIndex : int32_t {
  kEfxMotionPosition,
  kEfxMotionVelocity,
  kEfxMotionAcceleration,
  kEfxMotionRotation,
  kEfxMotionRevolution,
  kEfxMotionVelocityLimit,
  kEfxMotionCount,
};

// The parameter tracks, in definition order.
enum EfxTrackIndex : int32_t {
  kEfxTrackHitSphere,   // x radius; y, z for the hit dispatch
  kEfxTrackColour,      // RGBA multiplier; (1, 1, 1, 1) without keys
  kEfxTrackColour2,     // second colour
  kEfxTrackUvShift,     // added to the UV rectangle
  kEfxTrackSize,        // scale; (1, 1, 1, 1) without keys
  kEfxTrackRotation2D,  // x: degrees for camera-facing quads, a frame offset for models
  kEfxTrackUvRect,      // left, top, right, bottom; (0, 0, 1, 1) without keys
  kEfxTrackGlow,
  kEfxTrackRotation,    // degrees, added to the integrated rotation
  kEfxTrackRevolution,  // degrees, added to the integrated revolution
  kEfxTrackPosition,
  kEfxTrackAlphaRef,    // x: 0..1 reference of the alpha test
  kEfxTrackPivot,
  kEfxTrackViewOffset,  // x: towards the viewer
  kEfxTrackCount,
};

// A track is used while its enable word is not 0; most tracks also need a key.
struct EfxTrackSlot {
  uint32_t enable;
  KeyTrack keys;
};

// What happens at an event of the effect's life (kinds belong to the update).
struct EfxEventEntry {
  int32_t kind;
  int32_t param;
  int32_t id;
  int32_t count;
};

// EfxDef::behaviourFlags.
enum : uint32_t {
  kEfxFollowAttachA = 0x1,  // the first attachment matrix positions the effect
  kEfxFollowAttachB = 0x2,
  kEfxTickHook6 = 0x4,
  kEfxTickHook7 = 0x8,
  kEfxEndOnHitA = 0x10,
  kEfxEndOnHitB = 0x20,
  kEfxEndWithParent = 0x40,
  kEfxEndParent = 0x80,
  kEfxUniformScale = 0x100,
  kEfxChildrenAtHit = 0x200,
  kEfxOwnerBound = 0x400,
  kEfxSymmetricStart = 0x800,
  kEfxLimitVelocity = 0x1000,
  kEfxEndSiblings = 0x2000,
};

// EfxDef::drawFlags.
enum : uint32_t {
  kEfxDrawNoDepthCompare = 0x1,
  kEfxDrawDepthTest = 0x2,
  kEfxDrawScreenSpace = 0x8,  // 2D pass on the 480-unit screen; no owner tick hooks
  kEfxDrawState3Off = 0x10,
  kEfxDrawState11Off = 0x20,
  kEfxDrawDepthGreater = 0x40,
  kEfxDrawSoftEdges = 0x80,
  kEfxDrawCullOther = 0x100,
  kEfxDrawNoCull = 0x200,
  kEfxDrawNoDepthWrite = 0x400,
  kEfxDrawTextureTurned = 0x800,
  kEfxDrawFaceCamera = 0x1000,
  kEfxDrawFaceYawOnly = 0x2000,
  kEfxDrawFacingAtPosition = 0x4000,
  kEfxDrawState1On = 0x8000,
  kEfxDrawPolarMapping = 0x10000,
  kEfxDrawPolygonFlag = 0x20000,
};

struct EfxDef {
  uint8_t* head;  // the definition is in use while it is set
  // The base block.
  uint8_t type;         // 1 quad grid .. 9 half cylinder
  uint8_t drawList;     // 0..4; above that the effect is not creatable
  uint8_t blend;        // 0 alpha, 1 add, 2 multiply, 3 reverse subtract, 4 subtract
  uint8_t gravityAxis;  // 0 x, 1 y, 2 z
  int16_t trailLife;
  int16_t trailFadeStart;
  int16_t attachMode;   // 0..6
  int8_t columns;
  int8_t rows;
  int32_t length;       // frames before the ending phase
  float gravity;
  uint32_t hitAttributes;
  float hitValue;
  uint32_t drawFlags;
  uint32_t behaviourFlags;
  float randomScale[3];
  EfxEventEntry events[4];
  // The vector records.
  EfxMotionVectors* vectors;  // the pooled block, null without vector records
  EfxVectorRecord* motion[kEfxMotionCount];
  // The hit sphere track's two further words.
  uint32_t hitFlags;
  uint32_t hitInterval;  // frames before the same target is hit again
  EfxTrackSlot tracks[kEfxTrackCount];
  char* textureName;  // 16-byte pooled blocks, null when the file names none
  char* modelName;
  int16_t textureSlot = -1;  // -1 while not loaded
  ModelNode* model;
  char fileKey[kEfxFileKeyBytes];  // the file's base name, cut to 8 bytes

  // The effect id, stored first in the head; read while the head is set.
  int32_t Id() const { return static_cast<int32_t>(LoadLe32(head)); }
};
