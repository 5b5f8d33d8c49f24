// Model drawing on the headless recorder: flat and tree draws, the model
// draw list and its flushes, layer fades, fog, render states around every
// draw, skin palettes and the debug figures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/device/fog.h"
#include "graphics/device/graphic_system.h"
#include "core/file/file_system.h"
#include "graphics/texture/draw_2d.h"
#include "model/bone_setup.h"
#include "model/mesh_prep.h"
#include "model/model_update.h"
#include "platform/file.h"
#include "tests/support/model_draw_fixture.h"
#include "tests/support/model_writer.h"

namespace {

constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// Wraps drawing and flushing with one pair of cameras. Nodes are told apart by the x of their
// world matrix, and reading the recorded draws uses them up: the next read gives what was recorded
// since.
class DrawModelTest : public ModelDrawTest {
protected:
  // A flattened model of drawable nodes at x = 1, 2, ...
  ModelNode* FlatModel(const std::vector<const char*>& names) {
    // The root gets no mesh, so m_drawnodes[0] is the first name given, at x = 1. Flattening comes
    // last because it builds the list from the nodes present at that moment.
    ModelNode* root = NewModel("root");
    float x = 1.0f;
    for (const char* name : names) GiveMesh(Add(root, name), x++);
    Flatten(root);
    return root;
  }
  int32_t Draw(ModelNode* root, const Vec4* mul = nullptr, const Vec4* add = nullptr, uint32_t mask = kAllBits,
               const Vec4* addOverride = nullptr) {
    return DrawModel(root, nullptr, &view_, &projection_, nullptr, mask, mul, add, -1, -1, addOverride);
  }
  void Flush(int32_t pass) { FlushModelDrawList(nullptr, &view_, &projection_, nullptr, pass); }
  // Reads through Draws(), so a second call without drawing in between comes back empty.
  std::vector<float> DrawnX() {
    std::vector<float> xs;
    for (const SeenDraw& d : Draws()) xs.push_back(X(d.world));
    return xs;
  }

