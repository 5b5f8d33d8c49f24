// Binding a map model: the prefix lists (a list's prefix "@CA_" takes the
// nodes whose names begin with "CA_") with their filter, order and
// nesting rule, the visible nodes, the second model, the light, and the
// release by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "field/arrangement.h"
#include "field/map_model.h"
#include "field/map_record.h"
#include "game/scene/game_main.h"
#include "model/col_tree.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/node_anim.h"
#include "platform/file.h"
#include "tests/model/model_file_fixture.h"
#include "tests/support/arb_writer.h"
#include "tests/support/map_model_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_game.h"

namespace {

// Set in m_attr while a node is not drawn. Binding clears it on the base node and on the whole
// subtree of each listed SHADE node.
constexpr uint32_t kHidden = 0x20;
// The CA, CM, CH, CHS, CL and WL lists of these tests hold nodes that carry this bit; the SHADE
// list takes nodes without it too.
constexpr uint32_t kCollision = 0x04;

// The fixture serves model files from memory under the model folder and binds them into the map
// record of a real GameMain, whose lists, lights and names the tests then read.
class MapModelTest : public ModelFileTest {
protected:
  // The record's own name is passed because a release with any other name does nothing. The map
  // goes first, then the mounted files, and the base fixture is torn down last.
  void TearDown() override {
    ReleaseMapModel(&main, main.mapRecord.name);
    for (const std::string& path : mounted_) platform::UnmountMemoryFile(path.c_str());
    ModelFileTest::TearDown();
  }
  // The mount gets the address of the copy kept in files_, not of the argument, so a caller can
  // pass a temporary. The path is remembered so that TearDown can unmount it.
  void Put(const std::string& name, const ByteVector& bytes) {
    files_.push_back(bytes);
    const std::string path = std::string(kModelFolder) + "/" + name;
    platform::MountMemoryFile(path.c_str(), files_.back().data(), files_.back().size());
    mounted_.push_back(path);
  }
  // Names come out in list order, so a comparison checks order as well as membership. An empty
  // list has a null array, which the count of 0 keeps from being read.
  std::vector<std::string> Listed(CollisionGroupId id) const {
    std::vector<std::string> names;
    const CollisionGroup& g = main.mapRecord.groups[id];
    for (int32_t i = 0; i < g.count; ++i) names.emplace_back(g.models[i]->m_name);
    return names;
  }

