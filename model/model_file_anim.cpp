// Key-animation, baked-matrix and bone chunks of the model file.
#include <cstring>
#include <initializer_list>

#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "model/bone.h"
#include "model/key_file.h"
#include "model/key_storage.h"
#include "model/model_file.h"
#include "model/model_file_reader.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/node_anim.h"
#include "model/node_kinds.h"
#include "model/shared_tables.h"
#include "model/stored_values.h"

namespace {

// Fills a node's key animation, baked matrices and bone set from their chunks. Animations and
// baked matrices are first looked up by m_motfile and m_name: a hit takes the table's data with
// one more reference and skips the chunk. A miss yields a free index, which is registered once the
// data is complete or given back when the read fails. ReadKeyTracks decodes the KAN layouts for
// ReadKeyAnimationChunk, and ReadKeyAnimation then decides whether the node keeps the result. Bone
// sets use no such table: ReadBones fills the set the node has, or gives it a new one.
constexpr int kTracks = 5;
constexpr uint32_t kBoneRecordBytes = 64;
constexpr int kFileSkeletonNames = 68;

// This order is the file's order of tracks, so counts and option positions below rely on it. t
// must be 0 to 4; it is not checked here.
KeyTrack* Track(NodeAnim* anim, int t) {
  KeyTrack* tracks[kTracks] = {&anim->translation, &anim->rotation, &anim->scale, &anim->colourMul, &anim->colourAdd};
  return tracks[t];
}

void SetOptions(NodeAnim* anim, const uint8_t options[5]) {
  anim->colourMulOn = options[0];
  anim->colourMulInherit = options[1];
  anim->colourAddOn = options[2];
  anim->colourAddInherit = options[3];
  anim->plainRotation = options[4];
}

// A stored name of 40 bytes into a bone-set name slot.
void TakeBoneName(char* slot, const uint8_t* stored) {
  // The last byte is overwritten, so a name that fills all 40 bytes loses its final character but
  // stays terminated.
  std::memcpy(slot, stored, kBoneNameBytes);
  slot[kBoneNameBytes - 1] = '\0';
}

}  // namespace

// On kShared the node holds a reference to an animation that other nodes may use too; on kRead it
// holds one built here and now registered. If the skip after a hit fails, the reference stays on
// the node.
KeyAnimRead ReadKeyAnimationChunk(ChunkReader& in, uint32_t tag, ModelNode* node, bool dropSingleColourKeys) {
  // A second animation chunk of a node replaces the first.
  DropNodeAnim(node);
  int free_index = -1;
  const int hit = FindSharedAnim(node->m_motfile, node->m_name, &free_index, 0);
  if (hit >= 0) {
    node->m_anim = SharedAnimAt(hit)->anim;
    AddRefSharedAnim(node->m_anim);
    return in.SkipChunk() ? KeyAnimRead::kShared : KeyAnimRead::kFailed;
  }
  CreateNodeAnim(node);
  if (node->m_anim == nullptr || !ReadKeyTracks(in, tag, node->m_anim, dropSingleColourKeys)) {
    // The half-filled tracks go first, then the claimed index, so that no entry stays reserved for
    // an animation that never came.
    DropNodeAnim(node);
    ForgetSharedAnimClaim(free_index);
    return KeyAnimRead::kFailed;
  }
  // Registration waits until all tracks are in, so a lookup cannot hit a half-read animation
  // through this entry.
  node->m_anim->sharedIndex = free_index;
  RegisterSharedAnim(free_index, node->m_motfile, node->m_name, node->m_anim);
  return KeyAnimRead::kRead;
}

// Only key counts are compared: counts of 1, 1, 0, 0, 0 are still, while two equal keys in one
// track are not.
bool KeyTracksAreStill(const NodeAnim* anim) {
  for (const KeyTrack* track : {&anim->translation, &anim->rotation, &anim->scale, &anim->colourMul, &anim->colourAdd})
    if (track->count > 1) return false;
  return true;
}