  Mat44 view_ = Mat44{}.SetIdentity();
  Mat44 projection_ = Mat44{}.SetIdentity();
};

void ExpectVec(const Vec4& got, const Vec4& want) {
  EXPECT_FLOAT_EQ(got.x, want.x);
  EXPECT_FLOAT_EQ(got.y, want.y);
  EXPECT_FLOAT_EQ(got.z, want.z);
  EXPECT_FLOAT_EQ(got.w, want.w);
}

TEST_F(DrawModelTest, FlatDrawCombinesTheDrawsColoursWithEachNodes) {
  ModelNode* root = FlatModel({"a", "own"});
  ModelNode* a = root->m_drawnodes[0];
  ModelNode* own = root->m_drawnodes[1];
  a->m_colmul = {0.5f, 1.0f, 1.0f, 0.5f};
  a->m_coladd = {0.25f, 0.0f, 0.0f, 0.0f};
  // With this state the node's colours are taken as they are, and the draw's mul and add do not
  // touch them. The other node gets the product and the sum: green 1.0 * 0.5 = 0.5, and addend
  // 0.25 + 0 red, 0 + 0.125 green.
  own->m_state |= kStateOwnColours;
  own->m_colmul = {0.25f, 0.25f, 0.25f, 1.0f};
  own->m_coladd = {0.0f, 0.0f, 0.5f, 0.0f};
  const Vec4 mul = {1.0f, 0.5f, 1.0f, 1.0f};
  const Vec4 add = {0.0f, 0.125f, 0.0f, 0.0f};

  EXPECT_EQ(Draw(root, &mul, &add), 1);
  const std::vector<SeenDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(X(draws[0].world), 1.0f);
  ExpectVec(draws[0].mul, {0.5f, 0.5f, 1.0f, 0.5f});
  ExpectVec(draws[0].add, {0.25f, 0.125f, 0.0f, 0.0f});
  ExpectVec(draws[1].mul, {0.25f, 0.25f, 0.25f, 1.0f});
  ExpectVec(draws[1].add, {0.0f, 0.0f, 0.5f, 0.0f});
  EXPECT_EQ(root->m_drawframe, gs->frame_counter);

  // A render group that takes the override replaces the addend with it, or
  // with the node's own addend when no override is given.
  gs->model_groups[0].addend_override = 1;
  const Vec4 flash = {1.0f, 1.0f, 1.0f, 0.0f};
  Draw(root, &mul, &add, kAllBits, &flash);
  ExpectVec(Draws()[0].add, flash);
  Draw(root, &mul, &add);
  // The draw's 0.125 green is gone: in such a group the addend passed to the draw is not added
  // even when no override is given.
  ExpectVec(Draws()[0].add, a->m_coladd);
}

// A node is drawn if it has no attributes or shares one with the mask, is ready and updated, is
// not shadow geometry, and, in restricted drawing, carries 0x1000000. Each refusing row breaks one
// of these and leaves the rest in order.
TEST_F(DrawModelTest, WhichNodesAFlatDrawDraws) {
  const struct {
    const char* what;
    const char* name;
    uint32_t attr;
    uint32_t mask;
    uint8_t restricted;
    uint8_t ready;
    uint32_t state;
    bool drawn;
  } cases[] = {
      {"no attributes, any mask", "n", 0, 0, 0, 1, kStateUpdated, true},
      {"attributes outside the mask", "n", 0x10, 0x1, 0, 1, kStateUpdated, false},
      {"an attribute in the mask", "n", 0x10, 0x10, 0, 1, kStateUpdated, true},
      {"restricted, not allowed", "n", 0, kAllBits, 1, 1, kStateUpdated, false},
      {"restricted, allowed", "n", 0x1000000, kAllBits, 1, 1, kStateUpdated, true},
      {"not prepared", "n", 0, kAllBits, 0, 0, kStateUpdated, false},
      {"not updated this frame", "n", 0, kAllBits, 0, 1, 0, false},
      {"a shadow volume's geometry", "SHADOW:n", 0, kAllBits, 0, 1, kStateUpdated, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelNode* root = FlatModel({c.name});
    ModelNode* node = root->m_drawnodes[0];
    node->m_attr = c.attr;
    node->m_ready = c.ready;
    node->m_state = c.state;
    gs->restricted_draw = c.restricted;
    // The result stays 1 when the model's one node is skipped; it tells that the draw ran, not
    // that something was drawn.
    EXPECT_EQ(Draw(root, nullptr, nullptr, c.mask), 1);
    EXPECT_EQ(Draws().size(), c.drawn ? 1u : 0u);
    // gs outlives the row, so the restriction is lifted before the next model is built.
    gs->restricted_draw = 0;
    ReleaseRoots();
  }
}

TEST_F(DrawModelTest, NothingIsRecordedWhileDrawingIsOff) {
  ModelNode* root = FlatModel({"a"});
  gs->frame_counter = 77;
  // Besides a mask of 0, one holding just these two bits also counts as drawing switched off.
  for (const uint32_t mask : {0u, uint32_t{kDrawCue0Open | kDrawCue0Closed}}) {
    SCOPED_TRACE(mask);
    const uint32_t kept = DrawMask;
    DrawMask = mask;
    EXPECT_EQ(Draw(root), 0);
    // Put back before the checks, since the mask is global and would silence later tests.
    DrawMask = kept;
    EXPECT_EQ(Draws().size(), 0u);
    EXPECT_EQ(root->m_drawframe, 77u) << "the frame is stamped first";
  }
}

TEST_F(DrawModelTest, DeferredNodesAreQueuedAndFlushedByPass) {
  ModelNode* root = FlatModel({"now", "first", "second"});
  ModelNode* first = root->m_drawnodes[1];
  ModelNode* second = root->m_drawnodes[2];
  first->m_attr = kAttrDeferred;
  first->m_pass = 1;
  second->m_attr = kAttrDeferred;
  second->m_pass = 0;
  // Unlike an immediate draw, queueing does not ask for this state. The node's draw at x = 3 comes
  // out of the flush of pass 0.
  second->m_state &= ~kStateUpdated;  // queued all the same

  Draw(root);
  EXPECT_EQ(DrawnX(), std::vector<float>{1.0f});
  EXPECT_EQ(GetModelDrawList().count, 2);
  Flush(2);
  EXPECT_TRUE(Draws().empty());
  Flush(0);
  EXPECT_EQ(DrawnX(), std::vector<float>{3.0f});
  Flush(0);
  EXPECT_EQ(DrawnX(), std::vector<float>{3.0f}) << "a flush leaves the list as it is";
  // A new frame number before the flush of pass 1 lets the check tell a stamp made by the flush
  // from the one made when the entries were queued.
  gs->frame_counter = 91;
  Flush(1);
  EXPECT_EQ(DrawnX(), std::vector<float>{2.0f});
  EXPECT_EQ(second->m_drawframe, 91u) << "every entry is stamped, whatever its pass";

  ResetModelDrawList();
  Flush(0);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(DrawModelTest, The256thSubmissionIsLost) {
  ModelNode* root = FlatModel({"a"});
  ModelNode* node = root->m_drawnodes[0];
  uint8_t block[128] = {};
  const Mat44 m = Mat44{}.SetIdentity();
  const Vec4 last = {0.5f, 0.5f, 0.5f, 1.0f};
  // Only the 256th submission carries a colour, so the slot it lands in can be recognised. The
  // others pass null, which is stored as 1.0.
  for (int i = 0; i < 256; ++i) SubmitModelDraw(node, block, &m, &m, i == 255 ? &last : nullptr, nullptr, 0);
  const ModelDrawList& list = GetModelDrawList();
  // The counts stop at 255 while slot 255 is still written: the overflow goes to a spare slot that
  // the count does not cover, so the flush draws 255 entries and never the lost one.
  EXPECT_EQ(list.count, 255);
  EXPECT_EQ(list.blockCount, 255);
  EXPECT_EQ(list.pairCount, 255);
  EXPECT_EQ(list.entries[255].colourMul.x, 0.5f) << "the last slot takes the overflow";
  EXPECT_EQ(list.entries[254].colourMul.x, 1.0f);
  Flush(0);
  EXPECT_EQ(Draws().size(), 255u);
}

// Works on an unflattened model, where the draw walks the children itself. Hiding a node drops its
// mesh but not the branch below it, so x = 2 appears without x = 1.
TEST_F(DrawModelTest, TreeDrawSkipsAHiddenNodeButVisitsItsChildren) {
  ModelNode* root = NewModel("root");
  ModelNode* hidden = Add(root, "hidden");
  GiveMesh(hidden, 1.0f);
  hidden->m_attr = kAttrHidden;
  GiveMesh(Add(hidden, "child"), 2.0f);
  ModelNode* deferred = Add(root, "deferred");
  GiveMesh(deferred, 3.0f);
  deferred->m_attr = kAttrDeferred;
  deferred->m_pass = 3;
  // Half of the full 30; a flat draw would scale alpha to 0.5 with it.
  deferred->m_fade = 15;

  EXPECT_EQ(Draw(root), 1);
  EXPECT_EQ(DrawnX(), std::vector<float>{2.0f});
  ASSERT_EQ(GetModelDrawList().count, 1);
  EXPECT_EQ(GetModelDrawList().entries[0].colourMul.w, 1.0f) << "a tree draw queues without the fade";
}

TEST_F(DrawModelTest, AHiddenLayerFadesOutOverThirtyDrawsOrAtOnceWithSnap) {
  ModelNode* root = NewModel("map", "mp1000");
  GiveMesh(Add(root, "wall"), 1.0f);
  Flatten(root);
  ModelNode* wall = root->m_drawnodes[0];
  // Ties the node to the cell of index 3, whose box runs from 0 to 10 on each axis. The camera at
  // x = 5 sees the layer and at x = 50 does not.
  wall->m_layer = 3;
  const ByteVector cells = CdlBody({{.index = 3, .linked = {3}, .boxMin = {0, 0, 0}, .boxMax = {10, 10, 10}}});
  root->m_cdl = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(cells.size()), "CDL"));
  std::memcpy(root->m_cdl, cells.data(), cells.size());
  const Vec4 inside = {5, 5, 5, 0}, outside = {50, 5, 5, 0};

  gs->camera_point = outside;
  // Fade counts down from 30 and alpha is fade / 30: 29/30 after the first draw, 0 on the
  // thirtieth. That last one is still recorded at alpha 0, and the draw after it is the first to
  // leave the node out.
  for (int i = 1; i <= 30; ++i) {
    Draw(root);
    const std::vector<SeenDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u) << "draw " << i;
    EXPECT_FLOAT_EQ(draws[0].mul.w, static_cast<float>(30 - i) / 30.0f) << "draw " << i;
  }
  Draw(root);
  EXPECT_TRUE(Draws().empty()) << "faded out";
  EXPECT_EQ(gs->cells_active, 0) << "valid for the one draw only";

