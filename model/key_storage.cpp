/*
 * Manages the memory behind key tracks and the staging arrays that keys are collected in. A track
 * is one array of keys sorted by frame; SetTrackKey keeps that order and grows the array through
 * ReserveKeys. A staging buffer is one block cut into four parallel arrays, replaced as a whole
 * when it grows, so pointers into it or into a track's keys do not survive an insertion that grows
 * it. 32-bit buffers treat a nonzero capacity as ownership, while 16-bit ones carry ownsBlock
 * because their block may lie in scratch memory lent by the caller.
 */
#include "model/key_storage.h"

#include <array>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"

namespace {

constexpr int kKeyStep = 8;
constexpr int kStagingStep = 16;
constexpr uint32_t kStagingEntryBytes = 21;  // values 16, frame 2, param 2, kind 1

std::array<KeyTrack*, 5> AllTracks(NodeAnim* anim) {
  return {&anim->translation, &anim->rotation, &anim->scale, &anim->colourMul, &anim->colourAdd};
}

// A channel other than 0 or 1 yields the scale track.
KeyTrack* TransformTrack(NodeAnim* anim, int channel) {
  return channel == 0 ? &anim->translation : channel == 1 ? &anim->rotation : &anim->scale;
}

bool NearOne(float v) { return v > 0.99f && v < 1.01f; }

// Lays the four arrays of a 16-bit staging block out for m entries.
struct StagingLayout {
  // The arrays run from the widest element to the narrowest, so each is aligned for any m when the
  // block is. For m = 16 the frames start at byte 256, params at 288, kinds at 320, and the block
  // ends at 336.
  uint32_t (*values)[4];
  int16_t* frames;
  uint16_t* params;
  uint8_t* kinds;
  StagingLayout(uint8_t* block, uint32_t m)
      : values(reinterpret_cast<uint32_t(*)[4]>(block)),
        frames(reinterpret_cast<int16_t*>(block + 16 * m)),
        params(reinterpret_cast<uint16_t*>(block + 18 * m)),
        kinds(block + 20 * m) {}
};

// The shared scheme of ReserveKeyArrays and Kakuho: a block for m entries,
// the old entries carried over, capacity set to `capacity`.
void* ReplaceStaging(CKeyAnime2s* buffer, int m, int capacity, void* scratch, int scratchBytes, const char* tag) {
  // Capacity is kept in 16 bits, hence the limits. A refusal returns scratch and leaves the buffer
  // as it was, so callers learn of it only from the buffer's fields.
  if (m <= 0 || m > INT16_MAX || capacity > INT16_MAX) return scratch;
  const uint32_t bytes = kStagingEntryBytes * static_cast<uint32_t>(m);
  uint8_t* block = nullptr;
  uint16_t owns = 0;
  void* next = scratch;
  if (scratch != nullptr && scratchBytes >= 0 && static_cast<uint32_t>(scratchBytes) >= bytes) {
    block = static_cast<uint8_t*>(scratch);
    // The rest of the scratch area starts at the next multiple of 16 bytes: 10 entries take 210
    // bytes, so next is block + 224. When the heap is used instead, scratch is returned
    // unconsumed.
    next = block + ((bytes + 15u) & ~15u);
  } else {
    if (scratch != nullptr) DebugPrintNull("CKeyAnime2s::Kakuho : buf tarin.\n");
    block = static_cast<uint8_t*>(MemAlloc(bytes, tag));
    // Nothing in the buffer has changed yet, so its old arrays stay usable.
    if (block == nullptr) return scratch;
    owns = 1;
  }
  const StagingLayout to(block, static_cast<uint32_t>(m));
  const int old = buffer->capacity;
  if (old > 0 && buffer->values != nullptr) {
    // The new block may start where the old one does (the same scratch
    // area): then every array moves the same way, and the one furthest
    // along that way goes first so that none is overwritten before it moved.
    const size_t n = static_cast<size_t>(old);
    const auto kinds = [&] { std::memmove(to.kinds, buffer->kinds, n); };
    const auto params = [&] { std::memmove(to.params, buffer->params, n * sizeof(uint16_t)); };
    const auto frames = [&] { std::memmove(to.frames, buffer->frames, n * sizeof(int16_t)); };
    // Growing from 16 to 17 entries in the same area moves the frames from byte 256 to 272. They
    // would then end at 304, over the old params at 288, so the params must have moved before.
    if (reinterpret_cast<uintptr_t>(to.frames) > reinterpret_cast<uintptr_t>(buffer->frames)) {
      kinds();
      params();
      frames();
    } else {
      frames();
      params();
      kinds();
    }
    // Can go last: with a shared start the values stay at offset 0, and the new frames begin at 16
    // * m, beyond the old rows because m is at least old.
    std::memmove(to.values, buffer->values, n * sizeof(*to.values));
    // Only after all four moves, which read from the old block. Scratch memory is not freed, as
    // ownsBlock is 0 for it.
    if (buffer->ownsBlock == 1 && reinterpret_cast<uint8_t*>(buffer->values) != block) MemFree(buffer->values);
  }
  buffer->values = to.values;
  buffer->frames = to.frames;
  buffer->params = to.params;
  buffer->kinds = to.kinds;
  buffer->ownsBlock = owns;
  buffer->capacity = static_cast<int16_t>(capacity);
  return next;
}

}  // namespace

