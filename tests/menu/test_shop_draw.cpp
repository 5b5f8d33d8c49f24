// What the shop's quantity drum draws: its whole numbers, read back from the
// recording headless device.
#include <optional>
#include <string>
#include <vector>

#include "menu/shop_parts.h"
#include "tests/render/draw_world.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"

namespace {

class ShopDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    windows_.emplace(game);
  }
  void TearDown() override {
    windows_.reset();
    DrawWorldTest::TearDown();
  }

private:
  std::optional<WindowPoolScope> windows_;
};

// The drum's rows are a sixth of its height; each number stands centred in
// its row, the shown one on the drum's middle, and is as tall as four fifths
// of a row, so a taller drum shows larger digits.
TEST_F(ShopDrawTest, TheDrumsDigitsFillTheirRowsAboutItsMiddle) {
  struct Case {
    float height;
    float digit;  // the height of a drawn number
  };
  const Case cases[] = {{120, 16}, {168, 22.4f}, {180, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    auto* drum = MakeWindow<CKrQuiShopDrumMenu>(WindowBlock("DRUM").At(100, 40).Size(64, c.height));
    drum->Start(1, 9, 5.0f);
    drum->colour = 0xFFFFFFFFu;
    drum->alpha = 1.0f;
    drum->drawPending = 1;
    Mark();
    drum->Draw(gs, tex, &global->text);
    const float row = c.height / 6.0f, middle = 40.0f + c.height / 2.0f;
    std::vector<std::string> numbers;
    for (const TextQuad& q : TextQuads()) {
      if (q.rgb != 0xFFFFFF) continue;  // less the shadows
      numbers.push_back(q.text);
      const int n = std::stoi(q.text);
      EXPECT_NEAR(q.size, c.digit, 0.75f) << q.text;
      // Higher numbers stand above the shown one.
      EXPECT_NEAR(q.y + q.size / 2.0f, middle - static_cast<float>(n - 5) * row, 1.0f) << q.text;
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"2", "3", "4", "5", "6", "7"}));
  }
}

}  // namespace
