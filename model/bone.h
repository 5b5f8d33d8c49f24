// Bone records. Every bone node carries a CBoneParts (m_bone) with its
// inverse bind matrix and two bone lengths; a skinned node carries a
// BoneSet, which begins with the same fields and adds the names of its skin
// bones and skeleton nodes and the palette the update fills.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"

struct ModelNode;

constexpr int kBoneNameBytes = 40;
// Every per-bone array of a set holds capacity + kBoneExtraEntries entries.
constexpr int kBoneExtraEntries = 4;

struct CBoneParts {
  Mat44 bindMatrix;  // from the bind owner's space into the bone's, at time 0
  float refLength;   // the update's target bone length
  float curLength;   // the animation's bone length
  ModelNode* bindOwner;
  ModelNode* skinNode;
  ModelNode* linkNode;  // sets only: whose palette is drawn instead of this one
  uint8_t isShort;      // 1: a record allocated alone, without the set fields
  uint8_t useMark;
  uint8_t posed;
};

struct BoneSet : CBoneParts {
  int16_t boneCount;
  int16_t capacity;
  ModelNode** boneNode;  // skin bones in palette order
  ModelNode** skelNode;  // entry 0 is the skeleton's root
  char** boneName;       // each entry points at its own name slot
  char** skelName;
  char ownerName[kBoneNameBytes];
  Mat44* palette;        // start of the one block that holds every array
};

// The record's set when it is one; null for a record allocated alone.
BoneSet* AsBoneSet(CBoneParts* record);

// Every field cleared: a set without arrays.
void InitBoneSet(BoneSet* set);
// Gives a set without arrays its block for capacity + 4 entries (tag
// "BoneCreate"), zero-filled; boneCount is not touched. When the block
// cannot be had (or the capacity is negative) the set keeps no arrays and
// capacity 0.
void BoneCreate(BoneSet* set, int capacity);
// Frees the block; the set has no arrays and capacity 0 afterwards.
void FreeBoneArrays(BoneSet* set);
// A record allocated alone: no owner, links or lengths; the matrix is left
// as it is.
void InitShortBoneRecord(CBoneParts* record);
