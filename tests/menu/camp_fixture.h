// The camp on the game scene through the menu harness: "CAMPMENU" builds
// the camp's nine buttons, its back image, the party strip and the mini
// list; the screens it opens are plain windows. A party is set up by member
// index with hit points; member 0 is the harness's leader.
#pragma once

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/table/item_table.h"
#include "core/table/text_db.h"
#include "menu/camp_menu.h"
#include "tests/menu/party_windows.h"
#include "tests/support/menu_harness.h"
#include "ui/menu_layout.h"

class CampTest : public MenuHarness {
public:
  struct Button {
    const char* name;
    int32_t part;
  };
  static constexpr Button kButtons[] = {{"EXITBTN", 1},    {"EQUIPBTN", 5}, {"SKILLBTN", 6},
                                        {"PARTYBTN", 7},   {"SYSTEMBTN", 8}, {"ITEMBTN", 9},
                                        {"MAPBTN", 10},    {"DIARYBTN", 11}, {"MEMORYBTN", 12}};

protected:

  void SetUp() override {
    MenuHarness::SetUp();
    items_.resize(kItemRecordCount);
    game.items.records = items_.data();
    MenuOpenedByScript = CampFocusMemoryRequest = CampFocusMapRequest = MapOpenedFromCamp = 0;
    DefineMenu("CAMPMENU", [](float x, float y) -> CKrQuiWindowBase* { return MakeCamp(x, y); });
    // A camp with everything on: the map and diary items, the gallery, two
    // members.
    main.itemCounts[686] = 1;
    main.itemCounts[685] = 1;
    SetFlag(526, 1);
    SetParty({{0, 100.0f}, {1, 100.0f}});
  }
  void TearDown() override {
    WindowDestroyAll();
    game.items.records = nullptr;
    MenuOpenedByScript = CampFocusMemoryRequest = CampFocusMapRequest = MapOpenedFromCamp = 0;
    MenuHarness::TearDown();
  }

  static CKrQuiCampMenu* MakeCamp(float x, float y) {
    auto* camp = MakeWindow<CKrQuiCampMenu>(WindowBlock("CAMPMENU").At(x, y));
    camp->focusEnabled = 1;
    const int32_t n = static_cast<int32_t>(std::size(kButtons));
    camp->AllocChildren(n + 3);
    for (int32_t i = 0; i < n; ++i) {
      const float bx = 40.0f + 200.0f * static_cast<float>(i % 2);
      const float by = 300.0f + 40.0f * static_cast<float>(i / 2);
      camp->SetChild(i, MakeWindow(WindowBlock(kButtons[i].name)
                                       .At(bx, by)
                                       .Size(180, 36)
                                       .Hit(0, 0, 180, 36)
                                       .Anchor(90, 18)
                                       .Part(kButtons[i].part, 1)));
    }
    camp->SetChild(n, MakeWindow(WindowBlock("BACKIMAGE").Size(960, 540)));
    camp->SetChild(n + 1, party_windows::MakePartyList(40.0f, false));
    camp->SetChild(n + 2, party_windows::MakeMiniList());
    camp->BindParts();
    return camp;
  }

  void SetFlag(uint32_t id, uint32_t value) { game.flags.words[id] = value; }

  // The members in party order with their hit points: the first three are
  // the active trio, all have joined.
  void SetParty(std::initializer_list<std::pair<int32_t, float>> party) {
    for (int32_t f = 413; f <= 418; ++f) SetFlag(static_cast<uint32_t>(f), 0);
    for (int32_t& word : main.PartyOrder) word = 0;
    for (int32_t& slot : main.ActiveParty) slot = -1;
    for (int32_t& state : main.MemberState) state = 0;
    int32_t place = 0;
    for (const auto& [member, hp] : party) {
      SetFlag(static_cast<uint32_t>(413 + member), 1);
      main.PartyOrder[place] = member + 1;
      if (place < 3) {
        main.ActiveParty[place] = member;
        main.MemberState[member] = place == 0 ? 2 : 1;
      } else {
        main.MemberState[member] = 5;
      }
      SetHp(member, hp);
      ++place;
    }
  }
  void SetHp(int32_t member, float hp) {
    if (CCharMgr* c = game.partyChars.entries[member].character) c->status.hp = hp;
    main.MemberStatusStore.levelRecords[member].hp = hp;
    main.MemberStatusStore.levelRecords[member].maxHp = 100.0f;
  }

  CKrQuiCampMenu* OpenCamp() {
    auto* camp = static_cast<CKrQuiCampMenu*>(Open("CAMPMENU"));
    if (camp != nullptr) Tick(6);  // faded in: the buttons take input
    ClearLogs();
    return camp;
  }
  static CKrQuiWindowBase* Part(CKrQuiWindowBase* camp, const char* name) { return camp->FindByName(name, 0); }
  static CKrQuiWindowBase* PartyList(CKrQuiWindowBase* w) { return w->FindByName("PARTYLIST", 0); }

  std::vector<ItemRecord> items_;
};

// A text part of a layout, named.
inline WndInfoItem TextItem(const char* name) {
  WndInfoItem item;
  std::memset(&item, 0, sizeof item);
  item.kind = kPartText;
  std::strncpy(item.name, name, kLayoutNameChars);
  return item;
}