  gs->camera_point = inside;
  Draw(root);
  EXPECT_FLOAT_EQ(Draws()[0].mul.w, 1.0f / 30.0f) << "and back in one step a draw";
  // Snap skips the steps: the fade goes from 1 straight to 30. When the layer is hidden again the
  // node is left out at once and its fade is not counted down, hence the 30 below.
  gs->visibility_snap = 1;
  Draw(root);
  EXPECT_FLOAT_EQ(Draws()[0].mul.w, 1.0f) << "snapped in";
  gs->camera_point = outside;
  Draw(root);
  EXPECT_TRUE(Draws().empty()) << "snapped out";
  EXPECT_EQ(wall->m_fade, 30) << "a snapped-out node keeps its fade";

  gs->visibility_freeze = 1;
  // A part-way fade, so that the full alpha below shows that frozen cells ignore or reset it
  // instead of going on from 4.
  wall->m_fade = 4;
  Draw(root);
  EXPECT_FLOAT_EQ(Draws()[0].mul.w, 1.0f) << "frozen cells show every layer";
  // Both switches live in the shared gs and would change the fades of later draws.
  gs->visibility_freeze = 0;
  gs->visibility_snap = 0;
}

TEST_F(DrawModelTest, AFogsetRootSetsTheFog) {
  const struct {
    const char* name;
    bool child;
    // The name must begin with a small f; the rest of "fogset" matches in either case and more may
    // follow. The node must also be the root, as the last row shows.
    bool sets;
  } cases[] = {{"fogset", false, true}, {"fOGSET01", false, true}, {"Fogset", false, false},
               {"fogse", false, false}, {"fogset", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.child ? " as a child" : ""));
    // Starts each row from a known range of 0 to 100, so a row that sets nothing must still read
    // -1/100 and 100.
    SetFog(Vec4{}, 0.0f, 100.0f, 0.0f);
    ModelNode* root = NewModel("root");
    ModelNode* fog = c.child ? Add(root, c.name) : root;
    CopyCut(fog->m_name, c.name);
    fog->m_lightcolor = {0.25f, 0.5f, 0.75f, 1.0f};
    fog->m_lightparam = {0.0f, 0.0f, 10.0f, 30.0f};
    fog->m_lightpower = 0.5f;
    Draw(root);
    // The first value is -1 / (far - near): 10 and 30 give -1/20. The second is far itself.
    EXPECT_FLOAT_EQ(gs->fog[0], c.sets ? -1.0f / 20.0f : -1.0f / 100.0f);
    EXPECT_FLOAT_EQ(gs->fog[1], c.sets ? 30.0f : 100.0f);
    EXPECT_FLOAT_EQ(gs->fog[3], c.sets ? 0.5f : 0.0f);
    EXPECT_FLOAT_EQ(gs->fog_color[1], c.sets ? 0.5f : 0.0f);
    ReleaseRoots();
  }
  // With near equal to far that division would be by zero, so the slope is set to 0.
  SetFog(Vec4{}, 25.0f, 25.0f, 1.0f);
  EXPECT_EQ(gs->fog[0], 0.0f) << "near equal to far leaves no range";
  EXPECT_EQ(gs->fog[1], 25.0f);
}

