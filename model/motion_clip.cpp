/*
 * Edits and evaluates motion controller blocks, the raw bytes in a node's plug-in slots 6 and 7
 * that hold a table of named clips and a queue of clip numbers. IsMotionController guards every
 * public function that takes a block, and the raw accessors depend on that check. PlayModelMotion
 * fills the queue by clip name, and the model update later has MapMotionTime turn its running time
 * into a frame of the queued clip. A separate part finds the time at which a node's translation
 * path comes nearest to a point, either by a plain walk or through NearestPathSearch, which keeps
 * bounding boxes between calls.
 */
#include "model/motion_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/math/matrix.h"
#include "core/sys/byte_order.h"
#include "model/key_track.h"
#include "model/model_node.h"
#include "model/node_anim.h"

namespace {

// Field offsets of the controller block.
constexpr uint32_t kFlagsAt = 8;
constexpr uint32_t kQueueLengthAt = 12;
// Four-byte entries run from here up to the base frame, which leaves room for (524 - 16) / 4 = 127
// of them.
constexpr uint32_t kQueueAt = 16;
constexpr uint32_t kBaseFrameAt = 524;
constexpr uint32_t kClipCountAt = 528;
constexpr uint32_t kClipNameAt = 532;
// Starts, ends and flags are parallel arrays indexed by clip number; the 256 bytes from one to the
// next hold 64 clips.
constexpr uint32_t kClipStartAt = 2580;
constexpr uint32_t kClipEndAt = 2836;
constexpr uint32_t kClipFlagsAt = 3092;
constexpr int kControllerSlots[] = {6, 7};

int32_t ReadInt(const uint8_t* block, uint32_t at) { return static_cast<int32_t>(LoadLe32(block + at)); }
void WriteInt(uint8_t* block, uint32_t at, int32_t v) { StoreLe32(block + at, static_cast<uint32_t>(v)); }

// The accessors from here on check nothing. Positions and clip numbers must already be in range,
// which IsMotionController establishes for whatever is in the queue.
int32_t QueueLength(const uint8_t* c) { return ReadInt(c, kQueueLengthAt); }
int32_t QueueEntry(const uint8_t* c, int i) { return ReadInt(c, kQueueAt + 4 * static_cast<uint32_t>(i)); }
int32_t ClipCount(const uint8_t* c) { return ReadInt(c, kClipCountAt); }
int32_t ClipStart(const uint8_t* c, int clip) { return ReadInt(c, kClipStartAt + 4 * static_cast<uint32_t>(clip)); }
int32_t ClipEnd(const uint8_t* c, int clip) { return ReadInt(c, kClipEndAt + 4 * static_cast<uint32_t>(clip)); }
uint32_t ClipFlags(const uint8_t* c, int clip) { return LoadLe32(c + kClipFlagsAt + 4 * static_cast<uint32_t>(clip)); }
// Lengths come from files: taken in 64 bits, they cannot overflow.
int64_t ClipLength(const uint8_t* c, int clip) { return int64_t{ClipEnd(c, clip)} - ClipStart(c, clip); }

// The larger of v and 0; a time that is not a number becomes 0.
float AtLeastZero(double v) { return v > 0.0 ? static_cast<float>(v) : 0.0f; }

// Exact match with regard to case; of clips with equal names the first wins. Returns -1 when there
// is none.
int FindClip(const uint8_t* c, const char* name) {
  const size_t length = std::strlen(name);
  for (int clip = 0; clip < ClipCount(c); ++clip) {
    const char* stored = reinterpret_cast<const char*>(c + kClipNameAt + kMotionClipNameBytes * static_cast<uint32_t>(clip));
    // A stored name may fill its whole field without a terminator, so its length is bounded by the
    // field size before the bytes are compared.
    if (strnlen(stored, kMotionClipNameBytes) == length && std::memcmp(stored, name, length) == 0) return clip;
  }
  return -1;
}

// Calls f on every controller block of the node, slot 6 first.
template <class F>
void ForEachController(ModelNode* node, F&& f) {
  for (int slot : kControllerSlots)
    if (node->m_plugtag[slot] == kMotionControllerTag && IsMotionController(node->m_plugdata[slot]))
      f(node->m_plugdata[slot]);
}

template <class F>
void WalkTree(ModelNode* node, F&& f) {
  // Null entries in a child list end here, so the loop below need not test them.
  if (node == nullptr) return;
  f(node);
  for (int i = 0; node->m_child != nullptr && i < node->m_numchild; ++i) WalkTree(node->m_child[i], f);
}

// A node is written only when it carries at least one of the kinds and the collision volume
// attribute as well. Nodes that fail the test are still walked through to their children. Only the
// low 8 bits of mask are kept, so 0x1FF stores 0xFF.
int SetMask(ModelNode* node, int mask, uint32_t kinds, uint8_t ModelNode::*field) {
  WalkTree(node, [&](ModelNode* n) {
    if ((n->m_attr & kinds) != 0 && (n->m_attr & kAttrCollisionVolume) != 0) n->*field = static_cast<uint8_t>(mask);
  });
  return 0;
}

}  // namespace

