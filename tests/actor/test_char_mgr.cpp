/*
 * Checks a character's life cycle and small accessors: the state left by construction, Init and
 * Reset, what goes back to the heap, how two animation layers give one answer, and how the action
 * script and the nested lock behave. The tests build CCharMgr or CPlayer objects on the stack,
 * write their fields directly, call a method and read the fields back. Models come from the game
 * heap through NewModel because a character releases the one it owns. Heap and touch region checks
 * depend on order: the free count or the region is set up before the character exists and compared
 * after the release.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/memory/mem_alloc.h"
#include "input/touch_region.h"
#include "core/table/number.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "tests/actor/actor_fixture.h"

namespace {

using CharMgrTest = ActorTest;

// A model root as the binding makes one, owned by the character that gets it.
ModelNode* NewModel() {
  // The block has to come from the game heap, since Reset, Release and the destructor hand the
  // model back there.
  auto* node = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "chrfrm"));
  // Clearing comes before InitModelNode; done afterwards it would wipe out whatever that call had
  // set up.
  std::memset(static_cast<void*>(node), 0, sizeof(ModelNode));
  InitModelNode(node);
  return node;
}

// A layer at rest has -1 in its animation slots and saved state bits and a neutral 1.0 in both
// multipliers. Its spdGain of 99999 is so high that the other layer's cap wins in
// GetLayerSpeedCap, which takes the smaller one. These floats are exactly representable, so == is
// enough.
bool Idle(const AnimLayer& l) {
  return l.requestAnim == -1 && l.lastAnim == -1 && l.curAnim == -1 && l.prevAnim == -1 && l.pendingAnim[0] == -1 &&
         l.pendingAnim[1] == -1 && l.timedAnim == -1 && l.savedStateBits == -1 && l.rSpd == 1.0f &&
         l.spdMul == 1.0f && l.spdGain == 99999.0f && l.actFlags == 0 && l.attackFlag == 0;
}

TEST_F(CharMgrTest, ANewCharacterRestsInItsResetState) {
  CCharMgr c;
  EXPECT_EQ(c.status.hp, 1.0f);
  EXPECT_EQ(c.status.maxHp, 1.0f);
  EXPECT_EQ(c.typeCode, -1);
  EXPECT_EQ(c.motion.charSetIndex, -1);
  EXPECT_EQ(c.motion.objectSetIndex, 0);
  EXPECT_EQ(c.script.scriptId, -1);
  EXPECT_EQ(c.script.entryId, -1);
  EXPECT_EQ(c.motion.model, nullptr);
  EXPECT_EQ(c.motion.lights, nullptr);
  EXPECT_EQ(c.motion.lightCount, 0);
  EXPECT_EQ(c.atariList, nullptr);
  EXPECT_EQ(c.atariCount, 0);
  EXPECT_TRUE(Idle(c.layers[0]));
  EXPECT_TRUE(Idle(c.layers[1]));
  EXPECT_EQ(c.motion.mapCollisionSize, 0.5f);
  EXPECT_EQ(c.motion.shadowSize, 0.65f);
  EXPECT_EQ(c.motion.speedFactor, 1.0f);
  EXPECT_EQ(c.motion.activityLevel, 10.0f);
  EXPECT_EQ(c.motion.modelScaleH, 1.0f);
  EXPECT_EQ(c.motion.pointLightSlot, -1);
  EXPECT_EQ(c.motion.ridingIndex, -1);
  EXPECT_EQ(c.motion.lookAt.x, 99999.0f);
  EXPECT_EQ(c.motion.lookAt.z, 99999.0f);
  const Vec4& p = *c.GetPos();
  EXPECT_TRUE(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f && p.w == 1.0f) << "the identity's translation row";
  EXPECT_EQ(c.motion.drawColour.w, 1.0f);
  EXPECT_EQ(c.motion.tintPulse.current.x, 1.0f);
  // The two pulses rest differently: tint has flag 1 and current 1, colour has 0 and 0. A reset
  // that only zeroed the memory would fail here.
  EXPECT_EQ(c.motion.tintPulse.flag, 1u);
  EXPECT_EQ(c.motion.colourPulse.flag, 0u);
  EXPECT_EQ(c.motion.colourPulse.current.x, 0.0f);
  // -99999 stands for no arrangement; the touch region test below shows that a character with this
  // id leaves regions alone.
  EXPECT_EQ(c.arrangeId, -99999);
  EXPECT_EQ(c.timeScale, 1.0f);
  EXPECT_EQ(c.lockHeld, 0);
  // Nobody owns the lock. SpinUnlock brings the field back to this value when the last level is
  // given up.
  EXPECT_EQ(c.lockOwner, 0xFFFFFFFFu);
  for (const Vec4& corner : c.corners) EXPECT_EQ(corner.x, -100000.0f);
  EXPECT_EQ(c.GetStatus(), &c.status);
}

TEST_F(CharMgrTest, ANewPlayerHasItsMovementAndPartyDefaults) {
  // The generator is seeded twice with the same number. The first run works out the expected
  // angle, the second lets the constructor draw the same value, so this holds only while
  // randomPhase uses the first number the constructor draws.
  crt::srand(3);
  const float phase = RandFloat() * 2.0f * 3.14159265f;
  crt::srand(3);
  CPlayer p;
  EXPECT_EQ(p.motion.turnSpeed, 0.75f);
  EXPECT_EQ(p.motion.currentSpeed, 0.0f);
  EXPECT_EQ(p.motion.acceleration, 0.01f);
  EXPECT_EQ(p.motion.deceleration, 0.01f);
  EXPECT_EQ(p.motion.maxSpeed, 0.05f);
  EXPECT_EQ(p.status.hp, 1.0f) << "over the character's reset state";
  EXPECT_EQ(p.actionState, -1);
  EXPECT_EQ(p.actionPhase, 0);
  EXPECT_TRUE(p.nearSq == 1.0f && p.farSq == 3.0f);
  EXPECT_EQ(p.aiSkillWaitLimit, 100);
  EXPECT_EQ(p.swimDepth, 0.9f);
  EXPECT_EQ(p.aiState, 0);
  EXPECT_EQ(p.aiCounter, 256);
  EXPECT_TRUE(p.slideTilt.w == 1.0f && p.slideTilt.x == 0.0f && p.drawnTilt.w == 1.0f);
  EXPECT_EQ(p.faceTexture, -1);
  EXPECT_EQ(p.attackSpeed, 1.0f);
  EXPECT_EQ(p.attrOverride, 0);
  EXPECT_EQ(p.waterSurface, -100000.0f);
  EXPECT_EQ(p.followTrail.next, nullptr);
  EXPECT_NEAR(p.randomPhase, phase, 1e-5f) << "a random angle of the run's generator";
}

TEST_F(CharMgrTest, InitKeepsTheBindingAndClearsTheRest) {
  CCharMgr parent;
  CCharMgr c;
  ModelNode* model = NewModel();
  // A stack node will do here because the character only points to it: Release gives back the
  // parts array and the model, and trying to free this node would break the test.
  ModelNode layerNode{};
  auto* parts = static_cast<CCharMgr**>(MemAlloc(2 * sizeof(CCharMgr*), "salist"));
  // Empty slots give Release an array to return without any part characters to follow.
  parts[0] = parts[1] = nullptr;
  c.motion.model = model;
  c.motion.boundsSource = model;
  c.motion.layerNode[0] = model;
  c.motion.layerNode[1] = &layerNode;
  c.motion.parts = parts;
  c.motion.partCount = 2;
  c.motion.parent = &parent;
  c.motion.objectSetIndex = 3;
  c.motion.charSetIndex = 2;
  c.status.hp = 40.0f;
  c.typeCode = 0x100012;
  // ...and what goes.
  c.motion.moveVector = Vec4{1.0f, 2.0f, 3.0f, 0.0f};
  c.motion.stateBits = 0x401;
  c.motion.target = &parent;
  c.motion.parentNode = &layerNode;
  c.motion.ailments.timers[3] = 5.0f;
  c.motion.mapCollisionSize = 2.0f;
  c.motion.tintPulse.flag = 0;
  c.xform.headNode = model;
  c.hitCount = 4;
  c.objFlags.objectFlags = 6;
  c.layers[1].curAnim = 7;
  c.layers[0].rSpd = 3.0f;
  c.typeWork[0] = 9;
  c.timeScale = 0.5f;
  c.frameFlag = 1;
  c.SetPos(4.0f, 5.0f, 6.0f);

  // The fields set above hold something other than their reset values, so one that Init forgot to
  // clear shows up below, and so does a kept one that it wiped.
  EXPECT_EQ(c.Init(), 1);
  EXPECT_EQ(c.motion.model, model);
  EXPECT_EQ(c.motion.boundsSource, model);
  EXPECT_EQ(c.motion.layerNode[0], model);
  EXPECT_EQ(c.motion.layerNode[1], &layerNode);
  EXPECT_EQ(c.motion.parts, parts);
  EXPECT_EQ(c.motion.partCount, 2);
  EXPECT_EQ(c.motion.parent, &parent);
  EXPECT_EQ(c.motion.objectSetIndex, 3);
  EXPECT_EQ(c.motion.charSetIndex, 2);
  EXPECT_EQ(c.status.hp, 40.0f) << "the status stays";
  EXPECT_EQ(c.typeCode, 0x100012);

  EXPECT_EQ(c.motion.moveVector.y, 0.0f);
  EXPECT_EQ(c.motion.stateBits, 0u);
  EXPECT_EQ(c.motion.target, nullptr);
  EXPECT_EQ(c.motion.parentNode, nullptr);
  EXPECT_EQ(c.motion.ailments.timers[3], 0.0f);
  EXPECT_EQ(c.motion.mapCollisionSize, 0.5f);
  EXPECT_EQ(c.motion.tintPulse.flag, 1u);
  EXPECT_EQ(c.xform.headNode, nullptr);
  EXPECT_EQ(c.hitCount, 0);
  EXPECT_EQ(c.objFlags.objectFlags, 0u);
  EXPECT_TRUE(Idle(c.layers[0]));
  EXPECT_TRUE(Idle(c.layers[1]));
  EXPECT_EQ(c.typeWork[0], 0);
  EXPECT_EQ(c.timeScale, 1.0f);
  EXPECT_EQ(c.frameFlag, 0);
  EXPECT_EQ(c.GetPos()->x, 0.0f);
  EXPECT_EQ(c.GetPos()->w, 1.0f);
  EXPECT_EQ(c.motion.activityLevel, 10.0f);

  // Release gives the parts array and the model back.
  c.motion.parent = nullptr;
  EXPECT_EQ(c.Release(), 1);
  EXPECT_EQ(c.motion.parts, nullptr);
  EXPECT_EQ(c.motion.partCount, 0);
  EXPECT_EQ(c.motion.model, nullptr);
}

TEST_F(CharMgrTest, ResetReleasesTheModel) {
  // The count is compared for exact equality, both after Reset and after the player is destroyed,
  // so a single block held back fails the test.
  const uint32_t before = GetMemHeap().FreeBytes();
  {
    CCharMgr c;
    c.motion.model = NewModel();
    c.status.hp = 30.0f;
    c.typeCode = 5;
    c.motion.charSetIndex = 1;
    EXPECT_EQ(c.Reset(), 1);
    EXPECT_EQ(c.motion.model, nullptr);
    EXPECT_EQ(GetMemHeap().FreeBytes(), before) << "the model block went back";
    EXPECT_EQ(c.status.hp, 1.0f);
    EXPECT_EQ(c.typeCode, -1);
    EXPECT_EQ(c.motion.charSetIndex, -1);
  }
  // A character destroyed with its model gives it back too, a player's
  // snapshots and follow trail with it.
  {
    CPlayer p;
    p.kind = 1;
    p.motion.model = NewModel();
    // The head of the trail is part of the player itself; only the three nodes hung behind it are
    // heap blocks. Each is linked after the current tail, and the destructor has to walk from the
    // head through next to free them.
    FollowTrail* tail = &p.followTrail;
    for (int i = 0; i < 3; ++i) {
      auto* node = static_cast<FollowTrail*>(MemAlloc(sizeof(FollowTrail), "flist"));
      *node = FollowTrail{{}, 0, tail, nullptr};
      tail->next = node;
      tail = node;
    }
  }
  EXPECT_EQ(GetMemHeap().FreeBytes(), before);
}

// A region goes when the character has an arrangement id and a kind bit other than 0x100. Kind
// 0x104 counts through its 4, while 0x100 alone and 0 leave the region in place. Id 0 is a valid
// arrangement.
TEST_F(CharMgrTest, TheTouchRegionGoesOnlyWithAnArrangementIdAndAnActiveKind) {
  struct Row {
    int32_t arrangeId;
    uint32_t kind;
    bool removed;
  } const rows[] = {
      {7, 1, true}, {7, 0x104, true}, {7, 0, false}, {7, 0x100, false}, {-99999, 1, false}, {0, 4, true},
  };
  for (const Row& row : rows) {
    for (bool byInit : {true, false}) {
      // Id 7 owns region 2007 and id 0 owns 2000. For -99999 the matching region, -97999, is
      // created as well, so the test can see that it is left alone.
      const int32_t region = row.arrangeId + 2000;
      ASSERT_EQ(AddTouchRegion(region), region);
      {
        CCharMgr c;
        c.arrangeId = row.arrangeId;
        c.kind = row.kind;
        if (byInit) c.Init();
        // Leaving the scope destroys the character.
        if (byInit) {
          EXPECT_EQ(FindTouchRegion(region) == nullptr, row.removed) << row.arrangeId << " kind " << row.kind;
          // With the id gone the destructor has nothing to remove, so the check after the scope
          // repeats Init's result. In the other pass Init is not called and that check judges the
          // destructor alone.
          c.arrangeId = -99999;
        }
      }
      EXPECT_EQ(FindTouchRegion(region) == nullptr, row.removed) << row.arrangeId << " kind " << row.kind;
      // Rows that keep their region would otherwise pass it on to the next round, which adds the
      // same number again.
      ClearTouchRegions();
    }
  }
}

TEST_F(CharMgrTest, LayerAccessorsCombineBothLayers) {
  CCharMgr c;
  ModelNode node{};
  c.layers[0].rSpd = 2.0f;
  c.layers[1].rSpd = 3.0f;
  c.motion.speedFactor = 1.5f;
  // 2.0 x 1.5 = 3.0 while layer 1 has no node; with the node its 3.0 joins in and gives 9.0.
  // SetSpeedFactor(0.5) also recomputes the stored scale, 2.0 x 3.0 x 0.5 = 3.0.
  EXPECT_EQ(c.GetSpeedScale(), 3.0f) << "layer 1 is idle without its node";
  c.motion.layerNode[1] = &node;
  EXPECT_EQ(c.GetSpeedScale(), 9.0f);
  c.SetSpeedFactor(0.5f);
  EXPECT_EQ(c.motion.speedFactor, 0.5f);
  EXPECT_EQ(c.motion.speedScale, 3.0f);

  c.layers[0].attackFlag = 2;
  c.layers[1].attackFlag = 5;
  c.layers[0].turnEnabled = -1;
  c.layers[1].turnEnabled = -4;
  c.layers[0].actFlags = 0x801;
  c.layers[1].actFlags = 0x10;
  c.layers[0].actFlags2 = 0x2;
  c.layers[1].actFlags2 = 0x200000;
  c.layers[0].spdMul = 0.25f;
  c.layers[1].spdMul = 0.75f;
  c.layers[0].spdGain = 4.0f;
  c.layers[1].spdGain = 2.0f;
  c.layers[0].moveSpeed = -1.0f;
  c.layers[1].moveSpeed = 0.5f;
  // The inputs tell the ways of combining apart: 2 and 5 give 5, the larger, where an OR would
  // give 7. Flag words are ORed, 0x801 and 0x10 making 0x811, while the speed rate and the speed
  // cap take the smaller value.
  EXPECT_EQ(c.GetActValue(), 5);
  EXPECT_EQ(c.GetLayerValueB(), -1) << "signed";
  EXPECT_EQ(c.GetActFlags(), 0x811u);
  EXPECT_EQ(c.GetActFlags2(), 0x200002u);
  EXPECT_EQ(c.GetLayerSpeedRate(), 0.25f);
  EXPECT_EQ(c.GetLayerSpeedCap(), 2.0f);
  EXPECT_EQ(c.GetMoveSpeedFactor(), 0.5f);

  // State bit 0x800 makes the character busy; 0x400 and 0x2 together do not.
  c.motion.stateBits = 0x800;
  EXPECT_EQ(c.IsBusy(), 1);
  c.motion.stateBits = 0x402;
  EXPECT_EQ(c.IsBusy(), 0);
}

TEST_F(CharMgrTest, VectorAndPositionSettersAndFrameFlags) {
  CCharMgr c;
  const Vec4 v{1.0f, 2.0f, 3.0f, 9.0f};
  c.SetPosV(&v);
  EXPECT_TRUE(c.GetPos()->x == 1.0f && c.GetPos()->z == 3.0f && c.GetPos()->w == 1.0f) << "w stays";
  EXPECT_EQ(c.position.x, 0.0f) << "the placement position is another";
  // The stale 7 shows that these setters also write w. A direction needs w = 0, unlike the
  // position above, whose w stays 1.
  c.motion.moveVector.w = c.motion.pushVector.w = c.motion.extraVelocity.w = 7.0f;
  c.SetMoveVector(1.0f, 2.0f, 3.0f);
  c.SetPushVector(4.0f, 5.0f, 6.0f);
  c.SetExtraVelocity(7.0f, 8.0f, 9.0f);
  EXPECT_TRUE(c.motion.moveVector.x == 1.0f && c.motion.moveVector.w == 0.0f);
  EXPECT_TRUE(c.motion.pushVector.y == 5.0f && c.motion.pushVector.w == 0.0f);
  EXPECT_TRUE(c.motion.extraVelocity.z == 9.0f && c.motion.extraVelocity.w == 0.0f);

  c.frameFlag = c.motion.drawn = c.motion.frameFlag2 = 1;
  c.ClearFrameFlags();
  EXPECT_TRUE(c.frameFlag == 0 && c.motion.drawn == 0 && c.motion.frameFlag2 == 0);

  // A placed object that is no character keeps its own position and only
  // the one frame flag.
  CArrangeBase& base = c;
  EXPECT_EQ(base.GetPos(), &c.motion.position) << "virtual";
  // The qualified call skips virtual dispatch, so the same object gives two different addresses
  // depending on how it is asked.
  EXPECT_EQ(base.CArrangeBase::GetPos(), &c.position);
}

TEST_F(CharMgrTest, NameSettersCutToTheirFieldAndTerminate) {
  const std::string longText(40, 'q');
  // Pointers to members let one loop run the same checks on each setter and its field.
  struct Row {
    void (CArrangeBase::*set)(const char*);
    char (CArrangeBase::*field)[32];
  } const rows[] = {
      {&CArrangeBase::SetTypeName, &CArrangeBase::typeName},
      {&CArrangeBase::SetScriptFunc, &CArrangeBase::scriptFunc},
      {&CArrangeBase::SetTalkEventName, &CArrangeBase::talkLabel},
      {&CArrangeBase::SetEventName, &CArrangeBase::eventLabel},
  };
  for (const Row& row : rows) {
    CCharMgr c;
    // kind and timeScale act as watch values: 40 characters go into a 32 byte field, so 31 are
    // kept, the last byte is the terminator, and anything written further could show up in them.
    c.kind = 0x12345678;
    c.timeScale = 0.25f;
    (c.*row.set)(longText.c_str());
    EXPECT_EQ(std::string(c.*row.field), std::string(31, 'q'));
    EXPECT_EQ(c.kind, 0x12345678u) << "nothing written past the field";
    EXPECT_EQ(c.timeScale, 0.25f);
    (c.*row.set)("map01:Talk");
    EXPECT_STREQ(c.*row.field, "map01:Talk");
    (c.*row.set)(nullptr);
    EXPECT_STREQ(c.*row.field, "");
  }
}

// A character whose action script keeps marking a layer as changed and
// walks it through a list of animations.
class ScriptedChar : public CCharMgr {
public:
  // An empty sequence clears mark 0x800 and so ends the layer after one run. Otherwise the mark
  // stays set, and only the caller's check for a repeated animation can end the loop.
  int RunActionScript(float rate, float, int32_t layer) override {
    rates.push_back(rate);
    runs[layer]++;
    std::vector<int32_t>& seq = sequence[layer];
    if (seq.empty()) {
      layers[layer].actFlags &= ~0x800u;
      return 0;
    }
    // runs was already raised, so run 1 takes entry 0. With {4, 5, 6} run 4 wraps round to 4
    // again.
    layers[layer].curAnim = seq[static_cast<size_t>(runs[layer] - 1) % seq.size()];
    return 0;
  }
  std::vector<int32_t> sequence[2];
  int32_t runs[2] = {0, 0};
  std::vector<float> rates;
};

// A layer stops when the animation of its first run has come back twice. {4, 5, 6} plays 4, 5, 6,
// 4, 5, 6, 4 and ends after 7 runs; {5} ends after 3.
TEST_F(CharMgrTest, RunActionScriptNowStopsOnARepeatedAnimation) {
  struct Row {
    std::vector<int32_t> seq0;
    bool flag1;
    int32_t runs0;
    int32_t runs1;
  } const rows[] = {
      {{5, 6}, false, 5, 0},    // 5, 6, 5 (once back), 6, 5 (twice back): stop
      {{5}, false, 3, 0},       // back at once
      {{-1}, false, 3, 0},      // no animation at all still stops
      {{}, true, 1, 1},         // scripts that clear the mark run once
      {{4, 5, 6}, true, 7, 1},  // layer 1 stops by itself, layer 0 loops on
  };
  for (const Row& row : rows) {
    ScriptedChar c;
    c.timeScale = 0.5f;
    c.sequence[0] = row.seq0;
    c.layers[0].actFlags = 0x800;
    if (row.flag1) c.layers[1].actFlags = 0x800;
    c.RunActionScriptNow();
    EXPECT_EQ(c.runs[0], row.runs0);
    EXPECT_EQ(c.runs[1], row.runs1);
    for (float rate : c.rates) EXPECT_EQ(rate, 0.5f) << "the object's time scale";
  }
  ScriptedChar quiet;
  quiet.RunActionScriptNow();
  EXPECT_EQ(quiet.runs[0] + quiet.runs[1], 0) << "a layer without 0x800 never runs";
}

TEST_F(CharMgrTest, TheSpinLockNestsOnItsThreadAndMakesOthersWait) {
  CCharMgr c;
  c.SpinLock();
  c.SpinLock();
  EXPECT_EQ(c.lockHeld, 2);
  const uint32_t owner = c.lockOwner;
  EXPECT_NE(owner, 0xFFFFFFFFu);
  // A change of animation inside the update takes the lock once more.
  c.ChangeAnimation(3, -1, 1);
  EXPECT_EQ(c.lockHeld, 2);

  std::atomic<bool> taken{false};
  std::atomic<uint32_t> otherOwner{0};
  std::thread other([&] {
    c.SpinLock();
    taken = true;
    // Copied while this thread still holds the lock; after SpinUnlock the field no longer names
    // it.
    otherOwner = c.lockOwner;
    c.SpinUnlock();
  });
  c.SpinUnlock();
  // Gives the other thread time to reach SpinLock and, if one unlock wrongly freed both levels, to
  // get through it.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(taken) << "one level is still held";
  EXPECT_EQ(c.lockOwner, owner);
  c.SpinUnlock();
  other.join();
  EXPECT_TRUE(taken);
  EXPECT_NE(otherOwner.load(), owner);
  EXPECT_EQ(c.lockHeld, 0);
  EXPECT_EQ(c.lockOwner, 0xFFFFFFFFu);
  c.SpinUnlock();
  EXPECT_EQ(c.lockHeld, 0) << "never below 0";
}

}  // namespace