TEST_F(DrawModelTest, RenderStatesAreRestoredAfterEveryDraw) {
  gs->SetRenderState(7, 1, 0);  // depth test and compare on, so that 5 and 8 are recorded
  gs->SetRenderState(9, 1, 0);
  gs->SetRenderState(5, 1, 0);
  // The cache drops a state that is already in force, so the start must differ from all compares
  // in the table, or the change would not be recorded.
  gs->SetRenderState(8, 5, 0);  // a compare no node asks for
  gs->SetRenderState(2, 0, 0);  // alpha test off, so that each part's is recorded
  enum Path { kFlat, kTree, kFlush };
  const struct {
    Path path;
    uint32_t attr;
    uint32_t zfunc;
    uint32_t alphaRef;
    // Depth function 1 is recorded as compare 0, while 2, 3 and 4 keep their number. Function 0
    // asks for no compare.
    int32_t compare;  // recorded before the draw, -1 none
    bool depthWriteOff;
  } cases[] = {
      {kFlat, 0, 0, 0, -1, false},          {kFlat, kAttrNoDepthWrite, 2, 100, 2, true},
      {kFlat, 0, 4, 0, 4, false},           {kTree, kAttrNoDepthWrite, 3, 63, 3, true},
      {kFlush, kAttrNoDepthWrite, 1, 31, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "path " << c.path << " attr " << c.attr << " zfunc " << c.zfunc);
    ModelNode* root = NewModel("root");
    ModelNode* node = Add(root, "n");
    GiveMesh(node, 1.0f);
    if (c.path != kTree) Flatten(root);
    node->m_attr = c.attr | (c.path == kFlush ? uint32_t{kAttrDeferred} : 0u);
    node->m_zfunc = c.zfunc;
    node->m_alpharef = c.alphaRef;
    // Taken after the setup and before the draw, as the state that each of the three paths has to
    // give back.
    const RenderStateCache before = gs->render_states;
    Mark();
    Draw(root);
    if (c.path == kFlush) Flush(0);
    const std::vector<SeenDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    bool compared = false, unwritten = false, part_ref = false;
    // Looks for a match among the states recorded ahead of the draw, since one state may be set
    // more than once. An alpha reference of 0 falls back to 15.
    for (const CueRenderState& s : draws[0].states) {
      compared = compared || (s.state == 8 && s.value1 == c.compare);
      unwritten = unwritten || (s.state == 5 && s.value1 == 0);
      part_ref = part_ref || (s.state == 2 && s.value2 == static_cast<int32_t>(c.alphaRef != 0 ? c.alphaRef : 15));
    }
    EXPECT_EQ(compared, c.compare >= 0);
    EXPECT_EQ(unwritten, c.depthWriteOff);
    EXPECT_TRUE(part_ref) << "the part's alpha test takes the node's reference";
    for (int state : {0, 2, 5, 6, 8}) {
      EXPECT_EQ(gs->render_states.value1[state], before.value1[state]) << "state " << state;
      EXPECT_EQ(gs->render_states.value2[state], before.value2[state]) << "state " << state;
    }
    EXPECT_EQ(gs->alpha_ref[0], 15);
    EXPECT_EQ(gs->alpha_ref[1], 240);
    EXPECT_EQ(gs->model_nesting, 0);
    EXPECT_EQ(gs->model_shade, 0);
    // A flush does not empty the list, and its entries still point at nodes, so it is reset before
    // the nodes are released.
    ResetModelDrawList();
    ReleaseRoots();
  }
}

