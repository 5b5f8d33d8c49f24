// The camp's equipment and skill screens reached from the camp with the
// keys: a weapon decided for the first member, then a skill shortcut.
#include <vector>

#include "menu/chara_status.h"
#include "menu/shop_parts.h"
#include "tests/menu/camp_fixture.h"
#include "tests/menu/camp_menu_fixture.h"

namespace {

class CampScreensTest : public CampTest {
protected:
  void SetUp() override {
    CampTest::SetUp();
    DefineMenu("EQUIPMENU", camp_screens::EquipScreen(&party_));
    DefineMenu("SKILLMENU", camp_screens::SkillScreen(&party_));
    DefineMenu("ITEMLISTBTNMENU", &camp_screens::ItemRows);
    DefineMenu("SKILLLISTBTNMENU", &camp_screens::SkillRows);
    for (MemberBlock& m : main.members) {
      for (int16_t& e : m.equipIds) e = -1;
      for (int16_t& s : m.shortcuts) s = -1;
      for (SkillSlot& s : m.skills) s = {-1, 0, 0, -1};
    }
    ItemRecord& sword = items_[10];
    sword.id = 10;
    sword.kind = 1;
    sword.strBase = 20;
    main.itemCounts[10] = 2;
    SortItemTable(game.items.list, game.items.records);
    SkillRecord& slash = game.skills.records[5];
    slash = SkillRecord{};
    slash.id = 5;
    slash.levelIds[0] = slash.levelIds[1] = -1;
    main.members[0].skills[3] = {5, 0, 1, 0};
  }

  // Enter on the camp button, then the screen fully shown.
  CKrQuiWindowBase* Enter(CKrQuiWindowBase* camp, const char* button) {
    camp->focus = Part(camp, button);
    PressAction("Enter");
    Tick(8);
    return Current();
  }
  void Key(const char* action) {
    PressAction(action);
    Tick(8);
  }

  std::vector<int32_t> party_ = {0, 1};
};

TEST_F(CampScreensTest, AWeaponAndAShortcutChosenFromTheCamp) {
  CKrQuiWindowBase* camp = OpenCamp();
  ASSERT_NE(camp, nullptr);
  auto* equip = dynamic_cast<CKrQuiEquipMenu*>(Enter(camp, "EQUIPBTN"));
  ASSERT_NE(equip, nullptr);
  Key("Enter");  // the weapon slot under the cursor
  ASSERT_EQ(equip->mode, 1);
  Key("Down");  // from the empty entry to the sword
  Key("Enter");
  EXPECT_EQ(main.members[0].equipIds[kEquipSlotWeapon], 10);
  EXPECT_EQ(main.itemCounts[10], 1);
  Key("Back");
  EXPECT_EQ(Current(), camp);

  auto* skills = dynamic_cast<CKrQuiSkillMenu*>(Enter(camp, "SKILLBTN"));
  ASSERT_NE(skills, nullptr);
  Key("Enter");  // the first shortcut
  ASSERT_EQ(skills->step, 1);
  Key("Down");  // from the remove entry to the learned skill
  Key("Enter");
  EXPECT_EQ(main.members[0].shortcuts[0], 3);
  Key("Back");
  EXPECT_EQ(Current(), camp);
  // Camp button, slot, cursor, equip, exit; camp button, shortcut, cursor,
  // assign, exit.
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{0, 0, 2, 13, 1, 0, 0, 2, 13, 1}));
}

// Two parts act as they are made: the character preview lights the models
// from above, and the shop's member list brings the party order up to date.
TEST_F(CampScreensTest, ThePreviewAndTheShopsMemberListActAsTheyAreMade) {
  main.ModelLightVector = Vec4{0.541674f, -0.454519f, -0.707106f, 0.0f};
  ASSERT_NE(MakeWindow<CKrQuiCharaPreview>(WindowBlock("CHARAPREVIEW")), nullptr);
  const Vec4& light = main.ModelLightVector;
  EXPECT_EQ((std::vector<float>{light.x, light.y, light.z, light.w}), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f}));

  SetParty({{0, 100.0f}, {1, 100.0f}});
  for (int32_t& word : main.PartyOrder) word = 0;  // behind the party
  ASSERT_NE(MakeWindow<CKrQuiShopCharaList>(WindowBlock("CHARALIST")), nullptr);
  EXPECT_EQ((std::vector<int32_t>(std::begin(main.PartyOrder), std::end(main.PartyOrder))),
            (std::vector<int32_t>{1, 2, 0, 0, 0, 0}));
}

}  // namespace
