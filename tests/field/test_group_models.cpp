// Group objects' models: loaded from paths inside the data folder only, and
// found again by the name the model keeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "field/group_obj.h"
#include "model/model_node.h"
#include "platform/file.h"
#include "tests/model/model_file_fixture.h"
#include "tests/support/map_model_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_game.h"

namespace {

// Checks which model paths a group's Build will load and which group FindGroupObj returns for a
// model name. Each test starts with an empty pool of two slots, and teardown releases what is
// still in it, so a test may leave its groups standing. One test reads real files below a
// temporary folder, the other reads memory files that stay mounted until teardown.
class GroupModelTest : public ModelFileTest {
protected:
  void SetUp() override {
    ModelFileTest::SetUp();
    ASSERT_TRUE(GroupObjPool.Create(2, "GroupObj", kPoolBack));
  }
  void TearDown() override {
    // The loop takes slot 0 until the count is zero, so it ends only because Remove lowers the
    // count. Release comes first, while the object is still in the pool.
    while (GroupObjPool.count > 0) {
      auto* g = static_cast<GroupObj*>(GroupObjPool.items[0]);
      g->Release();
      GroupObjPool.Remove(g);
    }
    GroupObjPool.Clear();
    for (const std::string& path : mounted_) platform::UnmountMemoryFile(path.c_str());
    ModelFileTest::TearDown();
  }
  void Mount(const std::string& path, const ByteVector& bytes) {
    // Callers pass a temporary, so the bytes are copied into files_ first and the mount points at
    // that copy.
    files_.push_back(bytes);
    platform::MountMemoryFile(path.c_str(), files_.back().data(), files_.back().size());
    mounted_.push_back(path);
  }

  TestGame world;
  std::vector<ByteVector> files_;
  std::vector<std::string> mounted_;
};

// On disk, where a ".." really climbs: the data folder is data/ of a
// temporary folder that holds a model beside it too.
TEST_F(GroupModelTest, ModelsLoadOnlyFromInsideTheDataFolder) {
  TempDir dir;
  dir.Write("data/map/tuft.it3", MapModelFile(MapNode("tuft", 0)));
  dir.Write("outside.it3", MapModelFile(MapNode("outside", 0)));
  // The folder's name begins with "data" too, so comparing bare path prefixes would wrongly let
  // this model in.
  dir.Write("data-other/rock.it3", MapModelFile(MapNode("rock", 0)));
  // All three refused paths name files that exist, so a null model means a refusal and not a
  // missing file.
  host_.paths.SetObjDir((dir / "data").c_str());
  struct Case {
    const char* path;
    bool loads;
  };
  const Case cases[] = {
      {"map/tuft.it3", true},
      {"map/../map/tuft.it3", true},  // never above the folder
      {"../outside.it3", false},
      {"map/../../outside.it3", false},
      {"../data-other/rock.it3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto* g = new (GroupObjPool.Add(sizeof(GroupObj), "GroupObj")) GroupObj();
    GroupBuildParams params{};
    std::snprintf(params.modelPaths[2], sizeof params.modelPaths[2], "%s", c.path);
    g->Build(params, 0);
    EXPECT_EQ(g->models[2] != nullptr, c.loads);
    // There are five cases but two slots, so each group goes back before the next is added.
    g->Release();
    GroupObjPool.Remove(g);
  }
  host_.paths.SetObjDir(kModelFolder);
}

TEST_F(GroupModelTest, GroupsAreFoundByTheirFirstModelsName) {
  Mount(std::string(kModelFolder) + "/map/tuft.it3", MapModelFile(MapNode("tuft", 0)));
  Mount(std::string(kModelFolder) + "/map/bush.it3", MapModelFile(MapNode("bush", 0)));
  const char* firsts[] = {"map/bush.it3", "map/tuft.it3"};
  GroupObj* groups[2] = {};
  for (int32_t i = 0; i < 2; ++i) {
    groups[i] = new (GroupObjPool.Add(sizeof(GroupObj), "GroupObj")) GroupObj();
    GroupBuildParams params{};
    std::snprintf(params.modelPaths[0], sizeof params.modelPaths[0], "%s", firsts[i]);
    // Both groups hold tuft in slot 1. A search through all the slots could stop at groups[0] for
    // "tuft".
    std::snprintf(params.modelPaths[1], sizeof params.modelPaths[1], "%s", "map/tuft.it3");
    groups[i]->Build(params, 0);
    ASSERT_NE(groups[i]->models[0], nullptr);
  }
  EXPECT_EQ(FindGroupObj("tuft"), groups[1]) << "only the first model counts";
  EXPECT_EQ(FindGroupObj("bush"), groups[0]);
  EXPECT_EQ(FindGroupObj("rock"), nullptr);
}

}  // namespace