TEST_F(DrawModelTest, ATreeDrawnWhileAFlatDrawRunsDrawsNoChildren) {
  // A node callback draws a tree of its own, as an attached model would.
  static ModelNode* attached;
  static const Mat44* camera;
  attached = NewModel("attached");
  GiveMesh(attached, 5.0f);
  GiveMesh(Add(attached, "child"), 6.0f);
  camera = &view_;
  ModelNode* root = FlatModel({"a"});
  // The callback is a plain function pointer, so the lambda can capture nothing; the tree and the
  // camera reach it through statics.
  root->m_drawnodes[0]->m_drawcb = [](const Mat44*, const Mat44*, const Mat44*, void*, uint32_t, const Vec4*,
                                      const Vec4*) {
    DrawModel(attached, nullptr, camera, camera, nullptr, kAllBits, nullptr, nullptr, -1, -1, nullptr);
  };
  Draw(root);
  // The node's mesh comes first, then its callback draws the attached root at x = 5. The child at
  // x = 6 is missing because the outer flat draw is still running.
  EXPECT_EQ(DrawnX(), (std::vector<float>{1.0f, 5.0f}));
  EXPECT_EQ(gs->model_nesting, 0);
  Draw(attached);
  EXPECT_EQ(DrawnX(), (std::vector<float>{5.0f, 6.0f})) << "on its own it draws its children";
}

