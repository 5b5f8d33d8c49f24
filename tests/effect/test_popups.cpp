#include <gtest/gtest.h>

#include <string>

#include "effect/bounce_text.h"
#include "effect/notice_popup.h"

namespace {

class PopupTest : public ::testing::Test {
protected:
  PopupTest() {
    ClearBounceText();
    PopupQueueFreeAll();
  }
  ~PopupTest() override {
    ClearBounceText();
    PopupQueueFreeAll();
  }
};

TEST_F(PopupTest, AWordOfTheSameOwnerAndPlaceIsShownOnce) {
  const Vec4 place{};
  int owner = 0;
  SpawnBounceText(&place, &owner, nullptr, "POISON", 0x00FF0000u, 2.0f, 1);
  SpawnBounceText(&place, &owner, nullptr, "POISON", 0x00FF0000u, 2.0f, 1);
  EXPECT_EQ(GetBounceTextCount(), 1);
  SpawnBounceText(nullptr, &owner, nullptr, "POISON", 0x00FF0000u, 2.0f, 1);
  SpawnBounceText(nullptr, &owner, nullptr, "POISON", 0x00FF0000u, 2.0f, 1);
  SpawnBounceText(&place, &owner, nullptr, "", 0, 1.0f, 0);
  EXPECT_EQ(GetBounceTextCount(), 3) << "without a place both show; an empty word none";
  const BounceTextPopup* word = GetBounceText(0);
  EXPECT_EQ(word->colour, 0xFFFF0000u) << "opaque";
  EXPECT_FLOAT_EQ(word->scale, 1.5f);
  EXPECT_EQ(word->letterCount, 6);

  const std::string longWord(40, 'A');
  for (int i = 0; i < 6; ++i) SpawnBounceText(nullptr, nullptr, nullptr, longWord.c_str(), 1, 1.0f, 0);
  EXPECT_EQ(GetBounceTextCount(), 8) << "eight at most";
  EXPECT_EQ(std::string(GetBounceText(7)->text), longWord.substr(0, 31));
}

TEST_F(PopupTest, ANinthNoticeAndAFreshRepeatAreRefused) {
  EXPECT_EQ(PopupQueueAdd(0, 1, -1, 0), 1);
  EXPECT_EQ(PopupQueueAdd(0, 1, -1, 0), 0) << "the same level-up again";
  for (int member = 2; member < 9; ++member) EXPECT_EQ(PopupQueueAdd(0, member, -1, 0), 1);
  EXPECT_EQ(PopupQueueAdd(1, 0, 3, 1), 0) << "eight queued";
  EXPECT_EQ(GetNoticeCount(), 8);
}

}  // namespace

TEST_F(PopupTest, ATextLineOfTheSameKindAndTextComesBackInsteadOfQueuingTwice) {
  EXPECT_EQ(PopupQueueAddText(3, "Talk"), 1);
  EXPECT_EQ(PopupQueueAddText(3, "Talk"), 0) << "the same line again";
  EXPECT_EQ(PopupQueueAddText(4, "Talk"), 1) << "another kind is another line";
  EXPECT_EQ(GetNoticeCount(), 2);
  EXPECT_STREQ(GetNotice(0)->text, "Talk");
}
