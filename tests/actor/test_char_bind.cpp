#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/char_atari.h"
#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "field/field_objects.h"
#include "model/col_tree.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "core/file/file_system.h"
#include "core/table/char_table.h"
#include "platform/file.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/fake_graphics_host.h"
#include "tests/support/model_writer.h"
#include "tests/support/message_box_log.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/object_set_builder.h"

namespace {

using BindTest = ActorTest;
namespace mt = model_tree;

ModelNode* Named(ModelNode* model, const char* name) { return FindModelNode(model, name, 0); }

TEST_F(BindTest, DefinitionNamesAndWhatTheyBind) {
  // Both names are exactly 15 characters: a longer text is cut to them.
  TestKind kind(game, "abcdefghijklmno", "bodybodybodybod");
  kind.Anim("ANI_WAIT");
  const struct {
    const char* name;
    int result;
    bool bound;
  } cases[] = {
      {"abcdefghijklmno:bodybodybodybod", 1, true},
      {"abcdefghijklmnoXYZ:bodybodybodybodEXTRA", 1, true},
      {"abcdefghijklmno:body", 0, false},
      {"abcdefghijklmno", 0, false},  // no ':': an empty sub name
      {"abcdefghijklmn:bodybodybodybod", 0, false},
      {"-abcdefghijklmno:bodybodybodybod", 1, false},
      {nullptr, 1, false},
  };
  for (const auto& c : cases) {
    CCharMgr ch;
    std::fill(std::begin(ch.cachedAnims), std::end(ch.cachedAnims), 5);
    const std::string what = c.name != nullptr ? c.name : "null";
    EXPECT_EQ(ch.BindModel(c.name, 0), c.result) << what;
    EXPECT_EQ(ch.motion.objectSetIndex, c.bound ? kind.kind : -1) << what;
    if (c.bound) {
      EXPECT_EQ(ch.cachedAnims[8], 0) << what;
    } else if (c.result == 0) {
      for (int32_t a : ch.cachedAnims) EXPECT_EQ(a, -1) << what;
    } else {
      EXPECT_EQ(ch.motion.charSetIndex, -1) << what;
      EXPECT_EQ(ch.cachedAnims[8], 5) << what << ": binding nothing leaves the animations";
      EXPECT_EQ(ch.motion.partCount, 0);
    }
  }
  EXPECT_EQ(kind.set->refCount, 1) << "every character gave its hold back";
}

TEST_F(BindTest, TheKindsSubHitAndTimerTables) {
  TestKind kind(game, "e0101", "body");
  ObjectSetTable& table = game.objectSets;
  kind.SubHit(1);
  kind.SubHit(2);
  ModelNode* spin = mt::Child(kind.model, "Spin");
  kind.TimerNode(spin);
  SASet* record = nullptr;
  ModelNode* node = spin;
  EXPECT_EQ(table.GetSASet(kind.kind, -1, &record), 2);
  EXPECT_EQ(record, nullptr) << "a count writes nothing";
  EXPECT_EQ(table.GetGTSet(kind.kind, -1, &node), 1);
  EXPECT_EQ(node, spin);
  EXPECT_EQ(table.GetSASet(kind.kind, 1, &record), 2);
  EXPECT_EQ(record, &kind.set->subHits[1]);
  EXPECT_EQ(table.GetGTSet(kind.kind, 0, &node), 1);
  EXPECT_EQ(node, spin);
  EXPECT_EQ(table.GetSASet(kind.kind, 2, &record), 0);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(table.GetGTSet(kind.kind, 1, &node), 0);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(table.GetSASet(-1, -1, nullptr), 0);
  EXPECT_EQ(table.GetGTSet(kObjectSetCount, 0, &node), 0);

  // Faces go back to the texture manager (at once here, with no frame's
  // scratch to wait in); the entries keep their ids.
  MessageBoxLog boxes;
  CTexMgr& tex = game.global->tex_mgr;
  std::strcpy(tex.names_[12], "face");
  tex.refs_[12] = 2;
  kind.Face(1, 12);
  kind.Face(2, -1);
  table.ReleaseFaceTextures(kind.kind);
  EXPECT_EQ(tex.refs_[12], 1);
  EXPECT_EQ(kind.set->faces[0].id, 1);
  EXPECT_EQ(kind.set->faces[0].texture, -1);
  EXPECT_EQ(kind.set->faces[1].texture, -1);
  table.ReleaseFaceTextures(kind.kind);
  EXPECT_EQ(tex.refs_[12], 1) << "released once";
  tex.refs_[12] = 0;
  tex.names_[12][0] = '\0';
}

TEST_F(BindTest, BindingAgainKeepsOneHold) {
  TestKind kind(game, "pc01", "body");
  CCharMgr ch;
  ASSERT_EQ(ch.BindModel("pc01:body", 0), 1);
  ASSERT_EQ(ch.BindModel("pc01:body", 0), 1);
  EXPECT_EQ(kind.set->refCount, 2);
  EXPECT_EQ(ch.BindModel("-", 0), 1);
  EXPECT_EQ(kind.set->refCount, 1);
}

// The kind's model: the nodes the character caches, a second layer's
// motion node, a timer node, a light's node and a bounds box.
struct Kind : TestKind {
  explicit Kind(CGame& game) : TestKind(game, "e0101", "body") {
    ModelNode* all = mt::Child(model, "Bone_all");
    mt::Child(all, "Bone_head_x");
    mt::Child(all, "Null_piyo");
    mt::Child(all, "Bone_upperbody");
    mt::Child(all, "Death");
    set->motionNodes[1] = mt::Child(all, "Layer1");
    TimerNode(mt::Child(all, "Spin"));
    mt::Child(model, "Lamp");
    mt::Child(model, "_RBB");
  }
};

TEST_F(BindTest, BindingBuildsTheModelLayersTimersAndLights) {
  Kind kind(game);
  LightSet& light = kind.Light(7, "Lamp");
  light.position[0] = 2.0f;
  light.position[1] = 3.0f;
  light.position[2] = 4.0f;
  const uint8_t colour[4] = {255, 0, 128, 9};
  std::memcpy(light.colour, colour, 4);
  light.colourVector = Vec4{0.5f, 0.0f, 0.25f, 1.0f};
  light.range = 1.5f;
  light.shakeAmplitude[2] = 0.25f;
  light.shakeRate[0] = 3.0f;
  kind.Light(8, "NoSuchNode");

  CCharMgr ch;
  ch.kind = 2;
  std::strcpy(ch.statusName, "Death");
  ch.SetPos(4.0f, 5.0f, 2.5f);  // set up standing on a floor at 2.5
  ASSERT_EQ(ch.BindModel("e0101:body", 1), 1);
  ModelNode* model = ch.motion.model;
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model, kind.model) << "the character has its own copy";
  EXPECT_EQ(ch.motion.layerNode[0], model);
  ASSERT_EQ(ch.motion.layerNode[1], Named(model, "Layer1"));
  EXPECT_EQ(ch.motion.layerNode[1]->m_timesrc, &ch.layers[1].motionFrame);
  EXPECT_EQ(Named(model, "Spin")->m_timesrc, &ch.motion.globalTimer);
  EXPECT_EQ(Named(model, "Lamp")->m_timesrc, nullptr);

