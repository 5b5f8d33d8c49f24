// The item menu on the camp's harness: "ITEMMENUTOP" built as the layout
// would build it (tabs 156..158, the use page with its list, member panels
// 112..117 and item row, the eight magic-item buttons 159..166, the
// inventory grid with its cells and headers, the caption, two exits), an
// inventory group table the test fills, and an "item" script whose
// functions heal their user by their number.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actor/char_mgr.h"
#include "menu/chara_status.h"
#include "menu/inventory_menu.h"
#include "menu/item_list.h"
#include "menu/item_menu.h"
#include "tests/menu/camp_menu_fixture.h"
#include "tests/support/script_fake.h"
#include "ui/menu_widgets.h"

namespace item_screens {

using camp_screens::Children;
using camp_screens::Part;

inline CKrQuiWindowBase* Tabs() {
  auto* tab = MakeWindow<CKrQuiTab>(WindowBlock("TAB"));
  Children(tab, {Part<CKrQuiWindowBase>("USETAB", kItemPageUse, 0, 0), Part<CKrQuiWindowBase>("MAGICTAB", kItemPageMagic, 0, 1),
                 Part<CKrQuiWindowBase>("INVTAB", kItemPageInventory, 0, 2)});
  return tab;
}

inline CKrQuiWindowBase* UsePage() {
  auto* page = MakeWindow<CKrQuiUseItemMenu>(WindowBlock("USEITEM"));
  auto* members = Part<CKrQuiWindowBase>("CHARALIST");
  members->focusEnabled = 1;
  std::vector<CKrQuiWindowBase*> panels;
  for (int32_t k = 0; k < kUseMembers; ++k) {
    const std::string name = "CHARASTATUS" + std::to_string(k + 1);
    panels.push_back(Part<CKrQuiCharaStatus>(name.c_str(), kUseMemberFirstPart + k, 1, k));
  }
  Children(members, panels);
  Children(page, {camp_screens::List("ITEMLIST", 0), members, Part<CKrQuiItemListBtn>("ITEMBTN"),
                  Part<CKrQuiWindowBase>("HELPBELT")});
  return page;
}

inline CKrQuiWindowBase* MagicPage() {
  auto* page = MakeWindow<CKrQuiMagicItemMenu>(WindowBlock("MAGICITEM"));
  page->focusEnabled = 1;
  std::vector<CKrQuiWindowBase*> buttons;
  for (int32_t k = 0; k < kMagicButtons; ++k) {
    const std::string name = "MIBTN" + std::to_string(k + 1);
    buttons.push_back(Part<CKrQuiMagicItemBtnMenu>(name.c_str(), kMagicFirstPart + k, 1, k));
  }
  Children(page, buttons);
  return page;
}

// The grid shows 352 pixels; its touch rectangle is its whole width.
inline CKrQuiWindowBase* InventoryPage() {
  auto* page = MakeWindow<CKrQuiWindowBase>(WindowBlock("INVENTORY"));
  auto* grid =
      MakeWindow<CKrQuiInventoryMenu>(WindowBlock("INVENTORYCONT").At(40, 100).Clip(0, 0, 880, 352).Hit(0, 0, 880, 352));
  grid->focusEnabled = 1;
  grid->BindParts();
  Children(page, {grid});
  return page;
}

inline CKrQuiWindowBase* ItemMenu(float x, float y) {
  auto* menu = MakeWindow<CKrQuiItemMenuTop>(WindowBlock("ITEMMENUTOP").At(x, y));
  Children(menu, {Tabs(), UsePage(), MagicPage(), InventoryPage(), Part<CKrQuiItemCaption>("ITEMCAPTION"),
                  Part<CKrQuiWindowBase>("EXITBTN1", 1, 0, 8), Part<CKrQuiWindowBase>("EXITBTN2", 1, 0, 9)});
  return menu;
}

inline CKrQuiWindowBase* Cells(float x, float y) {
  return MakeMenu<CKrQuiInventoryListBtnMenu>(WindowBlock().At(x, y), {WindowBlock("INVLISTBTN").Size(96, 96)});
}
inline CKrQuiWindowBase* Header(float x, float y) {
  return MakeMenu<CKrQuiGroupInvBtnMenu>(WindowBlock().At(x, y), {WindowBlock("GROUPNAME"), WindowBlock("GROUPNUM")});
}

}  // namespace item_screens

class ItemMenuTest : public CampMenuTest {
protected:
  // A command of the "item" script: heals the user by its integer.
  static constexpr uint16_t kOpHeal = 0x8006;

  void SetUp() override {
    CampMenuTest::SetUp();
    DefineMenu("ITEMMENUTOP", &item_screens::ItemMenu);
    DefineMenu("INVLISTBTNMENU", &item_screens::Cells);
    DefineMenu("GROUPINVBTNMENU", &item_screens::Header);
    InventoryLockWord = 0;
    main.itemMenuOrigin = kItemPageUse;
    main.ActiveFieldItem = -1;
    scripts_ = std::make_unique<ScriptFiles>();
    scripts_->Handle(kOpHeal, &Heal);
  }
  void TearDown() override {
    main.scriptRequests.ClearEventQueue();
    scripts_.reset();
    game.invTable.records = nullptr;
    game.invTable.count = 0;
    InventoryLockWord = 0;
    CampMenuTest::TearDown();
  }

  // The "item" script with a function per (name, healing) pair.
  void ItemScript(const std::vector<std::pair<std::string, int32_t>>& functions) {
    std::vector<std::pair<std::string, StatementBytes>> bodies;
    for (const auto& f : functions) bodies.emplace_back(f.first, StatementBytes().Op(kOpHeal, {f.second}).End());
    ASSERT_GE(scripts_->Add("item", bodies), 0);
  }

  // Inventory groups of the given kinds, named G0, G1, ...
  void Groups(const std::vector<std::vector<uint32_t>>& kinds) {
    kinds_ = kinds;
    groups_.assign(kinds.size(), InvListEntry{});
    for (size_t g = 0; g < kinds.size(); ++g) {
      std::snprintf(groups_[g].name, sizeof groups_[g].name, "G%zu", g);
      groups_[g].values = kinds_[g].data();
      groups_[g].count = static_cast<uint32_t>(kinds_[g].size());
    }
    game.invTable.records = groups_.data();
    game.invTable.count = static_cast<int32_t>(groups_.size());
  }

  // The members of the party list, in order, each with a live character of
  // the given HP.
  void Party(const std::vector<std::pair<int32_t, float>>& members) {
    for (int32_t& p : main.PartyOrder) p = 0;
    for (size_t k = 0; k < members.size(); ++k) {
      main.PartyOrder[k] = members[k].first + 1;
      CCharMgr* c = game.partyChars.entries[members[k].first].character;
      if (c == nullptr) c = AddMember(members[k].first, -1);
      c->status.hp = members[k].second;
    }
  }
  float Hp(int32_t member) { return game.partyChars.entries[member].character->status.hp; }

  CKrQuiItemMenuTop* OpenItems() { return Opened<CKrQuiItemMenuTop>("ITEMMENUTOP"); }

private:
  static const uint8_t* Heal(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                             ScriptArg* args, CArrangeBase* object) {
    if (auto* c = dynamic_cast<CCharMgr*>(object)) c->status.hp += static_cast<float>(args[0].value.i);
    *advance = 1;
    context->continueFlag = 1;
    return next;
  }

  std::unique_ptr<ScriptFiles> scripts_;
  std::vector<std::vector<uint32_t>> kinds_;
  std::vector<InvListEntry> groups_;
};
