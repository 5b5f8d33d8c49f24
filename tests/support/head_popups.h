// The head-popup pool as the game object's resource load makes it (64,
// from the back of the arena), emptied at the end; with a look at its
// popups.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "ui/head_popup.h"
#include "ui/ui_pools.h"

class HeadPopups {
public:
  HeadPopups() { EXPECT_TRUE(HeadPopupPool.Create(64, "CBattlePopup", kPoolBack)); }
  ~HeadPopups() { HeadPopupPool.Clear(); }
  HeadPopups(const HeadPopups&) = delete;
  HeadPopups& operator=(const HeadPopups&) = delete;

  uint32_t Count() const { return HeadPopupPool.count; }
  HeadPopup& At(uint32_t i) const { return *static_cast<HeadPopup*>(HeadPopupPool.items[i]); }
  HeadPopup& Last() const { return At(HeadPopupPool.count - 1); }
};