  EXPECT_EQ(ch.xform.headNode, Named(model, "Bone_head_x")) << "matched by prefix";
  EXPECT_EQ(ch.xform.piyoNode, Named(model, "Null_piyo"));
  EXPECT_EQ(ch.xform.emotionNode, nullptr);
  EXPECT_EQ(ch.xform.condNode, model);
  EXPECT_EQ(ch.xform.upperBodyNode, Named(model, "Bone_upperbody"));
  EXPECT_EQ(ch.motion.deathEffectNode, Named(model, "Death"));
  EXPECT_EQ(ch.motion.boundsSource, Named(model, "_RBB"));

  ASSERT_EQ(ch.motion.lightCount, 2);
  const LightSetCalc& l = ch.motion.lights[0];
  EXPECT_EQ(l.node, Named(model, "Lamp"));
  EXPECT_EQ(l.id, 7);
  EXPECT_STREQ(l.nodeName, "Lamp");
  EXPECT_EQ(l.state, 1);
  EXPECT_EQ(l.baseRadius, 2.0f);
  EXPECT_EQ(l.baseAttenuation, 3.0f);
  EXPECT_EQ(l.baseBrightness, 4.0f);
  EXPECT_EQ(std::memcmp(l.colour, colour, 4), 0);
  EXPECT_EQ(l.colourVector.z, 0.25f);
  EXPECT_EQ(l.dayIndependent, 1);
  EXPECT_EQ(l.amplitude[2], 0.25f);
  EXPECT_EQ(l.rate[0], 3.0f);
  EXPECT_GE(l.clock, 0.0f);
  EXPECT_LT(l.clock, 2.0f * std::numbers::pi_v<float>);
  EXPECT_EQ(ch.motion.lights[1].node, nullptr);
  EXPECT_EQ(ch.motion.lights[1].dayIndependent, 0);