bool IsMotionController(const uint8_t* block) {
  // The first word is the block's size in bytes, and it has to pass before any later field may be
  // read.
  if (block == nullptr || LoadLe32(block) < kMotionControllerBytes) return false;
  const int32_t queue = QueueLength(block);
  const int32_t clips = ClipCount(block);
  if (queue < 0 || queue > kMotionQueueEntries || clips < 0 || clips > kMotionClips) return false;
  // Every queued number must name an existing clip, because MapMotionTime uses entries as array
  // indices without testing them again. Clip lengths are not checked here and can be zero or
  // negative.
  for (int i = 0; i < queue; ++i) {
    const int32_t clip = QueueEntry(block, i);
    if (clip < 0 || clip >= clips) return false;
  }
  return true;
}

uint8_t MotionControllerFlags(const uint8_t* block) { return IsMotionController(block) ? block[kFlagsAt] : 0; }

int QueuedClipAt(const uint8_t* controller, int position) {
  if (!IsMotionController(controller) || position < 0 || position >= QueueLength(controller)) return -1;
  return QueueEntry(controller, position);
}

// k counts controllers, not slots: 0 is slot 6 and 1 is slot 7. The result points into the node's
// own block.
const uint8_t* NodeMotionController(const ModelNode* node, int k) {
  if (node == nullptr || k < 0 || k >= static_cast<int>(std::size(kControllerSlots))) return nullptr;
  const int slot = kControllerSlots[k];
  const uint8_t* block = node->m_plugdata[slot];
  return node->m_plugtag[slot] == kMotionControllerTag && IsMotionController(block) ? block : nullptr;
}

int LastQueuedClip(const uint8_t* controller) {
  if (!IsMotionController(controller)) return -1;
  const int32_t length = QueueLength(controller);
  return length > 0 ? QueueEntry(controller, length - 1) : -1;
}

// Inserts the clip before the given position; -1 or the current length appends. With clips 3 and 5
// queued, inserting 7 at position 1 gives 3, 7, 5. Returns 0 with the block unchanged when the
// name is unknown, the queue is full or the position is out of range.
int QueueMotionClip(uint8_t* controller, int position, const char* name, int baseFrame) {
  if (!IsMotionController(controller) || name == nullptr) return 0;
  const int clip = FindClip(controller, name);
  if (clip < 0) return 0;
  const int32_t length = QueueLength(controller);
  if (length >= kMotionQueueEntries || position < -1 || position > length) return 0;
  // Only an insertion at the front restarts the clock. Appending with -1 leaves the base frame
  // alone, even on an empty queue.
  if (position == 0) WriteInt(controller, kBaseFrameAt, baseFrame);
  const int at = position == -1 ? length : position;
  uint8_t* entry = controller + kQueueAt + 4 * static_cast<uint32_t>(at);
  // The ranges overlap, hence memmove. The length test above guarantees room for the one extra
  // entry, and an append moves 0 bytes.
  std::memmove(entry + 4, entry, 4 * static_cast<size_t>(length - at));
  WriteInt(controller, kQueueAt + 4 * static_cast<uint32_t>(at), clip);
  WriteInt(controller, kQueueLengthAt, length + 1);
  return 1;
}