// Does not look at the old contents, so it suits raw memory. On a track that holds keys it would
// leak them; FreeRecord20 is for those, and in turn needs an initialised track.
void ClearRecord20(KeyTrack* track) { *track = {}; }

void FreeRecord20(KeyTrack* track) {
  if (track->keys != nullptr) MemFree(track->keys);
  *track = {};
}

void InitNodeAnim(NodeAnim* anim) {
  // The record may hold garbage here, so the tracks are cleared without freeing.
  for (KeyTrack* track : AllTracks(anim)) ClearRecord20(track);
  anim->translationTrack = nullptr;
  anim->rotationTrack = nullptr;
  anim->scaleTrack = nullptr;
  anim->channels = 0;
  anim->colourMulOn = 0;
  anim->colourMulInherit = 0;
  anim->colourAddOn = 0;
  anim->colourAddInherit = 0;
  anim->plainRotation = 0;
  anim->sharedIndex = -1;
}

// Releases the keys but keeps channels, the colour switches and sharedIndex, so constants set by
// CollapseConstantTracks remain in force. The three track pointers are dropped without freeing
// what they point to.
void ClearNodeAnim(NodeAnim* anim) {
  for (KeyTrack* track : AllTracks(anim)) FreeRecord20(track);
  anim->translationTrack = nullptr;
  anim->rotationTrack = nullptr;
  anim->scaleTrack = nullptr;
  anim->plainRotation = 0;
}

// Replaces translation, rotation and scale tracks that do not change by a constant and frees their
// keys. Colour tracks are not touched.
int CollapseConstantTracks(NodeAnim* anim) {
  for (int c = 0; c < 3; ++c) {
    KeyTrack* track = TransformTrack(anim, c);
    if (track->keys == nullptr) continue;
    // Tracks of three or more keys are kept even if their keys are all equal.
    const bool constant =
        track->count == 1 || (track->count == 2 && track->keys[0].value.NearlyEqual(track->keys[1].value, 0.01f, 0.01f));
    if (!constant) continue;
    const Vec4 v = track->keys[0].value;
    if (c == 0) {
      anim->constTranslation = v;
    } else if (c == 1) {
      anim->constRotation = {v.x, v.y, v.z, v.w};
    } else {
      anim->constScale = v;
    }
    // Marks the constant as present: bit 0 for translation, bit 1 for rotation, bit 2 for scale.
    anim->channels |= static_cast<uint8_t>(1 << c);
    if (c == 2 && NearOne(v.x) && NearOne(v.y) && NearOne(v.z)) anim->channels |= kChannelUnitScale;
    FreeRecord20(track);
  }
  return 0;
}

// Moves the track to a new zero-filled array, rounding n up to a multiple of 8: 9 gives 16. It can
// also shrink: n = 8 on a track of 20 keys keeps the first 8. Flags and kind are not touched, and
// on failure the track stays as it was.
bool ReserveKeys(KeyTrack* track, int n) {
  // Rounded down to a multiple of 8, so that rounding an accepted n up cannot exceed the largest
  // request.
  constexpr int kMaxKeys = static_cast<int>(MemHeap::kMaxRequest / sizeof(Key)) / kKeyStep * kKeyStep;
  if (n > kMaxKeys) return false;
  const int capacity = n <= kKeyStep ? kKeyStep : (n + kKeyStep - 1) / kKeyStep * kKeyStep;
  auto* keys = static_cast<Key*>(MemAlloc(static_cast<uint32_t>(capacity * sizeof(Key)), "key3"));
  if (keys == nullptr) return false;
  int count = track->count < capacity ? track->count : capacity;
  if (count < 0 || track->keys == nullptr) count = 0;
  if (count > 0) std::memcpy(static_cast<void*>(keys), track->keys, count * sizeof(Key));
  std::memset(static_cast<void*>(keys + count), 0, (capacity - count) * sizeof(Key));
  if (track->keys != nullptr) MemFree(track->keys);
  track->keys = keys;
  track->count = count;
  track->capacity = capacity;
  return true;
}