  // The kind data again: a light less, the animations of the kind now.
  kind.set->lightCount = 1;
  kind.Anim("ANI_RUN");
  EXPECT_EQ(ch.ApplyKindData(), 1);
  EXPECT_EQ(ch.motion.lightCount, 1);
  EXPECT_EQ(ch.cachedAnims[5], 0) << "turns fall back to ANI_RUN";
  EXPECT_EQ(ch.xform.headNode, Named(model, "Bone_head_x"));
  // Its lights shine at full strength, one unit over that floor; bound to a
  // kind without lights it shines no more.
  EXPECT_EQ(ch.lightFactor, 1.0f);
  EXPECT_EQ(ch.lightHeight, 2.5f);
  TestKind dark(game, "e0102", "body");
  ch.SetPos(4.0f, 5.0f, 1.0f);
  ASSERT_EQ(ch.BindModel("e0102:body", 1), 1);
  EXPECT_EQ(ch.motion.lights, nullptr);
  EXPECT_EQ(ch.lightFactor, 0.0f);
  EXPECT_EQ(ch.lightHeight, 1.0f);
  EXPECT_EQ(ch.BindModel("-", 0), 1);  // the dark kind goes before the character
}

// Every node of the tree.
void Nodes(ModelNode* node, std::vector<ModelNode*>* out) {
  if (node == nullptr) return;
  out->push_back(node);
  for (int32_t c = 0; c < node->m_numchild; ++c) Nodes(node->m_child[c], out);
}

// The layer node and the nodes that follow the character's times belong to
// the model it has now: a rebind to a kind without them, or a release,
// leaves none behind. Only pointers are compared, never followed.
TEST_F(BindTest, RebindsAndReleasesLeaveNoLayerOrTimerNodeBehind) {
  Kind layered(game);
  TestKind plain(game, "e0102", "body");
  mt::Child(plain.model, "Layer1");  // named alike, but no layer node of its kind
  CCharMgr ch;
  ch.kind = 2;
  const float* const times[] = {&ch.layers[0].motionFrame, &ch.layers[1].motionFrame, &ch.motion.globalTimer};
  // Layer nodes and the nodes that follow the character's times, with
  // whether each lies in the character's model now.
  const auto bound = [&] {
    std::vector<ModelNode*> nodes;
    Nodes(ch.motion.model, &nodes);
    std::vector<std::string> found;
    for (int32_t l = 0; l < 2; ++l) {
      ModelNode* node = ch.motion.layerNode[l];
      if (node == nullptr) continue;
      const bool own = std::find(nodes.begin(), nodes.end(), node) != nodes.end();
      found.push_back("layer " + std::to_string(l) + (own ? "" : " elsewhere"));
    }
    for (ModelNode* node : nodes)
      if (std::find(std::begin(times), std::end(times), node->m_timesrc) != std::end(times))
        found.push_back(node->m_name);
    return found;
  };
  using Bound = std::vector<std::string>;

  ASSERT_EQ(ch.BindModel("e0101:body", 1), 1);
  EXPECT_EQ(bound(), (Bound{"layer 0", "layer 1", "Layer1", "Spin"}));
  ASSERT_EQ(ch.BindModel("e0102:body", 1), 1);
  EXPECT_EQ(bound(), (Bound{"layer 0"})) << "the first kind's layer node went with its model";
  EXPECT_EQ(ch.UpdatePose(1), 1);
  ASSERT_EQ(ch.BindModel("e0101:body", 1), 1);
  EXPECT_EQ(bound(), (Bound{"layer 0", "layer 1", "Layer1", "Spin"}));
  EXPECT_EQ(ch.UpdatePose(1), 1);

  // The model kept: the other kind's nodes follow nothing of it any more.
  ASSERT_EQ(ch.BindModel("e0102:body", 0), 1);
  EXPECT_EQ(bound(), (Bound{"layer 0"}));
  EXPECT_EQ(ch.UpdatePose(1), 1);

  ch.ReleaseCharModel();
  EXPECT_EQ(ch.motion.layerNode[0], nullptr);
  EXPECT_EQ(ch.motion.layerNode[1], nullptr);
}

