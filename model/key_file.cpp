/*
 * Turns stored animation keys into key tracks and copies finished tracks. Parallel arrays are made
 * native in place by the Adopt functions, which only point into the caller's bytes, and then go
 * through BuildFromArrays; 21-byte keys and track blocks are decoded straight from their bytes.
 * Those paths hand each key to SetTrackKey, which places it by frame, so stored keys may come in
 * any order and a repeated frame replaces the earlier key. InsertStoredKeys adds to the track; the
 * other builders empty it first.
 */
#include "model/key_file.h"

#include <cstring>

#include "core/sys/byte_order.h"
#include "model/stored_values.h"

namespace {

// Filled up to 32 entries so that a 5-bit index cannot run past the end: index 1 gives -1, 19
// gives 0.5, 25 gives 1, and 26 to 31 give 0.
constexpr float kKeyParams[32] = {0.0f,  -1.0f, -0.9f, -0.8f, -0.75f, -0.7f, -0.6f, -0.5f, -0.4f, -0.3f, -0.25f,
                                  -0.2f, -0.1f, 0.0f,  0.1f,  0.2f,   0.25f, 0.3f,  0.4f,  0.5f,  0.6f,  0.7f,
                                  0.75f, 0.8f,  0.9f,  1.0f,  0.0f,   0.0f,  0.0f,  0.0f,  0.0f,  0.0f};

constexpr uint32_t kKindTrackFlags = kTrackLoop | kTrackPingPong;
constexpr uint32_t kKindModeBits = kKeyLinear | kKeyHold | kKeyTcb;

// The track emptied and given room for n keys (at least one).
bool ResetTrack(KeyTrack* track, int n) {
  // Must come before the reserve: it zeroes count, flags and kind, so the callers can OR flags
  // into a clean track and ReserveKeys has no old keys to carry over.
  FreeRecord20(track);
  return ReserveKeys(track, n < 1 ? 1 : n);
}

// Keys from parallel arrays; frame(i), value(i) and kinds give the rest.
template <class FrameOf, class ValueOf>
int BuildFromArrays(KeyTrack* track, int32_t count, const uint8_t* kinds, const uint16_t* params, int rotation,
                    FrameOf frame_of, ValueOf value_of) {
  if (!ResetTrack(track, count)) return 0;
  if (count < 1 || kinds == nullptr) return 1;
  track->flags |= kinds[0] & kKindTrackFlags;
  track->kind = rotation != 0 ? 7 : 0;
  // Only the first parameter word is read, and its values go to all keys of the track. Without
  // params the index is 0, which the table maps to 0.
  const uint32_t p = params != nullptr ? params[0] : 0;
  KeyData data;
  InitKeyData(&data);
  data.tcb[0] = kKeyParams[p & 31];
  data.tcb[1] = data.tcb[2] = kKeyParams[(p >> 5) & 31];
  for (int32_t i = 0; i < count; ++i) {
    data.value = value_of(i);
    data.mode = kinds[i] & kKindModeBits;
    // The track can end with fewer than count keys, because a second key on the same frame
    // overwrites the first.
    if (!SetTrackKey(track, frame_of(i), &data)) {
      // Keys stored so far are dropped too, so a caller sees a whole track or an empty one.
      FreeRecord20(track);
      return 0;
    }
  }
  return 1;
}

}  // namespace

float KeyParamValue(uint32_t index) { return kKeyParams[index & 31]; }

bool InsertStoredKeys(KeyTrack* track, const uint8_t* keys, int32_t count) {
  if (count <= 0) return true;
  const int64_t have = track->keys != nullptr && track->count > 0 ? track->count : 0;
  // The sum is 64-bit so that a huge stored count cannot wrap before it is compared. ReserveKeys
  // keeps the keys already in the track.
  if (have + count + 1 > INT32_MAX / 2 || !ReserveKeys(track, static_cast<int>(have + count + 1))) return false;
  // Sign extension makes a kind of 0x80 set flag bits 7 to 31 (0xFFFFFF80). Reading keys[20]
  // relies on the count test above.
  track->flags |= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(keys[20])));
  KeyData data;
  InitKeyData(&data);
  for (int32_t i = 0; i < count; ++i, keys += kKan4KeyBytes) {
    data.value = LoadVec4(keys + 4);
    data.mode = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(keys[20])));
    // Unlike the array and block builders, a failure here leaves the old keys and those inserted
    // so far in the track.
    if (!SetTrackKey(track, static_cast<int32_t>(LoadLe32(keys)), &data)) return false;
  }
  return true;
}

int BuildKeyTrack32(KeyTrack* track, const KeyArrays32* arrays, int rotation) {
  const float(*values)[4] = arrays->values;
  return BuildFromArrays(
      track, arrays->count, arrays->kinds, arrays->params, rotation,
      [&](int32_t i) { return static_cast<int32_t>(arrays->frames[i]); },
      [&](int32_t i) { return Vec4{values[i][0], values[i][1], values[i][2], values[i][3]}; });
}