  TestGame world;
  // This refers into world and so has to be declared after it, as members are initialised in the
  // order of their declaration.
  GameMain& main = *world.main;

private:
  std::vector<ByteVector> files_;
  std::vector<std::string> mounted_;
};


TEST_F(MapModelTest, ListsTakeFlaggedOuterNodesInTreeOrder) {
  // CA_inner sits under the already listed CA_outer and CA_noflag lacks the collision bit, so both
  // must be missing later. CA_second is hidden and outside MAP, yet still belongs in the list.
  Put("map/m01.it3",
      MapModelFile(MapNode("root", 0,
                        {MapNode("MAP", kHidden,
                              {MapNode("CA_outer", kCollision, {MapNode("CA_inner", kCollision)}),
                               MapNode("CA_noflag", 0), MapNode("SHADE_a", kHidden, {MapNode("leaf", kHidden)}),
                               MapNode("cm_lower", kCollision)}),
                         MapNode("CA_second", kCollision | kHidden), MapNode("SHADE_b", 0, {MapNode("SHADE_c", 0)}),
                         MapNode("CHS_x", kCollision), MapNode("CH_y", kCollision)})));
  ASSERT_EQ(BindMapModel(&main, Vec4{1, 2, 3, 1}, "map/m01.it3", "-"), 1);
  const MapRecord& map = main.mapRecord;
  ASSERT_NE(map.models[0], nullptr);
  EXPECT_EQ(map.models[1], nullptr) << "a second name \"-\" loads nothing";
  EXPECT_STREQ(map.name, "m01");
  EXPECT_EQ(map.position.y, 2.0f);
  // Slot 2 holds no file of its own: it is the node called MAP inside the first model, found at
  // binding.
  ASSERT_NE(map.models[2], nullptr);
  EXPECT_STREQ(map.models[2]->m_name, "MAP");
  EXPECT_EQ(map.models[2]->m_attr & kHidden, 0u) << "the base node is made visible";

  EXPECT_EQ(Listed(kGroupCA), (std::vector<std::string>{"CA_outer", "CA_second"}))
      << "the nested node and the one without 0x04 are left out";
  // SHADE_c is left out because it hangs under SHADE_b, which is already listed. The nesting rule
  // thus holds for this list too, although the flag filter does not.
  EXPECT_EQ(Listed(kGroupShade), (std::vector<std::string>{"SHADE_a", "SHADE_b"})) << "whatever their flags";
  EXPECT_EQ(map.groups[kGroupShade].models[0]->m_attr & kHidden, 0u);
  EXPECT_EQ(map.groups[kGroupShade].models[0]->m_child[0]->m_attr & kHidden, 0u) << "the whole subtree";
  EXPECT_EQ(Listed(kGroupCM), (std::vector<std::string>{"cm_lower"})) << "names compare without case";
  // The underscore is part of the prefix, so CHS_x does not match CH_ and the two lists stay
  // apart.
  EXPECT_EQ(Listed(kGroupCH), (std::vector<std::string>{"CH_y"}));
  EXPECT_EQ(Listed(kGroupCHS), (std::vector<std::string>{"CHS_x"}));
  // A prefix that matches no node gives a count of 0 and no array at all, so readers must go by
  // the count.
  EXPECT_EQ(map.groups[kGroupWL].count, 0);
  EXPECT_EQ(map.groups[kGroupWL].models, nullptr);

  // Without "@DLight" the default light, base copies alike.
  EXPECT_EQ(main.ModelLightVector.x, 0.541674f);
  EXPECT_EQ(main.ModelLightVector.y, -0.454519f);
  EXPECT_EQ(main.ModelLightVector.z, -0.707106f);
  EXPECT_EQ(main.currentLightColour.x, 0.5f);
  EXPECT_EQ(main.currentLightColour.w, 1.0f);
  EXPECT_EQ(main.lightDirection.z, -0.707106f);
}

// The camera's nodes as a map model carries them: look-at limits, camera
// lines and water as collision triangles, and camera nodes moved by their
// key tracks.
TEST_F(MapModelTest, CameraAreasAndCameraNodesComeThroughTheBind) {
  KeyAnimSpec rail;
  // Track 0 is the translation: two keys carry x from 0 at frame 0 to 200 at frame 60. They are
  // read back from the bound node at the end of the test.
  rail.tracks[0] = {{.frame = 0, .value = {0, -100, 50, 0}}, {.frame = 60, .value = {200, -100, 50, 0}}};
  // The four collision nodes lie under MAP and the camera beside it. CHS_line is hidden and must
  // be listed all the same.
  Put("map/m07.it3",
      MapModelFile(MapNode("root", 0,
                        {MapNode("MAP", kHidden,
                              {MapCollision("CL_area", FloorFaces(-50, -50, 50, 50, 0)),
                               MapCollision("CH_line", WallFaces(10, -5, 5, 0, 20)),
                               MapCollision("CHS_line", WallFaces(-10, -5, 5, 0, 20), kHidden),
                               MapCollision("WL_pond", FloorFaces(0, 0, 30, 30, -2))}),
                         MapCamera("CAM_rail", rail, {1, 60, 2, 3})})));
  ASSERT_EQ(BindMapModel(&main, Vec4{}, "map/m07.it3", "-"), 1);
  const struct {
    CollisionGroupId group;
    const char* name;
    float top;  // the highest z of the node's triangles
  } lists[] = {{kGroupCL, "CL_area", 0}, {kGroupCH, "CH_line", 20}, {kGroupCHS, "CHS_line", 20}, {kGroupWL, "WL_pond", -2}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.name);
    ASSERT_EQ(Listed(l.group), (std::vector<std::string>{l.name}));
    const ModelNode* node = main.mapRecord.groups[l.group].models[0];
    // For a collision node this pointer leads to triangle packs. The first pack holds the two
    // triangles that make up the floor or wall rectangle.
    const auto* packs = static_cast<const ColTriPack*>(node->m_vpackindexsp);
    ASSERT_NE(packs, nullptr) << "the triangles are the node's collision triangles";
    EXPECT_EQ(packs[0].count, 2);
    // The search starts far below any vertex. Starting from 0 would hide the pond, whose triangles
    // all lie at -2.
    float top = -1e9f;
    for (int t = 0; t < packs[0].count; ++t)
      for (const Vec4& v : packs[0].triangles[t].vertex) top = std::max(top, v.z);
    EXPECT_EQ(top, l.top);
  }