// The layer-1 node is posed at the frame layer 1's motion stands at, not
// at the ticks its animation has run (which would walk the node through
// every motion of its kind); the rest of the model at layer 0's frame.
TEST_F(BindTest, TheLayerNodeIsPosedAtItsLayersMotionFrame) {
  // Volumes, which the flattened model updates, under the root and under
  // the layer-1 node.
  TestKind kind(game, "e0101", "body");
  mt::Sphere(kind.model, "Body", {0, 0, 0, 0.5f});
  kind.set->motionNodes[1] = mt::Child(kind.model, "Layer1");
  mt::Sphere(kind.set->motionNodes[1], "Arm", {0, 0, 0, 0.2f});
  {
    CCharMgr ch;
    ch.kind = 2;
    ASSERT_EQ(ch.BindModel("e0101:body", 1), 1);
    ASSERT_NE(ch.motion.layerNode[1], nullptr);
    ch.layers[0].motionFrame = 12.0f;
    ch.layers[0].animTime = 70.0f;
    ch.layers[1].motionFrame = 37.0f;
    ch.layers[1].animTime = 90.0f;
    ASSERT_EQ(ch.UpdatePose(1), 1);
    EXPECT_EQ(Named(ch.motion.model, "Arm")->m_time, 37.0f);
    EXPECT_EQ(Named(ch.motion.model, "Body")->m_time, 12.0f);
  }
  EXPECT_EQ(CharAtariPool.count, 0u);
}

TEST_F(BindTest, PartsFromTheSubHitRecords) {
  Kind kind(game);
  SASet& box = kind.SubHit(1);
  box.flags = 0x1 | 0x8;
  box.size[0] = 2.0f;
  box.size[1] = 4.0f;
  box.size[2] = 6.0f;
  std::strcpy(box.nodeName, "Bone_all");
  box.offset[2] = 0.5f;
  box.hpMode = 1;
  box.hpValue = 40;
  kind.SubHit(0);
  SASet& cylinder = kind.SubHit(3);
  cylinder.flags = 0x2;
  cylinder.option = 1;
  cylinder.size[0] = 0.578f;
  cylinder.size[1] = 2.0f;
  SASet& sphere = kind.SubHit(2);
  sphere.size[0] = 1.156f;

  CCharMgr ch;
  ch.kind = 4;
  ch.typeCode = 0x100005;
  ch.SetPos(1.0f, 2.0f, 3.0f);
  ch.motion.pointLightSlot = 2;
  ASSERT_EQ(ch.BindModel("e0101:body", 1), 1);
  ch.motion.pointLightSlot = -1;
  ASSERT_EQ(ch.motion.partCount, 4);
  EXPECT_EQ(ch.GetPart(1), nullptr) << "type 0 makes no part";

  auto* b = dynamic_cast<CSubAtari*>(ch.GetPart(0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->motion.parent, &ch);
  EXPECT_EQ(b->motion.parentNode, Named(ch.motion.model, "Bone_all"));
  EXPECT_EQ(b->offset.z, 0.5f);
  EXPECT_EQ(b->typeCode, 0x100005);
  EXPECT_EQ(b->status.hp, 40.0f);
  EXPECT_EQ(b->motion.objectSetIndex, -1) << "a part holds no kind";
  EXPECT_EQ(b->motion.pointLightSlot, -1) << "nor the character's light";
  EXPECT_EQ(b->motion.lights, nullptr);
  ModelNode* v = b->motion.model;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->m_attr & 0xF80u, 0x280u);
  EXPECT_EQ(v->m_bbox[0].x, -1.0f);
  EXPECT_EQ(v->m_bbox[1].y, 2.0f);
  EXPECT_EQ(v->m_bbox[0].z, -3.0f);
  EXPECT_EQ(v->m_atkmask, 4);
  EXPECT_EQ(v->m_defmask, 15);
  ASSERT_EQ(b->atariCount, 1);
  EXPECT_EQ(b->atariList[0]->flags, 0x811u | 0x1000 | 0x100);

  CCharMgr* c = ch.GetPart(2);
  ASSERT_NE(c, nullptr);
  v = c->motion.model;
  EXPECT_EQ(v->m_attr & 0xF80u, 0x900u);
  EXPECT_EQ(v->m_state & 0x100u, 0x100u);
  EXPECT_EQ(v->m_bbox[0].x, -0.578f);
  EXPECT_EQ(v->m_bbox[1].y, 0.578f);
  EXPECT_EQ(v->m_bbox[1].z, 2.0f);
  EXPECT_FLOAT_EQ(v->m_bsphere.w, 1.0f);
  ASSERT_EQ(c->atariCount, 1);
  EXPECT_EQ(c->atariList[0]->flags, 0x801u | 0x2020 | 0x200);

  v = ch.GetPart(3)->motion.model;
  EXPECT_EQ(v->m_attr & 0xF80u, 0x400u);
  EXPECT_FLOAT_EQ(v->m_bsphere.w, 2.0f);

  EXPECT_EQ(ch.GetPartTotalDamage(5), -1.0f);
  EXPECT_EQ(ch.GetPartPos(5), ch.GetPos());
  EXPECT_EQ(ch.GetPartPos(5)->y, 2.0f);
}

