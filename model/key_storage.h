// Building and freeing key storage: node animations, key tracks grown in
// steps of 8 keys, the key value record readers pass keys through, and the
// two staging buffers of parallel arrays that readers fill before a track
// is built.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "model/key_track.h"
#include "model/node_anim.h"

// The value part of one key as readers hand it over.
struct KeyData {
  Vec4 value;
  Vec4 inTangent;
  Vec4 outTangent;
  float tcb[3];  // tension, continuity, bias
  uint32_t mode;
};

// Staging arrays with 32-bit frames, in one block (tag "key2_2"): frames,
// values, params, kinds.
struct KeyArrays32 {
  int32_t capacity;  // 0: no block
  uint32_t* frames;  // the start of the block
  float (*values)[4];
  uint8_t* kinds;
  uint16_t* params;
  int32_t count;     // set by the reader
};

// Staging arrays with 16-bit frames, in one block of 21 bytes an entry:
// values, frames, params, kinds. The block is the allocator's or lies in a
// scratch area the caller gives.
struct CKeyAnime2s {
  int16_t* frames = nullptr;
  uint32_t (*values)[4] = nullptr;  // the start of the block
  uint8_t* kinds = nullptr;
  uint16_t* params = nullptr;
  int16_t capacity = 0;
  int16_t count = 0;
  uint16_t ownsBlock = 0;

  // Room for `extra` more entries (tag "keys2"); the block goes to the
  // scratch area when it fits there. Returns the next free scratch position
  // (the scratch argument when the block was allocated).
  void* Kakuho(int extra, void* scratch, int scratchBytes);
};

// Every field 0; nothing freed.
void ClearRecord20(KeyTrack* track);
// Frees the keys; every field 0.
void FreeRecord20(KeyTrack* track);

// Empty tracks and no track pointers, flag bytes 0, not shared; the
// constant vectors are left as they are.
void InitNodeAnim(NodeAnim* anim);
// Frees the five tracks and forgets the track pointers and plainRotation.
void ClearNodeAnim(NodeAnim* anim);
// Folds translation, rotation and scale tracks that do not change (one key,
// or two nearly equal) into the constants and frees them. Returns 0.
int CollapseConstantTracks(NodeAnim* anim);

// New storage for n keys, rounded up to a multiple of 8 (at least 8), the
// keys in use kept. False when the storage cannot be had: the track is
// unchanged.
bool ReserveKeys(KeyTrack* track, int n);
// Replaces the key at the frame, or inserts one in frame order. False, with
// the track unchanged, when the track cannot grow.
bool SetTrackKey(KeyTrack* track, int frame, const KeyData* data);
// Fills out from key i and returns its frame; -1 when i is not a key.
int GetKeyData(const KeyTrack* track, int i, KeyData* out);
bool IsKeyFrame(const KeyTrack* track, int frame);

// Every float 0, mode linear.
void InitKeyData(KeyData* data);
// Every float -999999.0, mode 0xFFFFFFFF.
void InitKeyDataUnset(KeyData* data);
void SetKeyDataMode(KeyData* data, uint32_t mode);

// Storage for n entries; nothing when n is below the capacity or memory is
// out.
void ReserveKeyArrays32(KeyArrays32* buffer, int n);
// Frees the block and clears the pointers; capacity and count 0.
void ClearKeyArrays32(KeyArrays32* buffer);
// Frees the block; capacity and count 0, the pointers left as they were.
void FreeKeyArrays32(KeyArrays32* buffer);

// Storage for n more entries than the capacity (tag "keys2_2"), the
// capacity becoming n; as CKeyAnime2s::Kakuho otherwise. Nothing, and the
// scratch argument back, when n is below the capacity.
void* ReserveKeyArrays(CKeyAnime2s* buffer, int n, void* scratch, int scratchBytes);
// Frees an owned block; pointers, capacity, count and ownsBlock 0.
void ClearKeyArrays16(CKeyAnime2s* buffer);
// As ClearKeyArrays16, but the frames pointer is left as it was.
void FreeKeyArrays16(CKeyAnime2s* buffer);
// Sets the entry of the frame, or inserts one in frame order; there is
// always a free entry after an insertion.
void SetKeyArraysKey(CKeyAnime2s* buffer, int16_t frame, uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3,
                     uint16_t param, uint8_t kind);
