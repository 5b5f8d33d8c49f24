// Named motion clips, hit masks and path time.
//
// A MotionController is a plug-in block (tag 323123, slots 6 and 7 of a
// node) copied unchanged from the model file, so its layout is a file
// format: the functions below read and write its fields in place. Its
// first word is its size in bytes, which the model reader allocates
// exactly. A block shorter than the layout, or whose queue length, clip
// count or queued clip indices do not hold, counts as no controller.
#pragma once

#include <cstdint>
#include <vector>

#include "core/math/vector.h"

struct ModelNode;

constexpr uint32_t kMotionControllerTag = 323123;
constexpr uint32_t kMotionControllerBytes = 3348;
constexpr int kMotionQueueEntries = 127;
constexpr int kMotionClips = 64;
constexpr int kMotionClipNameBytes = 32;

// Controller flags.
enum : uint8_t {
  kControllerMapsTime = 0x1,  // the clip queue maps the time
  kControllerDrivesChildren = 0x2,
};

// Clip flags.
enum : uint32_t {
  kClipBackwards = 0x1,
  kClipHoldLast = 0x2,  // the last clip of the queue holds instead of looping
};

// True when the block holds a whole, consistent controller.
bool IsMotionController(const uint8_t* block);
// The controller's flags; 0 for no controller.
uint8_t MotionControllerFlags(const uint8_t* block);

// The clip index at the queue position; -1 outside the queue or for no
// controller.
int QueuedClipAt(const uint8_t* controller, int position);
// The node's k-th motion controller (0 or 1), null where it has none.
const uint8_t* NodeMotionController(const ModelNode* node, int k);
// The clip index queued last; -1 for an empty queue or no controller.
int LastQueuedClip(const uint8_t* controller);
// Queues the first clip named `name` (byte-exact) at `position`: -1
// appends, 0 to the queue length inserts there; position 0 also sets the
// base frame. 0, with nothing changed, for an unknown name, a full queue, a
// position outside -1 and 0..length, or no controller; else 1.
int QueueMotionClip(uint8_t* controller, int position, const char* name, int baseFrame);
// Empties the queue: 1; 0 for no controller.
int ClearMotionQueue(uint8_t* controller);
// The frame to show at node time t. queueIndex and clip, when given,
// receive the queue entry and clip used when the queue maps the time; they
// are left alone otherwise. No controller leaves t as it is.
float MapMotionTime(const uint8_t* controller, float t, int* queueIndex, int* clip, bool holdFirst);
// The 32-byte name field of a clip (not always terminated), or null for no
// controller or a clip outside its clips.
const char* MotionClipName(const uint8_t* controller, int clip);
// For each controller of the node: position 0 clears the queue first; then
// the clip is queued at position with the base frame. Returns 0.
int PlayModelMotion(ModelNode* node, const char* name, int baseFrame, int position);

// The mask to every collision node of the subtree whose attributes share a
// bit with kinds. Return 0.
int SetModelAtkMask(ModelNode* node, int mask, uint32_t kinds);
int SetModelDefMask(ModelNode* node, int mask, uint32_t kinds);

// The time of the node's translation path nearest to the point, and the
// node's translation, rotation and scale then (each when asked for).
float GetNearestPathTime(ModelNode* node, const Vec4* point, Vec4* position, Vec4* rotation, Vec4* scale);

// GetNearestPathTime without outputs, for a caller that asks about one long
// path every tick: the path's segments are kept in runs with a box around
// each, and only runs whose box can hold a segment as near as the best one
// so far are measured, starting from the segment found last. The answer is
// GetNearestPathTime's to the bit. The runs are made again when the node's
// translation keys change (their block or their count).
class NearestPathSearch {
public:
  float Time(ModelNode* node, const Vec4* point);

private:
  struct Run {
    Vec4 low, high;
    bool finite;  // a run with a key off the finite range is always measured
  };
  const void* keys_ = nullptr;
  int32_t count_ = 0;
  int32_t last_ = -1;
  std::vector<Run> runs_;
};