int ClearMotionQueue(uint8_t* controller) {
  if (!IsMotionController(controller)) return 0;
  // Only the length is reset; the old entries and the base frame stay in the block.
  WriteInt(controller, kQueueLengthAt, 0);
  return 1;
}

// queueIndex and clip are written only when a queued clip supplies the time, so callers that read
// them must set them beforehand. A block that fails the check passes t through unchanged.
float MapMotionTime(const uint8_t* controller, float t, int* queueIndex, int* clip, bool holdFirst) {
  if (!IsMotionController(controller)) return t;
  const double r = static_cast<double>(t) - ReadInt(controller, kBaseFrameAt);
  // Without this flag the queue plays no part, and the result is just the time since the base
  // frame.
  if ((controller[kFlagsAt] & kControllerMapsTime) == 0) return AtLeastZero(r);

  const int length = QueueLength(controller);
  int64_t acc = 0;
  for (int i = 0; i < length; ++i) {
    const int c = QueueEntry(controller, i);
    const int64_t clip_length = ClipLength(controller, c);
    // acc is the total length of the clips already passed. With clips 10 to 20 and 40 to 45
    // queued, r = 12 passes the first (acc = 10) and gives 40 + 2 = 42. The strict comparison
    // hands r = 10 to the second clip.
    if (static_cast<double>(acc + clip_length) > r) {
      if (queueIndex != nullptr) *queueIndex = i;
      if (clip != nullptr) *clip = c;
      const double start = ClipStart(controller, c);
      // A backwards clip counts down from its end: for 10 to 20, r = 2 gives 10 + (10 - 2) = 18.
      if ((ClipFlags(controller, c) & kClipBackwards) != 0)
        return AtLeastZero(start + (static_cast<double>(acc + clip_length) - r));
      return AtLeastZero(start + (r - static_cast<double>(acc)));
    }
    acc += clip_length;
  }

  // Past the end of the queue: the last clip holds or loops.
  if (length == 0) return 0.0f;
  const int c = QueueEntry(controller, length - 1);
  const int64_t clip_length = ClipLength(controller, c);
  // Also keeps a zero divisor out of the fmod below.
  if (clip_length <= 0) return 0.0f;
  if (queueIndex != nullptr) *queueIndex = length - 1;
  if (clip != nullptr) *clip = c;
  const double start = ClipStart(controller, c);
  const uint32_t flags = ClipFlags(controller, c);
  // Whole frames are wrapped apart from the fraction. For a lone clip 10 to 20 at r = 23.5, acc is
  // 10, q is 13 mod 10 = 3, and the forward result is 3 + 0.5 + 10 = 13.5.
  const double n = std::trunc(r);
  const double q = std::fmod(n - static_cast<double>(acc), static_cast<double>(clip_length));
  const double fraction = r - n;
  const double l = static_cast<double>(clip_length);
  if ((flags & kClipBackwards) == 0) {
    // The end frame is exclusive, so a held clip 10 to 20 rests on 19.
    if ((flags & kClipHoldLast) != 0) return AtLeastZero(start + (l - 1.0));
    const float frame = AtLeastZero(q + fraction + start);
    // With holdFirst a looping forward clip stands at its start frame once the queue has run out.
    return holdFirst && start < frame ? static_cast<float>(start) : frame;
  }
  if ((flags & kClipHoldLast) != 0) return AtLeastZero(start);
  // The same clip looping backwards at r = 23.5 gives (10 - 3) - 0.5 - 1 + 10 = 15.5.
  return AtLeastZero((l - q) - fraction - 1.0 + start);
}

int PlayModelMotion(ModelNode* node, const char* name, int baseFrame, int position) {
  if (node == nullptr) return 0;
  ForEachController(node, [&](uint8_t* controller) {
    // The queue is emptied before the name is looked up, so position 0 replaces what was playing,
    // and a controller that lacks the clip is left with an empty queue.
    if (position == 0) ClearMotionQueue(controller);
    QueueMotionClip(controller, position, name, baseFrame);
  });
  return 0;
}