bool SetTrackKey(KeyTrack* track, int frame, const KeyData* data) {
  int i = 0;
  const int code = FindKey(track, static_cast<float>(frame), &i, true);
  int target = 0;
  // A key on this very frame is overwritten in place and count stays the same.
  if (code == kKeyExact) {
    target = i;
    track->keys[i] = {};
    track->keys[i].frame = frame;
  } else {
    const bool has_keys = track->keys != nullptr && track->count > 0;
    // With keys at 10 and 20, frame 15 goes in at index 1, frame 5 at 0 and frame 25 at 2, the
    // end.
    if (code == kKeyBetween)
      target = i + 1;
    else
      target = has_keys && track->keys[0].frame > frame ? 0 : (has_keys ? track->count : 0);
    if (track->count >= track->capacity || track->keys == nullptr) {
      const int old_count = has_keys ? track->count : 0;
      if (old_count > INT32_MAX - kKeyStep || !ReserveKeys(track, old_count + kKeyStep)) return false;
    }
    // Fetched only now because ReserveKeys may have replaced the array.
    Key* keys = track->keys;
    std::memmove(static_cast<void*>(&keys[target + 1]), &keys[target], (track->count - target) * sizeof(Key));
    ++track->count;
    keys[target].frame = frame;
  }
  Key& key = track->keys[target];
  key.value = data->value;
  key.inTangent = data->inTangent;
  key.outTangent = data->outTangent;
  key.tcb = {data->tcb[0], data->tcb[1], data->tcb[2], 0.0f};
  key.mode = data->mode;
  return true;
}

int GetKeyData(const KeyTrack* track, int i, KeyData* out) {
  // On -1 nothing is written to out.
  if (track == nullptr || track->keys == nullptr || i < 0 || i >= track->count) return -1;
  const Key& key = track->keys[i];
  out->value = key.value;
  out->inTangent = key.inTangent;
  out->outTangent = key.outTangent;
  out->tcb[0] = key.tcb.x;
  out->tcb[1] = key.tcb.y;
  out->tcb[2] = key.tcb.z;
  out->mode = key.mode;
  return key.frame;
}

bool IsKeyFrame(const KeyTrack* track, int frame) {
  int i = 0;
  return FindKey(track, static_cast<float>(frame), &i, false) == kKeyExact;
}

// BuildFromArrays and InsertStoredKeys rely on the zeroed tangents and tcb, since they fill in
// only some of the fields.
void InitKeyData(KeyData* data) {
  *data = {};
  data->mode = kKeyLinear;
}

// Zero is a legitimate value, tangent or tcb, so unset fields get a marker of their own.
void InitKeyDataUnset(KeyData* data) {
  const float unset = -999999.0f;
  data->value.Splat(unset);
  data->inTangent.Splat(unset);
  data->outTangent.Splat(unset);
  data->tcb[0] = data->tcb[1] = data->tcb[2] = unset;
  data->mode = 0xFFFFFFFF;
}

void SetKeyDataMode(KeyData* data, uint32_t mode) { data->mode = mode; }

void ReserveKeyArrays32(KeyArrays32* buffer, int n) {
  const int old = buffer->capacity;
  if (n < old) return;
  const int64_t m = static_cast<int64_t>(old) + n;
  constexpr uint32_t kEntryBytes = 4 + 16 + 2 + 1;
  // Dividing the limit, rather than multiplying m, keeps the test free of overflow. Failure is
  // silent: the buffer and its capacity stay unchanged.
  if (m <= 0 || m > MemHeap::kMaxRequest / kEntryBytes) return;
  auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(m * kEntryBytes), "key2_2"));
  if (block == nullptr) return;
  // The frames sit at the start of the block, which is why the block is released through the
  // frames pointer here and in FreeKeyArrays32.
  auto* frames = reinterpret_cast<uint32_t*>(block);
  auto* values = reinterpret_cast<float(*)[4]>(block + 4 * m);
  auto* params = reinterpret_cast<uint16_t*>(block + 20 * m);
  uint8_t* kinds = block + 22 * m;
  if (old > 0 && buffer->frames != nullptr) {
    std::memcpy(frames, buffer->frames, old * sizeof(uint32_t));
    std::memcpy(values, buffer->values, old * sizeof(*values));
    std::memcpy(params, buffer->params, old * sizeof(uint16_t));
    std::memcpy(kinds, buffer->kinds, static_cast<size_t>(old));
    MemFree(buffer->frames);
  }
  buffer->frames = frames;
  buffer->values = values;
  buffer->params = params;
  buffer->kinds = kinds;
  buffer->capacity = n;
}

