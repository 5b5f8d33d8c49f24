// Presentation commands: hidden nodes and their entries, node clips given
// back, a monster's shadow, the face texture, inverse kinematics by name,
// and the camera's earthquake.
#include <gtest/gtest.h>

#include <string>

#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "tests/support/action_call.h"
#include "tests/support/action_char.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/model_nodes.h"
#include "tests/support/model_writer.h"
#include "tests/chardef/action_codes.h"

namespace {

// Answers as a monster while staying a plain character, which is enough for commands that ask
// IsMonster().
class Monsterish : public CCharMgr {
public:
  int IsMonster() override { return 1; }
};

// Gives the character a small named model whose nodes the commands look up by name. A command
// changes the node and keeps what it needs for undoing the change in a small array in the
// character, so the tests compare both sides: the node's state and the character's entries.
class PresentCommandTest : public ActionCharTest {
protected:
  void SetUp() override {
    ActionCharTest::SetUp();
    root = NewArenaModel("body", "body");
    Bind(c);
    c.motion.model = root;
  }
  void TearDown() override {
    // The character is a member and is destroyed after TearDown, so it must let go of the model
    // before the model is freed.
    c.motion.model = nullptr;
    // The plugged data lies in a vector local to the test body, already gone by now. The slot is
    // emptied so that releasing the model doesn't meet a dangling pointer.
    for (ModelNode* n : plugged) n->m_plugtag[6] = 0, n->m_plugdata[6] = nullptr;
    ReleaseModel(root, 0);
    MemFree(root);
    ActionCharTest::TearDown();
  }
  ModelNode* Child(const std::string& name) { return AddNamedChild(root, name.c_str()); }
  static bool Hidden(const ModelNode* n) { return (n->m_attr & kAttrHidden) != 0; }
  // An entry whose node is null counts as free.
  int32_t Entries() const {
    int32_t n = 0;
    for (const auto& e : c.nodeVisibility) n += e.node != nullptr ? 1 : 0;
    return n;
  }