bool It3Reader::ReadKeyAnimation(uint32_t tag) {
  ModelNode* node = current_;
  const KeyAnimRead read = ReadKeyAnimationChunk(*this, tag, node, false);
  if (read == KeyAnimRead::kFailed) return false;
  // A shared animation is kept as found; the test below looks only at one this call has just read.
  if (read == KeyAnimRead::kShared) return true;
  // An animation that never changes the node is not kept, but a camera's is.
  const NodeAnim* anim = node->m_anim;
  if (IsCameraNode(node) == 0 && anim->colourMulOn == 0 && anim->colourAddOn == 0 && KeyTracksAreStill(anim))
    DropNodeAnim(node);
  return true;
}

// KAN4 stores each track's count, keys and options in turn. The other tags put five counts and
// five option words first, then the data of each track with keys. On false the animation may be
// partly filled, and the caller has to drop it.
bool ReadKeyTracks(ChunkReader& in, uint32_t tag, NodeAnim* anim, bool dropSingleColourKeys) {
  uint8_t options[5] = {};
  if (tag == ChunkTag("KAN4")) {
    // Tracks 0 to 2, two options, track 3, two options, track 4, one option.
    const int options_after[kTracks] = {0, 0, 2, 2, 1};
    int next_option = 0;
    for (int t = 0; t < kTracks; ++t) {
      uint32_t keys = 0;
      if (!in.U32(&keys)) return false;
      // The product is taken in 64 bits so that a huge count cannot wrap, and is held against the
      // bytes left before memory is taken for it.
      const uint64_t bytes = uint64_t{keys} * kKan4KeyBytes;
      if (bytes > in.Left()) return false;
      TempBlock stored;
      if (bytes > 0 && (stored.Take(bytes, "loadtmp") == nullptr || !in.Bytes(stored.Get(), bytes))) return false;
      // The key's bytes have already been read, so leaving it out does not disturb the position of
      // the options that follow.
      const bool drop = dropSingleColourKeys && t >= 3 && keys == 1;
      if (!drop && !InsertStoredKeys(Track(anim, t), stored.Get(), static_cast<int32_t>(keys))) return false;
      for (int k = 0; k < options_after[t]; ++k) {
        uint32_t word = 0;
        if (!in.U32(&word)) return false;
        // Only the low byte of the word is kept: 1 stays 1, but 256 becomes 0.
        options[next_option++] = static_cast<uint8_t>(word);
      }
    }
    SetOptions(anim, options);
    return true;
  }

  int32_t counts[kTracks];
  for (int32_t& k : counts)
    if (!in.I32(&k)) return false;
  for (uint8_t& o : options) {
    uint32_t word = 0;
    if (!in.U32(&word)) return false;
    o = static_cast<uint8_t>(word);
  }
  SetOptions(anim, options);
  for (int t = 0; t < kTracks; ++t) {
    const int32_t keys = counts[t];
    // A count of zero or less means the file holds nothing for this track, not even a KAN7 length
    // word.
    if (keys <= 0) continue;
    KeyTrack* track = Track(anim, t);
    const int rotation = t == 1 ? 1 : 0;
    TempBlock stored;
    if (tag == ChunkTag("KAN7")) {
      uint32_t length = 0;
      // The length is the unpacked size, which may exceed the bytes left in the file, so it is not
      // compared with Left().
      if (!in.U32(&length) || (length > 0 && stored.Take(length, "loadtmp") == nullptr) ||
          !in.Packed(stored.Get(), length))
        return false;
      // A block of another version leaves its track empty; one whose keys
      // leave the block is damage.
      const BlockCheck check = CheckTrackBlock(stored.Get(), length);
      if (check == BlockCheck::kDamaged) return false;
      if (check == BlockCheck::kRefused) {
        // The whole block has been unpacked by now, so the next track can be read from the right
        // place.
        FreeRecord20(track);
        continue;
      }
      if (ReadTrackBlock(track, stored.Get(), length) == 0) return false;
      continue;
    }
    // KAN6 frames are 16-bit, and so is the count of its staging arrays.
    if (tag == ChunkTag("KAN6") && keys > INT16_MAX) return false;
    const uint64_t bytes = uint64_t{static_cast<uint32_t>(keys)} * kKeyArrayEntryBytes;
    if (bytes > in.Left() || stored.Take(bytes, "loadtmp") == nullptr || !in.Bytes(stored.Get(), bytes)) return false;
    int built = 0;
    if (tag == ChunkTag("KAN5")) {
      KeyArrays32 arrays;
      // The stored block is declared outside this branch and so outlives the arrays set up on it
      // until the track is built.
      AdoptStoredArrays32(stored.Get(), keys, &arrays);
      built = BuildKeyTrack32(track, &arrays, rotation);
    } else {
      CKeyAnime2s arrays;
      AdoptStoredArrays16(stored.Get(), keys, &arrays);
      built = BuildKeyTrack16(track, &arrays, rotation);
    }
    if (built == 0) return false;
  }
  return true;
}

