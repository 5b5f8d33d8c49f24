// The character selector of the camp's member screens ("CHARASELECT"): the
// party in order and the selected position. The equipment and skill menus
// read the selected member and page through it.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"
#include "ui/window_game.h"

class CKrQuiCampCharaSelect : public CKrQuiWindowBase {
public:
  static constexpr int32_t kEntries = 6;
  static constexpr int32_t kPageSound = 2;

  // The member at the position; -1 without one.
  int32_t SelectedMember() const {
    return position >= 0 && position < count && position < kEntries ? members[position] : -1;
  }
  void SelectNext() { Step(position + 1 >= count ? 0 : position + 1); }
  void SelectPrev() { Step(position - 1 < 0 ? count - 1 : position - 1); }

  int32_t position = 0;
  int32_t count = 0;
  int32_t members[kEntries] = {-1, -1, -1, -1, -1, -1};

private:
  void Step(int32_t to) {
    if (count <= 0 || to == position) return;
    position = to;
    PlayWindowSound(kPageSound);
  }
};