TEST_F(DrawModelTest, ALinkedSkinUploadsThePaletteOfItsLink) {
  ModelNode* root = NewModel("root");
  ModelNode* body = Add(root, "body");
  CpMCObj* mesh = GiveMesh(body, 1.0f, {TrianglePack({1, 2})}, 2);
  ASSERT_EQ(mesh->usesBones, 1);
  BoneSet* own = GiveSkin(body, 2, 10.0f);
  ModelNode* other = Add(root, "other");
  GiveSkin(other, 2, 50.0f);
  Flatten(root);

  Draw(root);
  // Bones start at the given x and go up by one, so bone 1 of the skin at 10 sits at 11.
  EXPECT_EQ(X(mesh->boneMatrices[1]), 11.0f) << "its own palette";
  // From here the palette comes from the other node's skin, at 50 and 51. With two bones, slot 2
  // is not written and keeps x = 0.
  own->linkNode = other;
  Draw(root);
  EXPECT_EQ(X(mesh->boneMatrices[0]), 50.0f);
  EXPECT_EQ(X(mesh->boneMatrices[1]), 51.0f);
  EXPECT_EQ(X(mesh->boneMatrices[2]), 0.0f) << "the identity after the bones stays";
  Draws();
}

TEST_F(DrawModelTest, AMirroredEntryFlushesWithItsOwnMatricesOrTheGivenCamera) {
  ModelNode* root = FlatModel({"mirror"});
  ModelNode* node = root->m_drawnodes[0];
  node->m_group = 2;
  node->m_attr = kAttrDeferred;
  MatTranslation(view_, 0.0f, 7.0f, 0.0f);
  MatTranslation(projection_, 0.0f, 0.0f, 9.0f);
  // Another entry's matrices left in the last pair slot.
  ModelDrawList& list = GetModelDrawList();
  // A decoy: if the missing pair were used as an index to this slot, the draw would show -1 and
  // not the flush's 7 and 9.
  MatTranslation(list.pairs[kModelDrawLast][0], 0.0f, -1.0f, 0.0f);
  MatTranslation(list.pairs[kModelDrawLast][1], 0.0f, 0.0f, -1.0f);

  // With this order in force the queued entry gets no pair of matrices, as the assertion after the
  // draw shows.
  gs->face_order = 1;
  gs->SetRenderState(0, 1, 0);
  Draw(root);
  ASSERT_EQ(list.entries[0].pair, kModelDrawNone);
  Mat44 own_view, own_projection;
  MatTranslation(own_view, 0.0f, 3.0f, 0.0f);
  MatTranslation(own_projection, 0.0f, 0.0f, 4.0f);
  // The second entry is submitted with the order back at 0 and keeps its own two matrices. The
  // flush must therefore switch the order for the first entry and undo it before the second.
  gs->face_order = 0;
  SubmitModelDraw(node, nullptr, &own_view, &own_projection, nullptr, nullptr, 0);
  Draws();
  Flush(0);
  const std::vector<SeenDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].view.m[13], 7.0f) << "no pair: the flush's camera";
  EXPECT_EQ(draws[0].projection.m[14], 9.0f);
  EXPECT_EQ(draws[1].view.m[13], 3.0f);
  EXPECT_EQ(draws[1].projection.m[14], 4.0f);
  bool culled = false, blended = false;
  for (const CueRenderState& s : draws[0].states) {
    culled = culled || (s.state == 6 && s.value1 == 2);
    blended = blended || (s.state == 0 && s.value1 == 0);
  }
  EXPECT_TRUE(culled);
  EXPECT_TRUE(blended);
  // The first entry set state 6 to 2. Had it stayed, later draws would inherit the mirrored
  // setting.
  EXPECT_EQ(gs->render_states.value1[6], 0);
  EXPECT_EQ(gs->face_order, 0) << "given back after each entry";
}

TEST_F(DrawModelTest, TheCullingHookSeesEachNodesSphere) {
  ModelNode* root = FlatModel({"near", "far"});
  // The centre is local to the node. The hook should see it moved by the world matrix, 0.5 + 1 and
  // 0.5 + 2, with the radius still 2.
  for (int i = 0; i < 2; ++i) root->m_drawnodes[i]->m_bsphere = {0.5f, 0.0f, 0.0f, 2.0f};
  static std::vector<Vec4> seen;
  seen.clear();
  // The node's asking has no query; mesh drawing asks again for each part.
  GetMeshDrawHooks().cull = [](const Vec4* sphere, const void* query, void* user) -> int32_t {
    EXPECT_EQ(user, reinterpret_cast<void*>(0x55));
    if (query == nullptr) seen.push_back(*sphere);
    // 1 keeps the node and 0 drops it, so the limit at x = 2 lets the sphere at 1.5 through and
    // stops the one at 2.5.
    return sphere->x < 2.0f ? 1 : 0;
  };
  GetMeshDrawHooks().cull_user = reinterpret_cast<void*>(0x55);
  Draw(root);
  ASSERT_EQ(seen.size(), 2u);
  ExpectVec(seen[0], {1.5f, 0.0f, 0.0f, 2.0f});
  ExpectVec(seen[1], {2.5f, 0.0f, 0.0f, 2.0f});
  EXPECT_EQ(DrawnX(), std::vector<float>{1.0f});
}