// A part hangs on a node of its character's model and was made with the
// character's layer nodes. When the model is built again those nodes go:
// the part takes the same nodes of the new model (or none), and its pose
// never reads the old one.
TEST_F(BindTest, PartsFollowTheRebuiltModelsNodes) {
  Kind kind(game);
  std::strcpy(kind.SubHit(2).nodeName, "Bone_all");
  kind.SubHit(2).size[0] = 1.0f;
  for (const bool bindAgain : {false, true}) {
    SCOPED_TRACE(bindAgain ? "bound again" : "rebuilt");
    CCharMgr ch;
    ch.kind = 4;
    ASSERT_EQ(ch.BindModel("e0101:body", 1), 1);
    CCharMgr* part = ch.GetPart(0);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->motion.parentNode, Named(ch.motion.model, "Bone_all"));
    ASSERT_EQ(part->motion.layerNode[0], ch.motion.model);
    if (bindAgain)
      ASSERT_EQ(ch.BindModel("e0101:body", 1), 1);
    else
      ASSERT_EQ(ch.RebuildModelState(), 1);
    ModelNode* model = ch.motion.model;
    // The rebuild lets every object go of the character first, its parts
    // too: they hang on nothing.
    EXPECT_EQ(part->motion.parentNode, bindAgain ? Named(model, "Bone_all") : nullptr);
    EXPECT_EQ(part->motion.layerNode[0], model);
    EXPECT_EQ(part->motion.layerNode[1], Named(model, "Layer1"));
    Named(model, "Bone_all")->m_world.m[12] = 7.0f;
    EXPECT_EQ(part->UpdatePose(1), 1);
  }
  // Without a model the parts follow nothing.
  CCharMgr ch;
  ch.kind = 4;
  ASSERT_EQ(ch.BindModel("e0101:body", 1), 1);
  ch.SetupCharacterModel(nullptr);
  EXPECT_EQ(ch.GetPart(0)->motion.parentNode, nullptr);
  EXPECT_EQ(ch.GetPart(0)->motion.layerNode[0], nullptr);
}

TEST_F(BindTest, AFullObjectArrayLeavesNullParts) {
  Kind kind(game);
  kind.SubHit(2).size[0] = 1.0f;
  kind.SubHit(2).size[0] = 1.0f;
  CCharMgr ch;
  std::vector<CCharMgr*> fillers;
  while (ObjectArray.count < kObjectArrayCapacity - 1) fillers.push_back(new CCharMgr());
  ASSERT_EQ(ch.BindModel("e0101:body", 0), 1);
  ASSERT_EQ(ch.motion.partCount, 2);
  EXPECT_NE(ch.GetPart(0), nullptr);
  EXPECT_EQ(ch.GetPart(1), nullptr);
  delete ch.GetPart(0);
  for (CCharMgr* f : fillers) delete f;
}

TEST_F(BindTest, NodesFallBackWhenTheModelLacksThem) {
  ModelNode* source = mt::Root("plain");
  mt::Child(source, "First");
  CCharMgr ch;
  ch.SetupCharacterModel(source);
  ModelNode* model = ch.motion.model;
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(ch.xform.headNode, model);
  EXPECT_EQ(ch.xform.condNode, model);
  EXPECT_EQ(ch.xform.upperBodyNode, model);
  EXPECT_EQ(ch.xform.piyoNode, nullptr);
  EXPECT_EQ(ch.motion.deathEffectNode, nullptr);
  EXPECT_EQ(ch.motion.boundsSource, Named(model, "First"));

  ModelNode* bare = mt::Root("bare");
  ch.SetupCharacterModel(bare);
  EXPECT_EQ(ch.motion.boundsSource, ch.motion.model);
  ch.SetupCharacterModel(nullptr);
  EXPECT_EQ(ch.motion.model, nullptr);
  mt::Free(source);
  mt::Free(bare);
}