void FreeKeyArrays32(KeyArrays32* buffer) {
  // Arrays set up by AdoptStoredArrays32 have capacity 0 and are skipped, as their bytes belong to
  // someone else.
  if (buffer->capacity != 0) MemFree(buffer->frames);
  buffer->capacity = 0;
  buffer->count = 0;
}

void ClearKeyArrays32(KeyArrays32* buffer) {
  // Must be read first, because FreeKeyArrays32 zeroes capacity. Adopted arrays keep their
  // pointers and lose only the count.
  const bool had_block = buffer->capacity != 0;
  FreeKeyArrays32(buffer);
  if (had_block) *buffer = {};
}

void* ReserveKeyArrays(CKeyAnime2s* buffer, int n, void* scratch, int scratchBytes) {
  if (n < buffer->capacity) return scratch;
  // The block has room for the old capacity plus n, while n is recorded as the capacity: from 16
  // with n = 32 it holds 48 entries and reports 32.
  return ReplaceStaging(buffer, buffer->capacity + n, n, scratch, scratchBytes, "keys2_2");
}

// Grows by extra entries, where ReserveKeyArrays takes the new capacity itself. The result is
// where the next user of the scratch area may start.
void* CKeyAnime2s::Kakuho(int extra, void* scratch, int scratchBytes) {
  if (extra < 0 || extra > INT16_MAX) return scratch;
  return ReplaceStaging(this, capacity + extra, capacity + extra, scratch, scratchBytes, "keys2");
}

void ClearKeyArrays16(CKeyAnime2s* buffer) {
  // values is the start of the block, so freeing it releases all four arrays.
  if (buffer->capacity != 0 && buffer->ownsBlock == 1) MemFree(buffer->values);
  buffer->frames = nullptr;
  buffer->values = nullptr;
  buffer->kinds = nullptr;
  buffer->params = nullptr;
  buffer->capacity = 0;
  buffer->count = 0;
  buffer->ownsBlock = 0;
}

void FreeKeyArrays16(CKeyAnime2s* buffer) {
  int16_t* frames = buffer->frames;
  ClearKeyArrays16(buffer);
  buffer->frames = frames;
}

void SetKeyArraysKey(CKeyAnime2s* buffer, int16_t frame, uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3,
                     uint16_t param, uint8_t kind) {
  if (buffer->capacity == 0) buffer->Kakuho(kStagingStep, nullptr, 0);
  const int count = buffer->count;
  // A failed first allocation ends here, and the key is dropped without notice.
  if (buffer->values == nullptr || count < 0 || count >= buffer->capacity) return;
  const uint32_t value[4] = {v0, v1, v2, v3};
  int at = 0;
  for (; at < count; ++at) {
    if (buffer->frames[at] == frame) {
      std::memcpy(buffer->values[at], value, sizeof(value));
      buffer->params[at] = param;
      buffer->kinds[at] = kind;
      return;
    }
    // The frames are ascending, so the first larger one marks the insertion point.
    if (buffer->frames[at] > frame) break;
  }
  // With frames 0, 10, 20 and a new frame 15, at is 2 and one entry moves up. The capacity test
  // above guarantees the free slot.
  const size_t moved = static_cast<size_t>(count - at);
  std::memmove(&buffer->values[at + 1], &buffer->values[at], moved * sizeof(value));
  std::memmove(&buffer->frames[at + 1], &buffer->frames[at], moved * sizeof(int16_t));
  std::memmove(&buffer->params[at + 1], &buffer->params[at], moved * sizeof(uint16_t));
  std::memmove(&buffer->kinds[at + 1], &buffer->kinds[at], moved);
  std::memcpy(buffer->values[at], value, sizeof(value));
  buffer->frames[at] = frame;
  buffer->params[at] = param;
  buffer->kinds[at] = kind;
  buffer->count = static_cast<int16_t>(count + 1);
  // Grows as soon as the buffer is full, so the next key finds room: storing the 16th key raises
  // the capacity to 32. With no scratch passed, the arrays move to the heap even if they were in
  // scratch memory.
  if (buffer->count + 1 > buffer->capacity) buffer->Kakuho(kStagingStep, nullptr, 0);
}