  // The camera is looked up from the root of the first model, because it is a sibling of MAP and
  // cannot be reached from that node.
  ModelNode* camera = FindModelNode(main.mapRecord.models[0], "CAM_rail", 0);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->m_iscamera, 1);
  EXPECT_EQ(camera->m_camparam[1], 60);
  EXPECT_EQ(camera->m_camparam[3], 3);
  ASSERT_NE(camera->m_anim, nullptr) << "a camera keeps its key tracks";
  ASSERT_EQ(camera->m_anim->translation.count, 2);
  EXPECT_EQ(camera->m_anim->translation.keys[1].frame, 60);
  EXPECT_EQ(camera->m_anim->translation.keys[1].value.x, 200.0f);
}

TEST_F(MapModelTest, TheLightNodeGivesColourAndTurnedDirection) {
  MapNodeSpec light = MapNode("DLight", 0);
  // The fourth value is 0 in the file, but the bound colour must have w = 1, so the bind takes
  // only the first three.
  light.light = std::array<float, 4>{0.25f, 0.5f, 0.75f, 0.0f};
  // A quarter turn about z: (0, 1, 0) becomes (-1, 0, 0).
  light.local = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Put("map/m02.it3", MapModelFile(MapNode("root", 0, {light})));
  // An empty second name loads nothing and does not count as a failure, just like "-".
  ASSERT_EQ(BindMapModel(&main, Vec4{}, "map/m02.it3", ""), 1);
  EXPECT_EQ(main.currentLightColour.y, 0.5f);
  EXPECT_EQ(main.currentLightColour.w, 1.0f);
  // The direction is the vector (0, 1, 0) multiplied as a row by the node's matrix, which picks
  // out the second row, (-1, 0, 0). The small tolerance allows for rounding in the turn.
  EXPECT_NEAR(main.ModelLightVector.x, -1.0f, 1e-6f);
  EXPECT_NEAR(main.ModelLightVector.y, 0.0f, 1e-6f);
  EXPECT_EQ(main.lightColour.z, 0.75f);
}

// A second name that is empty or begins with "-" is skipped and the bind succeeds. A second file
// that cannot be loaded fails the whole bind, even though the first model was found.
TEST_F(MapModelTest, SecondModelsAndFailedBinds) {
  Put("map/m03.it3", MapModelFile(MapNode("root", 0, {MapNode("CA_a", kCollision)})));
  Put("map/s03.it3", MapModelFile(MapNode("second", 0)));
  struct Case {
    // This is the path of the first model and has nothing to do with the fixture's main, which is
    // the object being bound.
    const char* main;
    const char* second;
    int32_t result;
    bool hasSecond;
  };
  const Case cases[] = {
      {"map/m03.it3", "map/s03.it3", 1, true},  {"map/m03.it3", "-x", 1, false},
      {"map/m03.it3", "", 1, false},            {"map/m03.it3", "map/none.it3", 0, false},
      {"map/none.it3", "-", 0, false},          {"../m03.it3", "-", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.main) + " " + c.second);
    EXPECT_EQ(BindMapModel(&main, Vec4{}, c.main, c.second), c.result);
    EXPECT_EQ(main.mapRecord.models[1] != nullptr, c.hasSecond);
    if (c.hasSecond) {
      EXPECT_STREQ(main.mapRecord.secondName, "s03");
    }
    // Failure is all or nothing: when only the second file is missing, the first model, its name
    // and its lists must be gone as well.
    if (c.result == 0) {
      EXPECT_EQ(main.mapRecord.models[0], nullptr) << "a failed bind leaves the record empty";
      EXPECT_STREQ(main.mapRecord.name, "");
      EXPECT_EQ(main.mapRecord.groups[kGroupCA].models, nullptr);
    }
    // Each row starts from an empty record, so a model left by a successful bind cannot pass for
    // the result of the next one.
    ReleaseMapModel(&main, main.mapRecord.name);
  }
}