bool ReadBakedMatrixChunk(ChunkReader& in, uint32_t tag, ModelNode* node) {
  // A second chunk replaces the first.
  if (node->m_motion != nullptr) ReleaseBakedMotion(node);
  // From here a miss must end in RegisterSharedNodeData or in fail.
  int free_index = -1;
  const int hit = FindSharedNodeData(node->m_motfile, node->m_name, &free_index, 0);
  if (hit >= 0) {
    const SharedNodeDataEntry* entry = SharedNodeDataAt(hit);
    node->m_motion = entry->motion;
    node->m_animat = entry->animat;
    node->m_numanimat = entry->frameCount;
    AddRefSharedNodeData(node->m_motion);
    return in.SkipChunk();
  }
  // The motion word needs no freeing here, because its allocation is the last step that can fail.
  const auto fail = [&] {
    MemFree(node->m_animat);
    node->m_animat = nullptr;
    node->m_numanimat = 0;
    ForgetSharedNodeDataClaim(free_index);
    return false;
  };
  uint32_t frames = 0;
  // The frame count ends up in the 16-bit m_numanimat.
  if (!in.U32(&frames) || frames > INT16_MAX) return fail();
  const uint64_t bytes = uint64_t{frames} * sizeof(Mat44);
  const bool packed = tag == ChunkTag("MAN2");
  if (!packed && bytes > in.Left()) return fail();
  if (frames > 0) {
    node->m_animat = static_cast<Mat44*>(MemAlloc(static_cast<uint32_t>(bytes), "tmp[i]->m_animat"));
    if (node->m_animat == nullptr) return fail();
  }
  // With 0 frames nothing is allocated and 0 bytes are asked for; the empty result is still
  // registered.
  if (packed ? !in.Packed(node->m_animat, bytes) : !in.Bytes(node->m_animat, bytes)) return fail();
  NativeWords32(node->m_animat, bytes / 4);
  node->m_numanimat = static_cast<int16_t>(frames);
  // This word holds the index of the table entry and is handed on to each node that shares the
  // matrices.
  node->m_motion = static_cast<int32_t*>(MemAlloc(4, "motion"));
  if (node->m_motion == nullptr) return fail();
  *node->m_motion = free_index;
  RegisterSharedNodeData(free_index, node->m_motfile, node->m_name, node->m_motion, node->m_animat,
                         node->m_numanimat);
  return true;
}