  CCharMgr c;
  ModelNode* root = nullptr;
  std::vector<ModelNode*> plugged;
  ActionCall call;
};

TEST_F(PresentCommandTest, NodeHideRecordsANodeUntilItIsBackAsItWas) {
  ModelNode* cape = Child("cape");
  ASSERT_EQ(call(kNodeHide, c, 0, {"cape", 1}), 2);
  EXPECT_TRUE(Hidden(cape));
  ASSERT_EQ(Entries(), 1);
  // Were the entry written again, it would record "hidden" as the earlier state, and the node
  // could never be given back as visible.
  call(kNodeHide, c, 0, {"cape", 1});
  EXPECT_EQ(Entries(), 1) << "hidden again: the entry keeps what it was before";
  call(kNodeHide, c, 0, {"cape", 0});
  EXPECT_FALSE(Hidden(cape));
  EXPECT_EQ(Entries(), 0) << "visible as when the entry was made";

  call(kNodeHide, c, 1, {"cape", 1});
  EXPECT_FALSE(Hidden(cape)) << "layer 1 hides nothing";
  call(kNodeHide, c, 0, {"nowhere", 1});
  EXPECT_EQ(Entries(), 0);
}

// There are eight entries. The ninth node, part8, is still hidden, but nothing remembers its
// earlier state.
TEST_F(PresentCommandTest, ANinthNodeIsHiddenButNotRecorded) {
  for (int32_t i = 0; i < 9; ++i) Child("part" + std::to_string(i));
  for (int32_t i = 0; i < 9; ++i) call(kNodeHide, c, 0, {("part" + std::to_string(i)).c_str(), 1});
  EXPECT_EQ(Entries(), 8);
  EXPECT_TRUE(Hidden(FindModelNode(root, "part8", 0)));
  for (const auto& e : c.nodeVisibility) EXPECT_NE(e.node, FindModelNode(root, "part8", 0));
}

TEST_F(PresentCommandTest, AChangeOfLayer0GivesHiddenNodesTheirStateBack) {
  const int32_t anim = Anim("ANI_A", ActionScriptWriter().End());
  ModelNode* cape = Child("cape");
  ModelNode* hood = Child("hood");
  // Starts hidden, so the two nodes must end up opposite. Simply showing every recorded node would
  // pass for the cape and fail here.
  hood->m_attr |= kAttrHidden;
  call(kNodeHide, c, 0, {"cape", 1});
  call(kNodeHide, c, 0, {"hood", 0});
  EXPECT_FALSE(Hidden(hood));
  ASSERT_EQ(c.ChangeAnimation(anim, 0, 1), 1);
  EXPECT_FALSE(Hidden(cape));
  EXPECT_TRUE(Hidden(hood));
  EXPECT_EQ(Entries(), 0);
}

TEST_F(PresentCommandTest, ResetNodeAnimeGivesBackTheClipBeforeTheFirstChange) {
  ModelNode* lid = Child("lid");
  MotionControllerSpec spec;
  // Four clips of ten frames each; the queue holds index 0, so "idle" is playing before the first
  // command.
  spec.clips = {{"idle", 0, 10, 0}, {"open", 10, 20, 0}, {"close", 20, 30, 0}, {"spin", 30, 40, 0}};
  spec.queue = {0};
  // The node points straight into this vector, which therefore has to live, without being resized,
  // as long as the clips are used.
  std::vector<uint8_t> controller = WriteMotionController(spec);
  lid->m_plugtag[6] = kMotionControllerTag;
  lid->m_plugdata[6] = controller.data();
  plugged.push_back(lid);
  auto playing = [&] {
    const char* name = "";
    GetPlayingClipName(lid, &name);
    return std::string(name);
  };

  // Three changes in a row: the entry must keep "idle", the clip from before the first of them,
  // and not "open" or "close".
  for (const char* clip : {"open", "close", "spin"}) ASSERT_EQ(call(kNodeAnime, c, 0, {"lid", clip, 0}), 2);
  EXPECT_EQ(playing(), "spin");
  EXPECT_EQ(c.nodeAnimes[0].node, lid);
  EXPECT_STREQ(c.nodeAnimes[0].clip, "idle");
  EXPECT_EQ(c.nodeAnimes[1].node, nullptr) << "one entry per node";
  ASSERT_EQ(call(kResetNodeAnime, c, 0, {"lid"}), 2);
  EXPECT_EQ(playing(), "idle");
  EXPECT_EQ(c.nodeAnimes[0].node, nullptr);

  // Playing the first clip again from the start empties the entry.
  call(kNodeAnime, c, 0, {"lid", "open", 0});
  call(kNodeAnime, c, 0, {"lid", "idle", 0});
  EXPECT_EQ(c.nodeAnimes[0].node, nullptr);
  // The entry is empty and "idle" plays at this point, so a clip started from layer 1 would show
  // at once.
  call(kNodeAnime, c, 1, {"lid", "spin", 0});
  EXPECT_EQ(playing(), "idle") << "layer 1 plays nothing";
}

TEST_F(PresentCommandTest, OnlyAMonstersShadowIsPushedAndPopped) {
  Monsterish m;
  m.motion.shadowSize = 0.8f;
  // A saved size of 0 means nothing was pushed. Restoring it regardless would wipe out the shadow
  // of 0.8.
  call(kShadowPop, m, 0, {0.0f});
  EXPECT_EQ(m.motion.shadowSize, 0.8f) << "nothing pushed";
  call(kShadowPush, m, 0, {0.0f});
  EXPECT_EQ(m.motion.shadowSize, 0.0f);
  call(kShadowPop, m, 0, {0.0f});
  EXPECT_EQ(m.motion.shadowSize, 0.8f);
  EXPECT_EQ(m.savedShadowSize, 0.0f);

  // The fixture's character is no monster: neither its shadow nor its saved size may change.
  c.kind = 1;
  c.motion.shadowSize = 0.65f;
  call(kShadowPush, c, 0, {0.0f});
  EXPECT_EQ(c.motion.shadowSize, 0.65f);
  EXPECT_EQ(c.savedShadowSize, 0.0f);
}

TEST_F(PresentCommandTest, FaceModeTwoNeedsTheNodeAndLeavesTheFaceLockAlone) {
  Child("head");
  c.faceLock = 1;
  // The last argument is the mode. A missing node still returns 2 and leaves the lock as it was.
  ASSERT_EQ(call(kFace, c, 0, {-1, "nohead", "face", 0, 2}), 2);
  EXPECT_EQ(c.faceLock, 1);
  call(kFace, c, 0, {-1, "head", "face", 0, 3});
  EXPECT_EQ(c.faceLock, 1);
  // Mode 0 would release the lock, as the last call shows, so only the layer mismatch (0 named, 1
  // running) keeps it here.
  call(kFace, c, 1, {0, "head", "face", 0, 0});
  EXPECT_EQ(c.faceLock, 1) << "other layer";
  // Other modes go to the face service, which a missing face unlocks.
  call(kFace, c, 0, {-1, "head", "face", 0, 0});
  EXPECT_EQ(c.faceLock, 0);
}

TEST_F(PresentCommandTest, IKOnActsOnEveryNodeOfTheName) {
  // Two nodes share one name, so a lookup that stopped at the first would leave the second
  // unchanged.
  ModelNode* arms[] = {Child("arm"), Child("arm")};
  ModelNode* leg = Child("leg");
  // The flag means "off", so argument 0 sets it and 1 clears it.
  call(kIKOn, c, 0, {-1, "arm", 0});
  for (ModelNode* a : arms) EXPECT_NE(a->m_state & kStateIkOff, 0u);
  EXPECT_EQ(leg->m_state & kStateIkOff, 0u);
  call(kIKOn, c, 0, {0, "arm", 1});
  for (ModelNode* a : arms) EXPECT_EQ(a->m_state & kStateIkOff, 0u);
}

TEST_F(PresentCommandTest, EarthQuakeStartsTheCameraShake) {
  // There is no layer argument, and the shake starts from layer 1 as well. The strengths come
  // first, then the length in frames.
  ASSERT_EQ(call(kEarthQuake, c, 1, {0.5f, 0.25f, 40}), 2);
  EXPECT_EQ(main.camera.quakeFrames, 40.0f);
  EXPECT_EQ(main.camera.quakeVertical, 0.5f);
  EXPECT_EQ(main.camera.quakeHorizontal, 0.25f);
}

TEST_F(PresentCommandTest, LightCommandsSetTheLightOfTheirId) {
  LightSetCalc lights[2]{};
  // Ids differ from positions in the array: id 9 sits at index 1, so using the id as an index
  // would go past the end.
  lights[0].id = 4;
  lights[1].id = 9;
  c.motion.lights = lights;
  c.motion.lightCount = 2;
  call(kLightSetRadius, c, 0, {9, 2.0f, 0.5f, 0.1f});
  call(kLightSetAttenuate, c, 0, {9, 3.0f, 0.25f, 0.2f});
  call(kLightSetBrightness, c, 0, {9, 4.0f, 0.75f, 0.3f});
  // Colours arrive as floats and are stored as whole numbers: 128.4 becomes 128.
  call(kLightSetColor, c, 0, {9, 255.0f, 128.4f, 0.0f});
  call(kLightSetState, c, 0, {9, 0, 1});
  const LightSetCalc& l = lights[1];
  EXPECT_EQ(l.baseRadius, 2.0f);
  EXPECT_EQ(l.baseAttenuation, 3.0f);
  EXPECT_EQ(l.baseBrightness, 4.0f);
  // The second argument of each command goes to a shared array: index 0 for radius, 1 for
  // attenuation, 2 for brightness. Commands that mixed up their index would overwrite each other.
  EXPECT_EQ(l.amplitude[0], 0.5f);
  EXPECT_EQ(l.amplitude[1], 0.25f);
  EXPECT_EQ(l.amplitude[2], 0.75f);
  EXPECT_EQ(l.rate[2], 0.3f);
  EXPECT_EQ(l.colour[0], 255);
  EXPECT_EQ(l.colour[1], 128);
  EXPECT_EQ(l.state, 0);
  EXPECT_EQ(l.dayIndependent, 1);
  EXPECT_EQ(lights[0].baseRadius, 0.0f);
  call(kLightSetRadius, c, 0, {5, 7.0f, 0.0f, 0.0f});  // no such light
  // The lights are local to this test while the character outlives it, so the pointer and count
  // are cleared together.
  c.motion.lights = nullptr;
  c.motion.lightCount = 0;
}

}  // namespace
