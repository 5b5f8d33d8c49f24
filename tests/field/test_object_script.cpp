// A character's own script routine bound through the table of loaded
// script files, and the add and remove of the group-object and
// motion-script pools.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "field/event_node.h"
#include "field/group_obj.h"
#include "field/motion_scr.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/script_fake.h"

namespace {

// Each test starts with one loaded script file, "town", holding idle at index 0 and talk at index
// 1. The extra operation in talk makes its body differ from idle's.
class ObjectScriptTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    files = std::make_unique<ScriptFiles>();
    ASSERT_TRUE(files->Made());
    id = files->Add("town", {{"idle", StatementBytes().End()}, {"talk", StatementBytes().Op(0x8001).End()}});
    ASSERT_GE(id, 0);
  }
  void TearDown() override {
    files.reset();
    ActorTest::TearDown();
  }
  std::unique_ptr<ScriptFiles> files;
  int32_t id = -1;
};

// The result tells three outcomes apart: 1 when bound, -1 when the name has no colon to split it
// at, and 0 when it splits but the file or the function is not found.
TEST_F(ObjectScriptTest, BindsTheFunctionOrGivesTheFileBack) {
  const struct {
    const char* routine;
    int32_t result;
    bool bound;
  } cases[] = {
      {"town:talk", 1, true},
      {"town_talk", -1, false},
      {"", -1, false},
      {"town:gone", 0, false},
      {"nowhere:talk", 0, false},
      {"town:", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    auto* npc = new FakeChar("npc");
    npc->SetScriptFunc(c.routine);
    EXPECT_EQ(BindObjectScript(npc), c.result);
    // For "town:gone" the file is found before the function turns out to be absent, so the hold on
    // the file must be returned on that path.
    EXPECT_EQ(ScriptFiles::Holders(id), c.bound ? 1 : 0) << "a reference taken for nothing is given back";
    if (c.bound) {
      EXPECT_EQ(npc->script.scriptId, id);
      EXPECT_EQ(npc->script.entryId, 1);
      // The character gets its own copy of the function record, but the copy's body pointer is the
      // one the character runs from.
      auto* copy = static_cast<ScriptFunc*>(npc->script.func);
      ASSERT_NE(copy, nullptr);
      EXPECT_STREQ(copy->name, "talk");
      EXPECT_EQ(npc->script.body, copy->body);
    } else {
      EXPECT_EQ(npc->script.scriptId, -1);
      EXPECT_EQ(npc->script.func, nullptr);
    }
    delete npc;
    EXPECT_EQ(ScriptFiles::Holders(id), 0) << "the character lets go of its binding";
  }
}

// A full pool answers null and its count stays the same. Removal goes by the item's address, and
// the items behind it close up.
TEST_F(ObjectScriptTest, PoolsAddUpToTheirCapacityAndRemoveKeepingTheOrder) {
  ASSERT_TRUE(GroupObjPool.Create(2, "GroupObj", kPoolBack));
  void* a = GroupObjPoolAdd(sizeof(GroupObj));
  void* b = GroupObjPoolAdd(sizeof(GroupObj));
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(GroupObjPoolAdd(sizeof(GroupObj)), nullptr) << "full";
  EXPECT_EQ(GroupObjPool.count, 2u);
  GroupObjPool.Clear();

  ASSERT_TRUE(MotionScrPool.Create(8, "CMotScrMgr", kPoolBelow));
  std::vector<void*> files;
  for (int i = 0; i < 3; ++i) files.push_back(MotionScrPool.Add(sizeof(CMotionScr), "CMotionScr"));
  // Only its address matters: it is one the pool never handed out.
  int outsider = 0;
  MotionScrPoolRemove(&outsider);
  EXPECT_EQ(MotionScrPool.count, 3u) << "not in the pool: left alone";
  // The middle item is removed because only that shows both that the neighbours stay and that the
  // last one moves into the gap.
  MotionScrPoolRemove(files[1]);
  ASSERT_EQ(MotionScrPool.count, 2u);
  EXPECT_EQ(MotionScrPool.items[0], files[0]);
  EXPECT_EQ(MotionScrPool.items[1], files[2]);
  MotionScrPool.Clear();
}

}  // namespace