TEST_F(DrawModelTest, NodeCallbacksGetTheColoursWithoutTheFade) {
  static std::vector<std::pair<float, Vec4>> calls;
  calls.clear();
  // Keeps the world x and the multiplier of each call. The mask arrives as given to the draw,
  // 0x30, and not narrowed to the node's attribute.
  const ModelDrawCallback callback = [](const Mat44* world, const Mat44*, const Mat44*, void*, uint32_t mask,
                                        const Vec4* mul, const Vec4*) {
    EXPECT_EQ(mask, 0x30u);
    calls.push_back({world->m[12], *mul});
  };
  ModelNode* root = FlatModel({"a"});
  ModelNode* a = root->m_drawnodes[0];
  a->m_fade = 15;
  a->m_drawcb = callback;
  a->m_attr = 0x10;
  const Vec4 half = {1.0f, 1.0f, 1.0f, 0.5f};
  Draw(root, &half, nullptr, 0x30);
  // 0.5 from the draw times 15/30 from the fade. The callback gets the 0.5 alone, so it has to
  // apply a fade itself if it wants one.
  EXPECT_FLOAT_EQ(Draws()[0].mul.w, 0.25f) << "drawn at half fade";
  a->m_attr = 0x20000000;  // outside the mask: not drawn, the callback still runs
  Draw(root, &half, nullptr, 0x30);
  EXPECT_TRUE(Draws().empty());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, 1.0f);
  EXPECT_EQ(calls[0].second.w, 0.5f);
  EXPECT_EQ(calls[1].second.w, 0.5f);

  // A tree draw passes the draw's colours unless the node's animation keys
  // and passes on its own.
  calls.clear();
  ModelNode* tree = NewModel("tree");
  // Has no mesh, so the calls also show that a callback runs without one. Its world matrix is set
  // by hand because no update runs here.
  ModelNode* keyed = Add(tree, "keyed");
  keyed->m_drawcb = callback;
  keyed->m_colmul = {0.5f, 0.5f, 0.5f, 0.5f};
  MatTranslation(keyed->m_world, 4.0f, 0.0f, 0.0f);
  Draw(tree, &half, nullptr, 0x30);
  CreateNodeAnim(keyed);
  // Once the colour is keyed and inherits, the callback gets the product: 0.5 * 1.0 for x and 0.5
  // * 0.5 = 0.25 for w. Before that the node's own 0.5 was left out.
  keyed->m_anim->colourMulOn = 1;
  keyed->m_anim->colourMulInherit = 1;
  Draw(tree, &half, nullptr, 0x30);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].second.x, 1.0f);
  EXPECT_EQ(calls[1].second.x, 0.5f);
  EXPECT_EQ(calls[1].second.w, 0.25f);
}