// The definition's model had its collision block trimmed to one unit of
// margin when it loaded; the character's copy keeps that margin.
TEST_F(BindTest, ACopiedModelKeepsItsTrimmedCollisionBlock) {
  ModelNode* source = mt::Root("def");
  ModelNode* ground = mt::Child(source, "ground");
  mt::TriangleBlock(ground, -1, 101);

  CCharMgr ch;
  ch.SetupCharacterModel(source);
  const ModelNode* copy = Named(ch.motion.model, "ground");
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->m_vpackindexsp, nullptr);
  ASSERT_EQ(ch.motion.model->m_numcolnode, 1);
  const auto* copied = static_cast<const ColTriPack*>(copy->m_vpackindexsp);
  EXPECT_EQ(copied->boxMin.x, -1.0f);
  EXPECT_EQ(copied->boxMax.y, 101.0f);
  EXPECT_EQ(copied->triangles[0].boxMin[2], -1);
  EXPECT_EQ(copied->triangles[0].boxMax[0], 101);
  mt::Free(source);
}

TEST_F(BindTest, APlayersWeaponNodesAndAfterimages) {
  ModelNode* source = mt::Root("pc");
  ModelNode* lhand = mt::Child(source, "Null_tg_Lhand");
  mt::Child(lhand, "Blade");
  mt::Child(source, "Null_shield");
  CPlayer p;
  p.kind = 1;
  p.lastWeaponDrawn = 1;
  p.SetupCharacterModel(source);
  ModelNode* model = p.motion.model;
  ASSERT_NE(model, nullptr);
  ASSERT_NE(Named(model, "Blade"), nullptr);
  EXPECT_EQ(p.weaponNodes[0], Named(model, "Null_tg_Lhand")) << "found nodes are packed";
  EXPECT_EQ(p.weaponNodes[1], Named(model, "Null_shield"));
  EXPECT_EQ(p.weaponNodes[2], nullptr);
  EXPECT_EQ(Named(model, "Blade")->m_attr & kAttrHidden, kAttrHidden) << "hidden until drawn";
  EXPECT_EQ(p.lastWeaponDrawn, 0);
  for (const ModelView& view : p.afterimages) EXPECT_EQ(view.root, model);
  EXPECT_EQ(p.nextAfterimage, 0);

  // The preview keeps the weapons shown.
  p.lastWeaponDrawn = -1;
  p.SetupCharacterModel(source);
  ASSERT_NE(p.weaponNodes[1], nullptr);
  EXPECT_EQ(p.weaponNodes[1]->m_attr & kAttrHidden, 0u);
  EXPECT_EQ(p.lastWeaponDrawn, -1);

  const float lifetimes[] = {6.0f, 7.0f, 8.0f, 9.0f};
  for (int i = 0; i < 4; ++i) StartAfterimage(&p, static_cast<int32_t>(lifetimes[i]));
  EXPECT_EQ(p.afterimageLife[0], 9.0f) << "the fourth takes the first again";
  EXPECT_EQ(p.afterimageInitialLife[0], 9.0f);
  EXPECT_EQ(p.afterimageLife[2], 8.0f);
  EXPECT_EQ(p.nextAfterimage, 1);
  StartAfterimage(nullptr, 3);
  mt::Free(source);
}

TEST_F(BindTest, RebuildingAfterAMapChange) {
  Kind kind(game);
  mt::Sphere(kind.model, "Hit", {0, 0, 0, 0.5f});
  const struct {
    uint32_t kind;
    uint8_t attack, defence;
    uint32_t flags;
  } cases[] = {{1, 1, 14, 0x11}, {4, 4, 15, 0x11}, {2, 2, 15, 0x11}, {0x8, 8, 15, 0x11}, {0x10, 0xFF, 0xFF, 0x11}};
  for (const auto& c : cases) {
    CCharMgr ch;
    ch.kind = c.kind;
    ASSERT_EQ(ch.BindModel("e0101:body", 1), 1);
    ch.layers[0].pendingTime = 2.0f;
    ch.layers[0].restoreTime = 12.0f;
    ch.layers[1].restoreTime = 30.0f;
    EXPECT_EQ(ch.RebuildModelState(), 1);
    ModelNode* hit = Named(ch.motion.model, "Hit");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->m_atkmask, c.attack) << c.kind;
    EXPECT_EQ(hit->m_defmask, c.defence) << c.kind;
    ASSERT_EQ(ch.atariCount, 1) << c.kind;
    EXPECT_EQ(ch.atariList[0]->node, hit);
    EXPECT_EQ(ch.atariList[0]->flags, c.flags);
    EXPECT_EQ(ch.layers[0].motionFrame, 12.0f);
    EXPECT_EQ(ch.layers[0].pendingTime, 0.0f);
    EXPECT_EQ(ch.layers[1].motionFrame, 0.0f) << "no pending time, nothing restored";
    EXPECT_EQ(ch.motion.layerNode[1]->m_timesrc, &ch.layers[1].motionFrame);
  }
  EXPECT_EQ(CharAtariPool.count, 0u);
}