int SetModelAtkMask(ModelNode* node, int mask, uint32_t kinds) { return SetMask(node, mask, kinds, &ModelNode::m_atkmask); }
int SetModelDefMask(ModelNode* node, int mask, uint32_t kinds) { return SetMask(node, mask, kinds, &ModelNode::m_defmask); }

namespace {

// The distance a nearest segment must beat at first: a path all further
// away than this answers its first segment.
constexpr float kNoSegment = 9999999.0f;

// The first segment (keys i and i + 1) of least squared distance from the
// point; 0 when none is nearer than kNoSegment.
int NearestSegment(const Key* keys, int count, const Vec4& point) {
  // Compared with squared distances, so the limit is about 3162 units.
  float best = kNoSegment;
  int found = -1;
  for (int i = 0; i + 1 < count; ++i) {
    const float d = DistSqPointSegment3(point, keys[i].value, keys[i + 1].value);
    // Strictly less, so the first of several equally near segments is kept.
    if (d < best) {
      best = d;
      found = i;
    }
  }
  return found > 0 ? found : 0;
}

// The time on segment i nearest to the point: its start or end frame, or
// between them by the point's projection.
float SegmentTime(const Key* keys, int i, const Vec4& point) {
  const Vec4& a = keys[i].value;
  const Vec4 d = keys[i + 1].value.Sub(a);
  const Vec4 p = point.Sub(a);
  const float len = d.Length3();
  float time = static_cast<float>(keys[i].frame);
  // A segment this short keeps its start frame, which also avoids dividing by a length near zero.
  if (len > 0.001f) {
    // Dividing both vectors by the length makes s the fraction of the way along the segment:
    // between frames 10 and 30, s = 0.25 gives frame 15.
    const float s = Vec3Dot(p.Div(len), d.Div(len));
    if (s > 0.0f && s < 1.0f)
      time = static_cast<float>(keys[i].frame + (static_cast<double>(keys[i + 1].frame) - keys[i].frame) * s);
    else if (s >= 1.0f)
      time = static_cast<float>(keys[i + 1].frame);
  }
  return time;
}

// Segments per run of the search's boxes.
constexpr int kRunSegments = 16;

}  // namespace

// Each output may be null. The node must not be null, and point is read only when the path has at
// least two keys. A node without a path answers time 0 and the parts of its stored local matrix.
float GetNearestPathTime(ModelNode* node, const Vec4* point, Vec4* position, Vec4* rotation, Vec4* scale) {
  const NodeAnim* anim = node->m_anim;
  const KeyTrack* path = anim != nullptr ? &anim->translation : nullptr;
  if (path == nullptr || path->count <= 0 || path->keys == nullptr) {
    const Mat44& local = node->m_local;
    if (position != nullptr && rotation != nullptr && scale != nullptr) {
      Quat q;
      MatDecompose(local, *scale, q, *position);
      *rotation = {q.x, q.y, q.z, q.w};
      return 0.0f;
    }
    if (position != nullptr) local.CopyTranslation(*position);
    if (rotation != nullptr) {
      Mat44 unit;
      MatOrthonormalize(unit, local);
      Quat q;
      QuatFromMat(q, unit, -1);
      *rotation = {q.x, q.y, q.z, q.w};
    }
    if (scale != nullptr) {
      Mat44 rows;
      MatScaleOnly(rows, local);
      *scale = {rows.m[0], rows.m[5], rows.m[10], 1.0f};
    }
    return 0.0f;
  }

  const float time = path->count >= 2 ? SegmentTime(path->keys, NearestSegment(path->keys, path->count, *point), *point)
                                      : static_cast<float>(path->keys[0].frame);
  // All three outputs are read from their tracks at the time found; the projected point itself is
  // not returned.
  if (position != nullptr) EvalKeyTrack(path, time, position, false, false);
  if (rotation != nullptr) EvalKeyTrack(&anim->rotation, time, rotation, false, false);
  if (scale != nullptr) EvalKeyTrack(&anim->scale, time, scale, false, false);
  return time;
}