int BuildKeyTrack16(KeyTrack* track, const CKeyAnime2s* arrays, int rotation) {
  const uint32_t(*values)[4] = arrays->values;
  return BuildFromArrays(
      track, arrays->count, arrays->kinds, arrays->params, rotation, [&](int32_t i) { return int32_t{arrays->frames[i]}; },
      [&](int32_t i) {
        Vec4 v;
        // The words hold float bit patterns, so the bits are copied; a conversion would turn the
        // integer value into a float.
        std::memcpy(&v, values[i], sizeof(float) * 4);
        return v;
      });
}

void InitKeyArrays16(CKeyAnime2s* arrays) { *arrays = CKeyAnime2s{}; }

void AdoptStoredArrays32(uint8_t* bytes, int32_t count, KeyArrays32* arrays) {
  const auto n = static_cast<size_t>(count);
  NativeWords32(bytes, n * 5);  // frames, then four value words per key
  *arrays = {};
  arrays->frames = reinterpret_cast<uint32_t*>(bytes);
  arrays->values = reinterpret_cast<float(*)[4]>(bytes + 4 * n);
  arrays->kinds = bytes + 20 * n;
  // capacity also stays 0, which keeps FreeKeyArrays32 from freeing bytes that belong to the
  // caller.
  arrays->params = nullptr;
  arrays->count = count;
}

void AdoptStoredArrays16(uint8_t* bytes, int32_t count, CKeyAnime2s* arrays) {
  const auto n = static_cast<size_t>(count);
  NativeWords32(bytes, n * 4);
  NativeWords16(bytes + 16 * n, n * 2);  // frames, then params
  // Leaves ownsBlock at 0, so ClearKeyArrays16 does not free the borrowed bytes although capacity
  // is set below.
  InitKeyArrays16(arrays);
  arrays->values = reinterpret_cast<uint32_t(*)[4]>(bytes);
  arrays->frames = reinterpret_cast<int16_t*>(bytes + 16 * n);
  arrays->params = reinterpret_cast<uint16_t*>(bytes + 18 * n);
  arrays->kinds = bytes + 20 * n;
  arrays->capacity = static_cast<int16_t>(count);
  arrays->count = static_cast<int16_t>(count);
}

BlockCheck CheckTrackBlock(const uint8_t* block, uint32_t bytes) {
  // Eight bytes cover the magic and the version word, so a foreign or newer block can be told
  // apart (kRefused) before the full header is demanded.
  if (block == nullptr || bytes < 8) return BlockCheck::kDamaged;
  if (std::memcmp(block, "KA3_", 4) != 0 || (LoadLe32(block + 4) >> 16) != 1) return BlockCheck::kRefused;
  if (bytes < kTrackBlockHeaderBytes) return BlockCheck::kDamaged;
  const auto count = static_cast<int32_t>(LoadLe32(block + 12));
  // The product is taken in 64 bits so a large count cannot wrap and pass. Two keys need 64 + 2 *
  // 72 = 208 bytes; bytes after the last key are accepted.
  if (count < 0 || kTrackBlockHeaderBytes + uint64_t{kTrackBlockKeyBytes} * static_cast<uint32_t>(count) > bytes)
    return BlockCheck::kDamaged;
  return BlockCheck::kOk;
}

int ReadTrackBlock(KeyTrack* track, const uint8_t* block, uint32_t bytes) {
  FreeRecord20(track);
  if (CheckTrackBlock(block, bytes) != BlockCheck::kOk) return 0;
  const auto count = static_cast<int32_t>(LoadLe32(block + 12));
  if (!ReserveKeys(track, count < 1 ? 1 : count)) return 0;
  track->flags |= LoadLe32(block + 16);
  track->kind = static_cast<int32_t>(LoadLe32(block + 20));
  const uint8_t* key = block + kTrackBlockHeaderBytes;
  // Needs no InitKeyData, since the loop sets the value, tangents, tcb and mode anew for each key.
  KeyData data;
  for (int32_t i = 0; i < count; ++i, key += kTrackBlockKeyBytes) {
    data.value = LoadVec4(key);
    data.inTangent = LoadVec4(key + 16);
    data.outTangent = LoadVec4(key + 32);
    data.tcb[0] = LoadF32(key + 48);
    data.tcb[1] = LoadF32(key + 52);
    data.tcb[2] = LoadF32(key + 56);
    data.mode = LoadLe32(key + 68);
    if (!SetTrackKey(track, static_cast<int32_t>(LoadLe32(key + 64)), &data)) {
      FreeRecord20(track);
      return 0;
    }
  }
  return 1;
}

int CopyKeyTrack(KeyTrack* dst, const KeyTrack* src) {
  const int32_t count = src->keys != nullptr && src->count > 0 ? src->count : 0;
  // dst and src must be different tracks: this frees the keys of dst before those of src are read.
  if (!ResetTrack(dst, count)) return 0;
  if (count < 1) return 1;
  dst->flags |= src->flags;
  dst->kind = src->kind;
  // The keys are already sorted by frame in src, so they go over in one block without SetTrackKey;
  // ResetTrack has made room for count of them.
  std::memcpy(static_cast<void*>(dst->keys), src->keys, static_cast<size_t>(count) * sizeof(Key));
  dst->count = count;
  return 1;
}