TEST_F(DrawModelTest, TheCollisionDisplayDrawsVolumesAsLineFigures) {
  gs->debug_texture = tex->Create("dbg", 32, 32, nullptr, nullptr, 0, 0);
  ASSERT_GE(gs->debug_texture, 0);
  ModelNode* root = NewModel("root");
  ModelNode* box = Add(root, "box");
  GiveMesh(box, 10.0f);
  // This attribute keeps the node's mesh from being drawn at all; the line figures come from
  // m_bbox.
  box->m_attr = kAttrCollisionBox;
  box->m_bbox[0] = {-1.0f, -1.0f, 0.0f, 0.0f};
  box->m_bbox[1] = {1.0f, 1.0f, 2.0f, 0.0f};
  Draw(root);
  EXPECT_TRUE(Draws().empty()) << "switched off";

  gs->debug_collision = 1;
  Draw(root);
  std::vector<std::pair<uint8_t, uint32_t>> figures;
  const CommandCue& cue = gs->cues.cue[0];
  // Walks the commands from the start of the cue up to the write position and keeps line strips,
  // so other recorded draws do not disturb the comparison.
  for (int32_t i = 0; i != cue.write; ++i) {
    const ::CueCommand& c = cue.commands[i];
    if (c.code != kCueDraw || c.payload == nullptr) continue;
    const auto& d = *static_cast<const CueDraw*>(c.payload);
    if (d.primitive == kPrimLineStrip) figures.push_back({d.primitive, d.index_count});
  }
  // Ten points are two closed rings of five, joined by one upright edge. The other three uprights
  // take two points each, which makes six.
  const std::vector<std::pair<uint8_t, uint32_t>> want = {{kPrimLineStrip, 10}, {kPrimLineStrip, 6}};
  EXPECT_EQ(figures, want) << "the box's rings and its three other edges";
  gs->debug_collision = 0;
  tex->Release(gs->debug_texture, 1);
  Mark();
}

TEST_F(DrawModelTest, TheTitleModelDrawsEachDrawableNodeOnceWithTheFadeColour) {
  // "system/title.it3" of the sample data, loaded as the title loads it and
  // drawn as it draws it: at the fade level 128, then passes 0 to 2.
  const ByteVector file = SampleTitleModel();
  // The file is mounted in memory and must be there before the load. It is unmounted before the
  // result is checked, so a failed load leaves no mount behind.
  FileSystemInit();
  host.paths.Init();
  host.paths.SetObjDir("/kestrova-draw-test");
  platform::MountMemoryFile("/kestrova-draw-test/system/title.it3", file.data(), file.size());
  ModelNode* root = NewModel("");
  const int loaded = CNL_OnMem(root, "system/title.it3", 0, 0, 0, 0, 0, 1, 0, 0);
  platform::UnmountMemoryFile("/kestrova-draw-test/system/title.it3");
  ASSERT_EQ(loaded, 1);
  // The order matters: buffers are prepared and the tree is flattened before the update, and the
  // update must come before the draw, since a flat draw skips nodes not updated.
  SetupModelBones(root);
  PrepareModelBuffers(root, 1, 0, 0);
  FlattenModelTree(root, nullptr, 0, 0, 0);
  const Mat44 identity = Mat44{}.SetIdentity();
  UpdateModel(root, &identity, &view_, nullptr, 12.0f, nullptr, 0);
  ASSERT_EQ(root->m_numdrawnode, 3);

  const float f = 128.0f / 255.0f;
  const Vec4 fade = {f, f, f, 1.0f};
  Mark();
  EXPECT_EQ(Draw(root, &fade), 1);
  std::vector<SeenDraw> draws = Draws();
  // Adds what the three flushes draw to the immediate draws. The total of three shows that a
  // deferred node is not also drawn at once.
  for (int32_t pass = 0; pass < 3; ++pass) {
    Flush(pass);
    for (const SeenDraw& d : Draws()) draws.push_back(d);
  }
  ASSERT_EQ(draws.size(), 3u) << "one mesh draw per drawable node";
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(root->m_drawnodes[i]->m_name);
    // Compares bytes, so the matrix must reach the draw exactly as the update left it.
    EXPECT_EQ(std::memcmp(draws[static_cast<size_t>(i)].world.m, root->m_drawnodes[i]->m_world.m, sizeof(Mat44)), 0);
    ExpectVec(draws[static_cast<size_t>(i)].mul, fade);
  }
  ReleaseRoots();
  FileSystemExit();
}

TEST_F(DrawModelTest, ResettingTheListClearsTheConstantCache) {
  ModelNode* root = FlatModel({"a"});
  root->m_drawnodes[0]->m_attr = kAttrDeferred;
  Draw(root);
  ConstantCacheEntry* entry = GetConstantCacheEntry(kStagePixel, 0);
  ASSERT_NE(entry, nullptr);
  // Marks the cache slot as filled, so the 0 at the end must come from the reset.
  entry->bytes = 16;
  EXPECT_EQ(ResetModelDrawList(), 0);
  EXPECT_EQ(GetModelDrawList().count, 0);
  EXPECT_EQ(entry->bytes, 0u);
}

}  // namespace
