// The pad-button order that follows the player's console-button assignment.
#include <gtest/gtest.h>

#include <vector>

#include "input/button_assign.h"
#include "shell/pad_button_map.h"

namespace {

std::vector<int32_t> MapOf(const ButtonAssign& assign) {
  int32_t out[kPadButtonMapEntries];
  BuildPadButtonMap(assign, out);
  return std::vector<int32_t>(out, out + kPadButtonMapEntries);
}

TEST(PadButtonMap, DefaultAssignmentGivesTheIdentity) {
  ButtonAssign assign{};
  InitButtonAssign(&assign, nullptr);
  EXPECT_EQ(MapOf(assign), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

// Confirm and cancel swapped: the positions of logical buttons 0 and 3 trade
// places; a value that no position shows keeps the position's own button.
TEST(PadButtonMap, SwappedButtonsTradePositions) {
  ButtonAssign assign{};
  InitButtonAssign(&assign, nullptr);
  SetButtonAssign0(&assign, 3);
  SetButtonAssign3(&assign, 0);
  SetButtonAssign5(&assign, 13);
  EXPECT_EQ(MapOf(assign), (std::vector<int32_t>{1, 0, 2, 3, 4, 5, 6, 7, 5, 9, 10, 11, 12, 13, 14, 15}));
}

}  // namespace
