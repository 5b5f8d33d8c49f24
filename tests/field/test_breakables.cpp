// Breakable props: the break motion, event and contact at the first call
// with no HP, then the fade that starts once the motion has ended.
#include <gtest/gtest.h>

#include "actor/char_atari.h"
#include "tests/field/field_object_scene.h"

namespace {

class BreakableTest : public FieldObjectScene {
protected:
  // The prop broken: its first call with no HP made.
  Rec<CBreakObj>* Broken() {
    auto* prop = Make<CBreakObj>(265);
    entry_.flags = 0x3;
    list_[0] = &entry_;
    prop->atariList = list_;
    prop->atariCount = 1;
    prop->status.hp = 0.0f;
    EXPECT_EQ(prop->ProcessDeath(1), 0);
    return prop;
  }
  void TearDown() override {
    for (uint32_t i = GetArrangeObjectCount(); i > 0; --i)
      if (auto* c = dynamic_cast<CCharMgr*>(GetArrangeObject(i - 1)); c != nullptr && c->atariList == list_) {
        c->atariList = nullptr;
        c->atariCount = 0;
      }
    FieldObjectScene::TearDown();
  }
  CharAtari entry_{};
  CharAtari* list_[1]{};
};

TEST_F(BreakableTest, TheBreakStartsOnceAndTakesTheContactAway) {
  auto* prop = Broken();
  EXPECT_EQ(prop->played, std::vector<std::string>{"ANI_DEAD"});
  EXPECT_EQ(Events(), std::vector<std::string>{"ev:obj"});
  EXPECT_EQ(entry_.flags, 0x2u);  // no longer enabled for hits
  EXPECT_EQ(prop->motion.deathTimer, 1.0f);
  EXPECT_EQ(prop->motion.deathFade, 1.0f);
  // While the break motion plays nothing more happens.
  EXPECT_EQ(prop->ProcessDeath(1), 0);
  EXPECT_EQ(prop->motion.deathTimer, 1.0f);
  EXPECT_EQ(Events().size(), 1u);
}

TEST_F(BreakableTest, TheFadeRunsTenScaledTicksAfterTheMotionEnds) {
  struct Case {
    float speed;
    int32_t callsToRemoval;  // after the motion has ended
  };
  // One call jumps the timer to 10, then the fade runs to 20 at the scaled
  // tick step; the call after that removes the prop.
  const Case cases[] = {{1.0f, 12}, {2.0f, 7}, {0.5f, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    auto* prop = Broken();
    prop->motion.speedFactor = c.speed;
    prop->layers[0].curAnim = -1;  // the break motion has ended
    int32_t calls = 0;
    float lastFade = 2.0f;
    while (prop->ProcessDeath(1) == 0 && calls < 100) {
      ++calls;
      EXPECT_LE(prop->motion.deathFade, lastFade);
      lastFade = prop->motion.deathFade;
    }
    EXPECT_EQ(calls + 1, c.callsToRemoval);
    EXPECT_EQ(prop->motion.deathFade, 0.0f);
  }
}

}  // namespace
