/*
 * Builds motion controllers as raw byte blocks and checks how clips are queued in them and how a
 * time turns into a frame. WriteMotionController makes the block from a spec, a node points at it
 * from plug-in slot 6 or 7, PlayModelMotion or QueueMotionClip fills its queue with clip indices,
 * and MapMotionTime or GetModelClipAtTime reads that queue against a base frame. The last tests
 * leave controllers behind: they cover hit masks set over a node tree and the search for the
 * nearest time on a translation path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <functional>
#include <memory>
#include <vector>

#include "core/sys/byte_order.h"
#include "model/bone_setup.h"
#include "model/key_storage.h"
#include "model/motion_clip.h"
#include "tests/model/model_fixture.h"
#include "tests/model/track_builder.h"
#include "tests/support/model_writer.h"

namespace {

using MotionClipTest = ModelTest;

// A node whose controller blocks are the test's heap copies, so that a read
// past a block is seen; the node lets go of them before release.
class ControllerNode {
public:
  // The node gets a bare pointer into block_, so this object has to outlive each use of the node's
  // controller.
  ControllerNode(ModelNode* node, std::vector<uint8_t> block, int slot = 6) : node_(node), block_(std::move(block)) {
    node_->m_plugtag[slot] = kMotionControllerTag;
    node_->m_plugdata[slot] = block_.data();
  }
  // Clears both slots, not just the one it filled. Two of these on one node must go out of scope
  // together, as the first to go takes the other's block off the node too.
  ~ControllerNode() {
    for (int slot : {6, 7}) {
      node_->m_plugtag[slot] = 0;
      node_->m_plugdata[slot] = nullptr;
    }
  }
  uint8_t* Block() { return block_.data(); }
  int32_t QueueLength() const { return static_cast<int32_t>(LoadLe32(&block_[kControllerQueueLengthAt])); }
  int32_t Queued(int i) const { return static_cast<int32_t>(LoadLe32(&block_[kControllerQueueAt + 4 * i])); }
  int32_t Base() const { return static_cast<int32_t>(LoadLe32(&block_[kControllerBaseFrameAt])); }

private:
  ModelNode* node_;
  std::vector<uint8_t> block_;
};

// open 0..30 plays once; open_keep 30..40 loops (or holds).
MotionControllerSpec Door(uint32_t keepFlags = 0) {
  // Clip indices follow this list, not the order of playing: close is 0, open is 1, open_keep is
  // 2. The expected queues in the tests rest on that.
  MotionControllerSpec spec;
  spec.clips = {{"close", 40, 50, 0}, {"open", 0, 30, 0}, {"open_keep", 30, 40, keepFlags}};
  return spec;
}

struct Mapped {
  float frame;
  int queueIndex, clip;
};
Mapped Map(const uint8_t* controller, float t, bool holdFirst = false) {
  // -7 is neither an index nor the -1 used for no clip, so an output that MapMotionTime leaves
  // alone can be told from one it wrote.
  Mapped m{0, -7, -7};
  m.frame = MapMotionTime(controller, t, &m.queueIndex, &m.clip, holdFirst);
  return m;
}

}  // namespace

TEST_F(MotionClipTest, OpenThenOpenKeepPlaysOnceThenLoopsOrHolds) {
  // The base is 100 and open lasts 30 frames, so the second queue entry takes over at exactly 130.
  // At 147.25 it has run 17.25 frames; a loop of 10 leaves 7.25, hence frame 37.25. With flag 0x2
  // the clip stops at 39, one before its end frame. At 97 the frame would be -3 and is clamped to
  // 0.
  struct Case {
    uint32_t keepFlags;
    float t;
    Mapped expected;
  };
  // Played at time 100: "open" now, "open_keep" queued after it.
  const Case cases[] = {
      {0, 100.0f, {0, 0, 1}},    {0, 110.5f, {10.5f, 0, 1}}, {0, 129.0f, {29, 0, 1}},   {0, 130.0f, {30, 1, 2}},
      {0, 135.0f, {35, 1, 2}},   {0, 140.0f, {30, 1, 2}},    {0, 147.25f, {37.25f, 1, 2}}, {0, 1e6f, {30, 1, 2}},
      {0x2, 135.0f, {35, 1, 2}}, {0x2, 140.0f, {39, 1, 2}},  {0x2, 5000.5f, {39, 1, 2}},  {0, 97.0f, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    ModelNode* node = NewModel("door");
    ControllerNode controller(node, WriteMotionController(Door(c.keepFlags)));
    EXPECT_EQ(PlayModelMotion(node, "open", 100, 0), 0);
    PlayModelMotion(node, "open_keep", 100, 1);
    ASSERT_EQ(controller.QueueLength(), 2);
    EXPECT_EQ(controller.Base(), 100);
    const Mapped m = Map(controller.Block(), c.t);
    EXPECT_FLOAT_EQ(m.frame, c.expected.frame) << "flags " << c.keepFlags << " t " << c.t;
    EXPECT_EQ(m.queueIndex, c.expected.queueIndex) << c.t;
    EXPECT_EQ(m.clip, c.expected.clip) << c.t;
  }
}

// The clip a node shows at a time: slot 6's controller, else slot 7's, with
// its place in the queue; -1 and no name where neither plays one.
TEST_F(MotionClipTest, TheClipShownAtATime) {
  const struct {
    const char* what;
    int slot;
    bool played;
    float t;
    int queueIndex;
    const char* name;
  } cases[] = {
      {"the first clip", 6, true, 110.0f, 0, "open"},
      {"the queued clip after it", 6, true, 135.0f, 1, "open_keep"},
      {"the controller of slot 7", 7, true, 129.0f, 0, "open"},
      {"nothing queued", 6, false, 110.0f, -1, nullptr},
      {"no controller", -1, false, 110.0f, -1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelNode* node = NewModel("door");
    std::unique_ptr<ControllerNode> controller;
    if (c.slot >= 0) controller = std::make_unique<ControllerNode>(node, WriteMotionController(Door()), c.slot);
    if (c.played) {
      PlayModelMotion(node, "open", 100, 0);
      PlayModelMotion(node, "open_keep", 100, 1);
    }
    // Preset to a real string, so that the null expected where no clip plays must have been
    // written by the call.
    const char* name = "unset";
    EXPECT_EQ(GetModelClipAtTime(node, c.t, &name), c.queueIndex);
    if (c.name == nullptr)
      EXPECT_EQ(name, nullptr);
    else
      EXPECT_STREQ(name, c.name);
  }
}

TEST_F(MotionClipTest, QueueShapesAndTimeMapping) {
  struct Case {
    const char* what;
    MotionControllerSpec spec;
    float t;
    bool holdFirst;
    float frame;
  };
  MotionControllerSpec zero;
  zero.clips = {{"still", 5, 5, 0}};
  zero.queue = {0, 0};
  MotionControllerSpec empty;
  empty.clips = {{"a", 5, 10, 0}};
  // With flags 0 the frame is just the time less the base: 15.5 - 10 = 5.5, while 4 - 10 is
  // negative and becomes 0.
  MotionControllerSpec unmapped = empty;
  unmapped.flags = 0;
  unmapped.baseFrame = 10;
  MotionControllerSpec back;
  // Flag 0x1 counts down from the end frame: 20 - 3 = 17. The first pass starts at 20 but the next
  // one at 19, so time 12.5 is 2.5 into the second pass and gives 16.5. Adding 0x2 stops the clip
  // at its start frame, 10.
  back.clips = {{"down", 10, 20, 0x1}};
  back.queue = {0};
  MotionControllerSpec back_hold = back;
  back_hold.clips[0].flags = 0x3;
  MotionControllerSpec loop;
  // At 125 the clip has run 25 frames, two passes of 10 and 5 more, which gives 15; with holdFirst
  // the finished queue shows frame 10 instead. Before the base the negative offset is still added,
  // 10 - 3 = 7, and a sum below 0, as in early, becomes 0.
  loop.clips = {{"swing", 10, 20, 0}};
  loop.queue = {0};
  loop.baseFrame = 100;
  MotionControllerSpec early = loop;
  early.clips[0].start = 0;
  const Case cases[] = {
      {"a queue of length 0 shows frame 0", zero, 3.0f, false, 0.0f},
      {"an empty queue shows frame 0", empty, 3.0f, false, 0.0f},
      {"without mapping the time is shifted", unmapped, 15.5f, false, 5.5f},
      {"without mapping, before the base", unmapped, 4.0f, false, 0.0f},
      {"backwards from the end", back, 0.0f, false, 20.0f},
      {"backwards within", back, 3.0f, false, 17.0f},
      {"backwards down to start + 1", back, 9.5f, false, 10.5f},
      {"backwards looping again", back, 10.0f, false, 19.0f},
      {"backwards looping down", back, 12.5f, false, 16.5f},
      {"backwards holding", back_hold, 12.5f, false, 10.0f},
      {"looping", loop, 125.0f, false, 15.0f},
      {"hold first once run through", loop, 125.0f, true, 10.0f},
      {"hold first within the queue", loop, 104.0f, true, 14.0f},
      {"before the base frame", loop, 97.0f, false, 7.0f},
      {"before the base, clamped at 0", early, 97.0f, false, 0.0f},
      {"not a number", loop, NAN, false, 0.0f},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> block = WriteMotionController(c.spec);
    EXPECT_FLOAT_EQ(MapMotionTime(block.data(), c.t, nullptr, nullptr, c.holdFirst), c.frame) << c.what;
  }
}

TEST_F(MotionClipTest, QueueMotionClipPositionsAndRefusals) {
  MotionControllerSpec spec = Door();
  spec.queue = {1, 2};
  spec.baseFrame = 7;
  std::vector<uint8_t> block = WriteMotionController(spec);
  uint8_t* c = block.data();
  // Reads the block by fixed offsets: the queue length at 12, entries of four bytes from 16, and
  // further down the base frame at 524. A full queue of 127 entries ends at 16 + 4 * 127 = 524, so
  // one more entry would overwrite the base frame.
  auto queued = [&] {
    std::vector<int32_t> q;
    for (int32_t i = 0; i < static_cast<int32_t>(LoadLe32(c + 12)); ++i) q.push_back(static_cast<int32_t>(LoadLe32(c + 16 + 4 * i)));
    return q;
  };
  EXPECT_EQ(QueueMotionClip(c, -1, "close", 50), 1);
  EXPECT_EQ(queued(), (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(LoadLe32(c + 524), 7u) << "only position 0 sets the base";
  EXPECT_EQ(QueueMotionClip(c, 1, "close", 50), 1);
  EXPECT_EQ(queued(), (std::vector<int32_t>{1, 0, 2, 0}));
  EXPECT_EQ(QueueMotionClip(c, 0, "open_keep", 60), 1);
  EXPECT_EQ(queued(), (std::vector<int32_t>{2, 1, 0, 2, 0}));
  EXPECT_EQ(LoadLe32(c + 524), 60u);
  EXPECT_EQ(QueueMotionClip(c, 5, "open", 0), 1) << "at the length: appended";

  const std::vector<int32_t> before = queued();
  EXPECT_EQ(QueueMotionClip(c, 7, "open", 0), 0) << "beyond the length";
  EXPECT_EQ(QueueMotionClip(c, -2, "open", 0), 0) << "no such position";
  // The unknown names are tried at position 0 with frame 99, where a call that wrote before
  // finding the clip would change the base.
  EXPECT_EQ(QueueMotionClip(c, 0, "Open", 99), 0) << "names are byte-exact";
  EXPECT_EQ(QueueMotionClip(c, 0, "open_", 99), 0);
  EXPECT_EQ(QueueMotionClip(c, 0, "", 99), 0);
  EXPECT_EQ(queued(), before);
  EXPECT_EQ(LoadLe32(c + 524), 60u);

  // Ends by refusal alone: 6 entries are queued so far, and 121 more calls succeed.
  while (QueueMotionClip(c, -1, "open", 0) == 1) {
  }
  EXPECT_EQ(LoadLe32(c + 12), 127u) << "a full queue refuses";
  EXPECT_EQ(QueueMotionClip(c, 0, "open", 0), 0);
  EXPECT_EQ(ClearMotionQueue(c), 1);
  EXPECT_EQ(LoadLe32(c + 12), 0u);
}

// Position 0 empties the queue whether or not the name is found, but the base is written only with
// a clip. An unknown name thus stops what was playing and leaves base 3 in place; at position 1 it
// changes nothing. The controllers of both slots get the same call.
TEST_F(MotionClipTest, PlayModelMotionClearsAtZeroEvenForAnUnknownName) {
  ModelNode* node = NewModel("door");
  MotionControllerSpec spec = Door();
  spec.queue = {1};
  spec.baseFrame = 3;
  ControllerNode first(node, WriteMotionController(spec), 6);
  ControllerNode second(node, WriteMotionController(spec), 7);
  PlayModelMotion(node, "missing", 40, 1);
  EXPECT_EQ(first.QueueLength(), 1);
  PlayModelMotion(node, "missing", 40, 0);
  EXPECT_EQ(first.QueueLength(), 0) << "the clear of position 0 still happens";
  EXPECT_EQ(second.QueueLength(), 0);
  EXPECT_EQ(first.Base(), 3);
  PlayModelMotion(node, "close", 40, 0);
  EXPECT_EQ(second.Queued(0), 0);
  EXPECT_EQ(second.Base(), 40);

  ModelNode* plain = NewModel("plain");  // no controller: nothing happens
  EXPECT_EQ(PlayModelMotion(plain, "open", 0, 0), 0);
}

TEST_F(MotionClipTest, ADamagedControllerCountsAsAbsent) {
  struct Case {
    const char* what;
    MotionControllerSpec spec;
    size_t bytes;  // the block as allocated
  };
  const auto with = [](auto change) {
    MotionControllerSpec s = Door();
    s.queue = {1, 2};
    change(s);
    return s;
  };
  // A whole block has 3348 bytes, so 3347 is short by one. Clip 3 is the first index past the
  // three clips of Door, and queue length 128 is one more than the 127 accepted at the end of the
  // test.
  const Case cases[] = {
      {"short block", with([](MotionControllerSpec& s) { s.sizeWord = 3347; }), 3347},
      {"tiny block", with([](MotionControllerSpec& s) { s.sizeWord = 8; }), 8},
      {"queue length -1", with([](MotionControllerSpec& s) { s.queueLength = -1; }), 3348},
      {"queue length 128", with([](MotionControllerSpec& s) { s.queueLength = 128; }), 3348},
      {"clip count 65", with([](MotionControllerSpec& s) { s.clipCount = 65; }), 3348},
      {"clip count -1", with([](MotionControllerSpec& s) { s.clipCount = -1; }), 3348},
      {"queued clip past the clips", with([](MotionControllerSpec& s) { s.queue = {1, 3}; }), 3348},
      {"queued clip below 0", with([](MotionControllerSpec& s) { s.queue = {-1}; }), 3348},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = WriteMotionController(c.spec);
    // For the short blocks the memory ends where the size word says, so a check that read later
    // fields first would run past the vector.
    bytes.resize(c.bytes);
    bytes.shrink_to_fit();
    const std::vector<uint8_t> before = bytes;
    ModelNode* node = NewModel("door");
    ControllerNode controller(node, bytes);
    EXPECT_FALSE(IsMotionController(controller.Block())) << c.what;
    EXPECT_EQ(QueueMotionClip(controller.Block(), -1, "open", 5), 0) << c.what;
    EXPECT_EQ(ClearMotionQueue(controller.Block()), 0) << c.what;
    PlayModelMotion(node, "open", 5, 0);
    const Mapped m = Map(controller.Block(), 12.5f);
    EXPECT_EQ(m.frame, 12.5f) << c.what << ": the time goes through";
    EXPECT_EQ(m.queueIndex, -7) << c.what;
    EXPECT_EQ(std::memcmp(controller.Block(), before.data(), c.bytes), 0) << c.what << ": nothing written";
  }
  EXPECT_TRUE(IsMotionController(WriteMotionController(with([](MotionControllerSpec& s) { s.queueLength = 127; }))
                                     .data()))
      << "127 queued entries are whole";
}

TEST_F(MotionClipTest, HitMasksGoToCollisionNodesOfTheKinds) {
  ModelNode* root = NewModel("root");
  ModelNode* sphere = Add(root, "sphere");
  ModelNode* box = Add(sphere, "box");
  ModelNode* mesh = Add(root, "mesh");
  sphere->m_attr = 0x400;
  box->m_attr = 0x200;
  mesh->m_attr = 0x4;  // shares the kind bit but is no collision node
  struct Case {
    uint32_t kinds;
    uint8_t sphere, box, mesh;
  };
  const Case cases[] = {{0, 0xFF, 0xFF, 0xFF}, {0x400, 7, 0xFF, 0xFF}, {0x600, 7, 7, 0xFF}, {0x4, 0xFF, 0xFF, 0xFF}};
  for (const Case& c : cases) {
    SetModelAttrFlags(root, 0);
    // 0xFF marks a mask as untouched; without the reset, a 7 left by an earlier case would pass
    // for a result of this one.
    for (ModelNode* n : {sphere, box, mesh}) n->m_atkmask = n->m_defmask = 0xFF;
    EXPECT_EQ(SetModelAtkMask(root, 7, c.kinds), 0);
    EXPECT_EQ(SetModelDefMask(root, 7, c.kinds), 0);
    EXPECT_EQ(sphere->m_atkmask, c.sphere) << c.kinds;
    EXPECT_EQ(box->m_atkmask, c.box) << c.kinds;
    EXPECT_EQ(mesh->m_atkmask, c.mesh) << c.kinds;
    EXPECT_EQ(box->m_defmask, c.box) << c.kinds;
  }
}

TEST_F(MotionClipTest, NearestPathTime) {
  ModelNode* node = NewModel("rail");
  CreateNodeAnim(node);
  NodeAnim* anim = node->m_anim;
  // The path is an L: frames 0 to 10 run along x and 10 to 30 up y. For (12, 5) the nearest point
  // is (10, 5), half of the second leg, so the time is 10 + 0.5 * 20 = 20. Points off either end
  // take the frame of the end key.
  FillTrack(&anim->translation, {{0, V(0, 0, 0)}, {10, V(10, 0, 0)}, {30, V(10, 10, 0)}});
  FillTrack(&anim->scale, {{0, V(1, 1, 1)}, {30, V(4, 4, 4)}});
  struct Case {
    Vec4 point;
    float time;
  };
  const Case cases[] = {
      {V(5, -3, 0), 5.0f},      // on the first segment
      {V(12, 5, 0), 20.0f},     // halfway up the second
      {V(10, 40, 0), 30.0f},    // beyond the last key: its frame
      {V(-5, 0, 0), 0.0f},      // before the first
      {V(10, 0, 0), 10.0f},     // at the corner
  };
  for (const Case& c : cases) {
    Vec4 position, scale;
    EXPECT_FLOAT_EQ(GetNearestPathTime(node, &c.point, &position, nullptr, &scale), c.time) << c.point.x << "," << c.point.y;
    Vec4 expected;
    // The position has to be the track's own value at the returned time, to the bit, and not a
    // separately computed nearest point.
    EvalKeyTrack(&anim->translation, c.time, &expected, false, false);
    EXPECT_EQ(position.x, expected.x);
    EXPECT_EQ(position.y, expected.y);
    EXPECT_FLOAT_EQ(scale.x, 1.0f + 3.0f * c.time / 30.0f);
  }

  // A path of one key, and no path: the local matrix.
  FreeRecord20(&anim->translation);
  FillTrack(&anim->translation, {{6, V(1, 2, 3)}});
  const Vec4 far = V(100, 100, 100);
  EXPECT_EQ(GetNearestPathTime(node, &far, nullptr, nullptr, nullptr), 6.0f);
  FreeRecord20(&anim->translation);
  // With no translation keys the pose is taken from m_local and the time is 0. The scaled quarter
  // turn checks that the two are split: the rotation comes out with unit length and the scale as
  // 2.
  MatRotationZ(node->m_local, 1.5707964f);
  node->m_local.ScaleRows3(2, 2, 2);
  node->m_local.SetTranslation(V(4, 5, 6));
  Vec4 position, rotation, scale;
  EXPECT_EQ(GetNearestPathTime(node, &far, &position, &rotation, nullptr), 0.0f);
  EXPECT_EQ(position.y, 5.0f);
  EXPECT_NEAR(rotation.z * rotation.z + rotation.w * rotation.w, 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(rotation.z), 0.70710678f, 1e-5f);
  EXPECT_EQ(GetNearestPathTime(node, &far, nullptr, nullptr, &scale), 0.0f);
  EXPECT_FLOAT_EQ(scale.x, 2.0f);
  EXPECT_EQ(scale.w, 1.0f);
  scale.w = 9.0f;
  EXPECT_EQ(GetNearestPathTime(node, &far, &position, &rotation, &scale), 0.0f);
  EXPECT_FLOAT_EQ(scale.y, 2.0f);
  EXPECT_EQ(position.z, 6.0f);
  EXPECT_NEAR(std::fabs(rotation.z), 0.70710678f, 1e-5f);
}

// The kept search answers as the plain walk does, to the bit, while the
// point wanders about a long winding path: equal segments that tie, a key
// off the finite range, points far away, and keys that change.
TEST_F(MotionClipTest, NearestPathSearchAnswersAsThePlainWalk) {
  ModelNode* node = NewModel("rail");
  CreateNodeAnim(node);
  KeyTrack* path = &node->m_anim->translation;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const auto fill = [&](int count, const std::function<Vec4(int)>& at) {
    FreeRecord20(path);
    for (int k = 0; k < count; ++k) {
      KeyData data;
      InitKeyData(&data);
      data.value = at(k);
      ASSERT_TRUE(SetTrackKey(path, 3 * k, &data));
    }
  };
  // One search object serves all the paths below although fill replaces the keys under it, so what
  // it keeps from an earlier path must not show in later answers.
  NearestPathSearch search;
  int checked = 0;
  // p is a copy that drifts step by step, which is the movement a kept search has to follow. Bytes
  // are compared because == would take 0 and -0 as equal and reject matching NaN results.
  const auto walk = [&](Vec4 p, float stride, int steps) {
    for (int i = 0; i < steps; ++i, ++checked) {
      p = p.Add(V(u(rng) * stride, u(rng) * stride, u(rng) * stride * 0.2f));
      const float plain = GetNearestPathTime(node, &p, nullptr, nullptr, nullptr);
      const float kept = search.Time(node, &p);
      ASSERT_EQ(std::memcmp(&plain, &kept, sizeof plain), 0) << checked << ": " << plain << " " << kept;
    }
  };
  fill(600, [&](int k) { return V(0.5f * k + 3.0f * std::sin(0.1f * k), 20.0f * std::sin(0.05f * k), u(rng)); });
  walk(V(0, 0, 0), 6.0f, 1500);
  walk(V(1e8f, -1e8f, 0), 1e6f, 20);
  // Back and forth over one line: most segments tie.
  fill(300, [](int k) { return V(k % 2 == 0 ? 0.0f : 50.0f, 0, 0); });
  walk(V(25, 3, 0), 4.0f, 300);
  // A key at infinity and one not a number.
  fill(200, [](int k) { return V(static_cast<float>(k), k == 90 ? INFINITY : 0.0f, k == 150 ? NAN : 0.0f); });
  // Starts at key 100, between the infinite key 90 and the NaN key 150, so segments without a
  // usable distance lie on both sides.
  walk(V(100, 1, 0), 3.0f, 300);
}