// Three holders with 50 nodes each offer 150 matches for one list of 127 places. The holders' own
// names match no prefix, so the search goes on into their children.
TEST_F(MapModelTest, ReleaseTakesOnlyTheNamedMapAndListsKeepAtMost127) {
  std::vector<MapNodeSpec> groups;
  for (int g = 0; g < 3; ++g) {
    MapNodeSpec holder = MapNode("g" + std::to_string(g), 0);
    for (int i = 0; i < 50; ++i) holder.children.push_back(MapNode("WL_" + std::to_string(g * 50 + i), kCollision));
    groups.push_back(holder);
  }
  Put("map/m04.it3", MapModelFile(MapNode("root", 0, groups)));
  ASSERT_EQ(BindMapModel(&main, Vec4{}, "map/m04.it3", "-"), 1);
  EXPECT_EQ(main.mapRecord.groups[kGroupWL].count, 127);
  // Nodes are taken in tree order and the rest is dropped: the last place, index 126, goes to
  // WL_126 in the third holder, and WL_127 to WL_149 are left out.
  EXPECT_STREQ(main.mapRecord.groups[kGroupWL].models[126]->m_name, "WL_126");

  // The result is 1 even when the name does not match, so it does not tell whether anything was
  // released; only the record shows that.
  EXPECT_EQ(ReleaseMapModel(&main, "m05"), 1);
  EXPECT_NE(main.mapRecord.models[0], nullptr) << "another name releases nothing";
  EXPECT_EQ(ReleaseMapModel(&main, "m04"), 1);
  EXPECT_EQ(main.mapRecord.models[0], nullptr);
  EXPECT_EQ(main.mapRecord.groups[kGroupWL].count, 0);
  EXPECT_STREQ(main.mapRecord.name, "");
}

TEST_F(MapModelTest, NodeSetsOfTheArrangementFindTheirNodes) {
  Put("map/m06.it3", MapModelFile(MapNode("root", 0, {MapNode("lamp", 0)})));
  TempDir dir;
  // The arrangement names the model and two node sets. The model has a node called lamp but none
  // called gone, so the second set tests a failed lookup.
  dir.Write("m06.arb", ArbWriter()
                           .Model("map/m06.it3", "-", 0, 0, 0)
                           .NodeSets({{"lamp", {1, 2, 0x103, 4}}, {"gone", {5, 6, 7, 8}}})
                           .End()
                           .Bytes());
  const std::string path = dir / "m06.arb";
  ASSERT_EQ(ReadArb(main.argData, path.c_str(), world.game.get()), 1);
  const MapRecord& map = main.mapRecord;
  ASSERT_NE(map.models[0], nullptr);
  ASSERT_EQ(map.nodeSetCount, 2);
  EXPECT_STREQ(map.nodeSets[0]->m_name, "lamp");
  // The first index is the word's place in the set and the second is the set, so [2][0] is the
  // third word of lamp. That word is 0x103, of which only the low byte 3 is kept.
  EXPECT_EQ(map.nodeSetBytes[0][0], 1);
  EXPECT_EQ(map.nodeSetBytes[2][0], 3) << "the low byte of each word";
  // A set whose node is not found keeps its slot with a null pointer, so the later sets do not
  // shift. Users of the array have to check for null.
  EXPECT_EQ(map.nodeSets[1], nullptr);
  EXPECT_EQ(map.nodeSetBytes[3][1], 0) << "a name not found keeps zero bytes";

  // The same map again refills the arrays it has.
  ModelNode** sets = map.nodeSets;
  // The addresses are noted before the second read, so that comparing them afterwards shows
  // whether the arrays and the model were reused or built again.
  ModelNode* model = map.models[0];
  ASSERT_EQ(ReadArb(main.argData, path.c_str(), world.game.get()), 1);
  EXPECT_EQ(map.nodeSets, sets);
  EXPECT_EQ(map.models[0], model) << "the model is kept";
  // Releasing the arrangement data also clears the node sets in the map record, pointer and count
  // together.
  main.argData.Release();
  EXPECT_EQ(map.nodeSets, nullptr);
  EXPECT_EQ(map.nodeSetCount, 0);
}

}  // namespace