float NearestPathSearch::Time(ModelNode* node, const Vec4* point) {
  const NodeAnim* anim = node->m_anim;
  const KeyTrack* path = anim != nullptr ? &anim->translation : nullptr;
  if (path == nullptr || path->count < 2 || path->keys == nullptr)
    return GetNearestPathTime(node, point, nullptr, nullptr, nullptr);
  const Key* keys = path->keys;
  const int count = path->count;
  // The boxes are rebuilt only when the key pointer or the count differs, so keys must not be
  // altered in place between calls on the same search.
  if (keys != keys_ || count != count_) {
    keys_ = keys;
    count_ = count;
    last_ = -1;
    runs_.clear();
    // Neighbouring runs share a key, so no segment falls between them: 40 keys give runs over keys
    // 0 to 16, 16 to 32 and 32 to 39.
    for (int first = 0; first + 1 < count; first += kRunSegments) {
      const int end = std::min(first + kRunSegments, count - 1);  // the run's last key
      Run run{keys[first].value, keys[first].value, true};
      for (int k = first; k <= end; ++k) {
        const Vec4& v = keys[k].value;
        // A box cannot bound coordinates that are not finite; such a run is marked here and is
        // measured in full every time.
        run.finite = run.finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
        run.low = Vec4::Vec4XYZ(std::min(run.low.x, v.x), std::min(run.low.y, v.y), std::min(run.low.z, v.z));
        run.high = Vec4::Vec4XYZ(std::max(run.high.x, v.x), std::max(run.high.y, v.y), std::max(run.high.z, v.z));
      }
      runs_.push_back(run);
    }
  }

  // The least distance wins, and of equal ones the first segment, as in the
  // plain walk; the segment found last starts the search off near.
  float best = kNoSegment;
  int found = -1;
  const auto measure = [&](int i) {
    const float d = DistSqPointSegment3(*point, keys[i].value, keys[i + 1].value);
    // The segment found last is measured out of order, so a tie must go to the lower index
    // explicitly to match NearestSegment.
    if (d < best || (d == best && i < found)) {
      best = d;
      found = i;
    }
  };
  if (last_ >= 0 && last_ + 1 < count) measure(last_);
  const Vec4& p = *point;
  const float scale = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), 1.0f});
  for (size_t r = 0; r < runs_.size(); ++r) {
    const Run& run = runs_[r];
    if (run.finite && found >= 0) {
      // The box is no further than any segment in it; a margin far above
      // the rounding of both measures keeps every run that might tie.
      const float dx = std::max({run.low.x - p.x, p.x - run.high.x, 0.0f});
      // The gap is 0 inside the box's span; for a box from 2 to 5 and a point at 9, max(-7, 4, 0)
      // gives 4.
      const float dy = std::max({run.low.y - p.y, p.y - run.high.y, 0.0f});
      const float dz = std::max({run.low.z - p.z, p.z - run.high.z, 0.0f});
      // Rounding error grows with the size of the coordinates, and so does the margin: values near
      // 1000 give 0.1.
      const float margin = 1e-4f * std::max({scale, std::fabs(run.low.x), std::fabs(run.low.y), std::fabs(run.low.z),
                                            std::fabs(run.high.x), std::fabs(run.high.y), std::fabs(run.high.z)});
      // best is a squared distance, so its root is taken before the margin, a plain length, is
      // added.
      const float reach = std::sqrt(best) + margin;
      if (dx * dx + dy * dy + dz * dz > reach * reach) continue;
    }
    const int first = static_cast<int>(r) * kRunSegments;
    const int end = std::min(first + kRunSegments, count - 1);
    for (int i = first; i < end; ++i) measure(i);
  }
  last_ = found;
  return SegmentTime(keys, found > 0 ? found : 0, *point);
}

// The pointer leads into the block and is good only as long as the block is. The name may lack a
// terminator when it fills its field, so reads must stop at kMotionClipNameBytes.
const char* MotionClipName(const uint8_t* controller, int clip) {
  if (!IsMotionController(controller) || clip < 0 || clip >= ClipCount(controller)) return nullptr;
  return reinterpret_cast<const char*>(controller + kClipNameAt + kMotionClipNameBytes * static_cast<uint32_t>(clip));
}