TEST_F(BindTest, APlayerGoingGivesBackItsFaceAndMoveStateClearsTheScene) {
  // Without a frame's scratch to wait in, the face is released at once.
  MessageBoxLog boxes;
  CTexMgr& tex = game.global->tex_mgr;
  std::strcpy(tex.names_[12], "face");
  tex.refs_[12] = 2;
  main.faceWord = 3;
  {
    CPlayer p;
    p.faceTexture = 12;
  }
  EXPECT_EQ(main.faceWord, 0);
  EXPECT_EQ(tex.refs_[12], 1);
  tex.refs_[12] = 0;
  tex.names_[12][0] = '\0';
  main.faceWord = 3;
  { CPlayer p; }
  EXPECT_EQ(main.faceWord, 3) << "no face, nothing cleared";

  CPlayer p;
  main.propertyByte = 4;
  main.moveStateWord = 9;
  p.ResetMoveState(0);
  EXPECT_EQ(main.propertyByte, 4);
  p.ResetMoveState(1);
  EXPECT_EQ(main.propertyByte, 0);
  EXPECT_EQ(main.moveStateWord, 0);
}

// Party members wear models from files of the model folder, held in memory.
class PartyModelTest : public BindTest {
protected:
  static constexpr char kFolder[] = "/kestrova-party-model";

  void SetUp() override {
    BindTest::SetUp();
    FileSystemInit();
    host_.paths.Init();
    host_.paths.SetObjDir(kFolder);
    SetGraphicsHost(&host_);
    for (EquipRecord& r : game.equipment.records) r.itemId = 0xFFFE;  // nobody's
  }
  void TearDown() override {
    for (const std::string& path : mounted_) platform::UnmountMemoryFile(path.c_str());
    SetGraphicsHost(nullptr);
    FileSystemExit();
    BindTest::TearDown();
  }

  // A model file: a root and its named children, each a bare node.
  void File(const char* name, const char* root, std::vector<std::string> children) {
    It3Writer w;
    w.Chunk("INFO", InfoBody({.name = root})).Chunk("CHID", ChildBody(children));
    for (const std::string& child : children) w.Chunk("INFO", InfoBody({.name = child}));
    files_.push_back(w.Bytes());
    mounted_.push_back(std::string(kFolder) + "/" + name);
    platform::MountMemoryFile(mounted_.back().c_str(), files_.back().data(), files_.back().size());
  }

  EquipRecord& Record(int i, uint16_t item, uint8_t kind, const char* node, const char* model) {
    EquipRecord& r = game.equipment.records[i];
    r.itemId = item;
    r.owner = 3;
    r.slotKind = kind;
    std::strncpy(r.nodeName, node, sizeof r.nodeName);
    std::strncpy(reinterpret_cast<char*>(r.data), model, sizeof r.data);
    return r;
  }

private:
  FakeGraphicsHost host_;
  std::vector<ByteVector> files_;
  std::vector<std::string> mounted_;
};