// BONE holds plain records; the other forms hold packed ones, and BON3 also states a capacity
// ahead of the owner name. A set already on the node is refilled at its existing capacity.
bool It3Reader::ReadBones(uint32_t tag) {
  ModelNode* node = current_;
  uint32_t file_capacity = 0;
  uint8_t owner[64] = {};
  uint32_t bones = 0;
  const bool third = tag == ChunkTag("BON3");
  if (third) {
    if (!U32(&file_capacity) || file_capacity > INT16_MAX || !Bytes(owner, 64)) return false;
  } else if (!Bytes(owner, 64)) {
    return false;
  }
  if (!U32(&bones)) return false;

  BoneSet* set = AsBoneSet(node->m_bone);
  if (node->m_bone == nullptr) {
    set = static_cast<BoneSet*>(MemAlloc(sizeof(BoneSet), "bone"));
    if (set == nullptr) return false;
    InitBoneSet(set);
    // The set is attached before BoneCreate, so a failure below leaves it reachable from the node.
    node->m_bone = set;
    BoneCreate(set, third ? static_cast<int>(file_capacity) : 64);
    if (set->palette == nullptr) return false;
  }
  if (set == nullptr || set->palette == nullptr) return false;
  // Names go into capacity + 4 entries; a set claiming more bones is damage.
  const int entries = set->capacity + kBoneExtraEntries;
  // With a capacity of 64 there are 68 entries: 68 bones pass and 69 are refused.
  if (bones > static_cast<uint32_t>(entries) || bones > INT16_MAX) return false;
  TakeBoneName(set->ownerName, owner);

  if (tag == ChunkTag("BONE")) {
    if (uint64_t{bones} * kBoneRecordBytes > Left()) return false;
    for (uint32_t i = 0; i < bones; ++i) {
      uint8_t record[kBoneRecordBytes];
      if (!Bytes(record, kBoneRecordBytes)) return false;
      TakeBoneName(set->boneName[i], record);
    }
    constexpr uint32_t kSkeletonRecordBytes = 192;
    for (int i = 0; i < kFileSkeletonNames; ++i) {
      uint8_t record[kSkeletonRecordBytes];
      // All 68 records are read even if the set has fewer entries, so that the position ends up
      // behind them.
      if (!Bytes(record, kSkeletonRecordBytes)) return false;
      if (i < entries) TakeBoneName(set->skelName[i], record);
    }
    set->boneCount = static_cast<int16_t>(bones);
    return true;
  }

  // Packed records unpack into the model scratch block (or a block of their
  // own when they do not fit there).
  const uint64_t skeleton_records = third ? uint64_t{file_capacity} + kBoneExtraEntries : kFileSkeletonNames;
  // Both blocks unpack into the same memory, so it is sized for the larger: 10 bones and 68
  // skeleton records need 68 * 64 = 4352 bytes.
  const uint64_t largest = (bones > skeleton_records ? bones : skeleton_records) * kBoneRecordBytes;
  TempBlock own;
  uint8_t* scratch = bone_scratch_;
  if (scratch == nullptr || largest > bone_scratch_bytes_) scratch = own.Take(largest, "tmpbuf");
  if (scratch == nullptr) return false;

  if (!Packed(scratch, uint64_t{bones} * kBoneRecordBytes)) return false;
  // The names must be copied out now, because the next unpack overwrites the scratch memory.
  for (uint32_t i = 0; i < bones; ++i) TakeBoneName(set->boneName[i], scratch + i * kBoneRecordBytes);
  if (!Packed(scratch, skeleton_records * kBoneRecordBytes)) return false;
  // The third form names as many skeleton nodes as it has bones.
  const uint64_t names = third ? bones : kFileSkeletonNames;
  // The three limits are the names wanted, the entries of the set and the records unpacked; a
  // reused set may be smaller than the file's capacity.
  for (uint64_t i = 0; i < names && i < static_cast<uint64_t>(entries) && i < skeleton_records; ++i)
    TakeBoneName(set->skelName[i], scratch + i * kBoneRecordBytes);
  // The packed blocks at the end are passed over unread: one in BON3, two in the other packed
  // forms.
  if (!SkipPacked() || (!third && !SkipPacked())) return false;
  set->boneCount = static_cast<int16_t>(bones);
  return true;
}