TEST_F(PartyModelTest, AMemberWearsItsArmourWeaponAccessoriesAndAttachments) {
  File("armour20.it3", "body20", {"Null_tg_Rhand", "Null_shield", "Null_back", "Null_hip"});
  File("armourdef.it3", "bodydef", {"Null_tg_Rhand"});
  File("sword.it3", "sword", {"edge"});
  File("ring.it3", "ring", {"gem"});
  Record(0, 0xFFFF, 0, "", "armourdef.it3");
  Record(1, 20, 0, "", "armour20.it3");
  Record(2, 31, 1, "Null_tg_Rhand", "sword.it3");
  Record(3, 0xFFFF, 3, "Null_shield", "ring.it3");
  Record(4, 30, 4, "Null_back", "\x01");
  Record(5, 0xFFFF, 4, "Null_hip", "\x01");   // slot 1 is taken by then
  Record(6, 0xFFFF, 4, "Null_hip", "\x02");
  Record(7, 0xFFFF, 4, "Null_hip", "\x04");   // no such slot
  Record(8, 20, 0, "", "armour20.it3").owner = 4;  // another member's

  // The worn weapon 30 is a copy of item 31: its models are 31's.
  std::vector<ItemRecord> items(kItemRecordCount);
  items[30].id = 31;
  game.items.records = items.data();

  main.members[2] = WearingBlock(30, 20, -1, 7);
  std::strcpy(reinterpret_cast<char*>(game.partyChars.entries[2].params), "Hero");
  ModelNode* source = mt::Root("def");
  mt::Child(source, "Null_tg_Rhand");
  FakePlayer p("Hero");
  p.kind = 1;
  p.typeCode = 3;
  p.SetupCharacterModel(source);
  ModelNode* model = p.motion.model;
  ASSERT_NE(model, nullptr);
  EXPECT_STREQ(model->m_name, "body20") << "the worn armour, not the default";
  ModelNode* hand = Named(model, "Null_tg_Rhand");
  ASSERT_NE(hand, nullptr);
  ASSERT_EQ(hand->m_numchild, 1);
  EXPECT_STREQ(hand->m_child[0]->m_name, "#ADDON");
  EXPECT_NE(FindModelNode(hand, "edge", 0), nullptr);
  ModelNode* shield = Named(model, "Null_shield");
  ASSERT_EQ(shield->m_numchild, 1) << "no accessory record for 7: the default";
  EXPECT_STREQ(shield->m_child[0]->m_name, "#ADDAON");
  EXPECT_EQ(p.attachNodes[0], nullptr);
  EXPECT_EQ(p.attachNodes[1], Named(model, "Null_back"));
  EXPECT_EQ(p.attachNodes[2], Named(model, "Null_hip"));
  EXPECT_EQ(p.attachNodes[3], nullptr);
  EXPECT_EQ(p.weaponNodes[0], hand);
  EXPECT_EQ(p.weaponNodes[1], shield);

  // Attaching again replaces the add-on rather than adding a second.
  p.AttachWeaponModel(2);
  EXPECT_EQ(hand->m_numchild, 1);

  // Nothing worn: the owner's default armour.
  main.members[2].equipIds[1] = 9;
  p.SetupCharacterModel(source);
  EXPECT_STREQ(p.motion.model->m_name, "bodydef");
  // With the area item in effect its armour record is worn whatever the member wears.
  Record(9, 735, 0, "", "armour20.it3");
  main.ActiveFieldItem = 735;
  main.areaItemMark = 1;
  p.SetupCharacterModel(source);
  EXPECT_STREQ(p.motion.model->m_name, "body20");

  p.ReleaseCharModel();
  game.items.records = nullptr;
  mt::Free(source);
}

// The kind's face pictures are shared by every character of the kind: a
// member's own model keeps them loaded and kept through level releases.
TEST_F(PartyModelTest, AMembersModelKeepsItsKindsFacePictures) {
  File("armourdef.it3", "bodydef", {});
  Record(0, 0xFFFF, 0, "", "armourdef.it3");
  TestKind kind(game, "pc03", "body");
  CTexMgr& tex = game.global->tex_mgr;
  std::strcpy(tex.names_[12], "face");
  tex.refs_[12] = 1;
  kind.Face(1, 12);
  kind.Face(-1, 13);
  main.members[2] = WearingBlock(-1, -1, -1, -1);
  std::strcpy(reinterpret_cast<char*>(game.partyChars.entries[2].params), "Hero");
  FakePlayer p("Hero");
  p.kind = 1;
  p.typeCode = 3;
  p.objectSetTable = &game.objectSets;
  p.motion.objectSetIndex = kind.kind;
  ModelNode* source = mt::Root("def");
  p.SetupCharacterModel(source);
  EXPECT_STREQ(p.motion.model->m_name, "bodydef");
  EXPECT_EQ(kind.set->faces[0].texture, 12);
  EXPECT_EQ(tex.refs_[12], 1);
  EXPECT_EQ(tex.marks_[12], 2) << "kept at level 1";
  EXPECT_EQ(tex.marks_[13], 0) << "an entry with a negative id is no face";

  p.ReleaseCharModel();
  p.motion.objectSetIndex = -1;
  mt::Free(source);
  tex.names_[12][0] = '\0';
  tex.refs_[12] = 0;
  tex.marks_[12] = 0;
}

}  // namespace
