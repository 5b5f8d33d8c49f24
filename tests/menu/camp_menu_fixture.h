// The camp's member menus on the menu harness: system texts, an item table
// with every catalogue record at its own id, members wearing nothing, and
// builders of the equipment and skill menus' trees with a selector over the
// given party.
#pragma once

#include <string>
#include <vector>

#include "core/table/item_table.h"
#include "core/table/record_block.h"
#include "core/table/text_db.h"
#include "menu/camp_menu.h"
#include "menu/chara_status.h"
#include "menu/equip_menu.h"
#include "menu/item_list.h"
#include "menu/skill_menu.h"
#include "tests/support/menu_harness.h"
#include "tests/support/table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_lang_path.h"

namespace camp_screens {

// A part in row `row` of a column of 100 x 40 parts.
template <class T>
T* Part(const char* name, int32_t partId = 0, int32_t buttonNo = 0, int32_t row = 0) {
  // Rows are 50 apart and 40 high, so row 3 covers y 150 to 190 and neighbouring rows leave a gap
  // of 10.
  return MakeWindow<T>(WindowBlock(name)
                           .Part(partId, buttonNo)
                           .At(0, 50.0f * static_cast<float>(row))
                           .Size(100, 40)
                           .Hit(0, 0, 100, 40)
                           .Anchor(50, 20));
}
inline void Children(CKrQuiWindowBase* w, std::vector<CKrQuiWindowBase*> children) {
  // The child array is sized before any slot is filled, and the parts are bound only once every
  // child is in place. A child's index is its position in the vector. The builders below call this
  // for the inner lists first and for the menu last.
  w->AllocChildren(static_cast<int32_t>(children.size()));
  for (size_t i = 0; i < children.size(); ++i) w->SetChild(static_cast<int32_t>(i), children[i]);
  w->BindParts();
}
// The selector over the party given, in order.
inline CKrQuiCampCharaSelect* Selector(const std::vector<int32_t>& party) {
  auto* s = Part<CKrQuiCampCharaSelect>("CHARASELECT");
  if (s == nullptr) return nullptr;
  s->count = static_cast<int32_t>(party.size());
  // The party must fit in members, as nothing here limits its length.
  for (size_t i = 0; i < party.size(); ++i) s->members[i] = party[i];
  return s;
}
inline CKrQuiItemListMenu* List(const char* name, int32_t mode) {
  // Away from the resting pointer at the origin.
  WindowBlock b = WindowBlock(name).At(400, 100).Hit(0, 0, 480, 328);
  // The mode travels in the window block, so it has to be set before MakeMenu builds the list from
  // it. The equipment screen passes 0 for its item list and the skill screen passes 1.
  b.Params().partValue = mode;
  auto* list = MakeMenu<CKrQuiItemListMenu>(b, {});
  if (list != nullptr) list->focusEnabled = 1;
  return list;
}
inline CKrQuiItemInfo* Info() {
  auto* info = Part<CKrQuiItemInfo>("ITEMINFO");
  std::vector<CKrQuiWindowBase*> parts = {Part<CKrQuiWindowBase>("ITEMNAME"), Part<CKrQuiWindowBase>("NSTR"),
                                          Part<CKrQuiWindowBase>("NDEF")};
  // Each name adds two parts, itself and a twin with an N in front, such as ZOKUATK and NZOKUATK.
  // With the three parts above, the info window gets 3 + 8 * 2 = 19 children.
  for (const char* n :
       {"ZOKUATK", "ZOKUFRAME", "ZOKUFREEZE", "ZOKUPARA", "ZOKUPOISON", "ZOKUABS", "ZOKUCRI", "ZOKUSP"}) {
    parts.push_back(Part<CKrQuiWindowBase>(n));
    parts.push_back(Part<CKrQuiWindowBase>(("N" + std::string(n)).c_str()));
  }
  Children(info, parts);
  return info;
}
inline std::string TextOf(const CKrQuiWindowBase* w) { return w != nullptr ? w->params.text : "<none>"; }

// The equipment and skill menus as the layout would build them, the
// selector over *party (read when the menu is built).
inline MenuHarness::MenuBuilder EquipScreen(const std::vector<int32_t>* party) {
  // Only the pointer is captured, so the vector must outlive the builder.
  return [party](float x, float y) -> CKrQuiWindowBase* {
    auto* menu = MakeWindow<CKrQuiEquipMenu>(WindowBlock("EQUIPMENU").At(x, y));
    auto* slots = Part<CKrQuiEquipItemList>("EQUIPITEMLIST");
    slots->focusEnabled = 1;
    // The four slot buttons take parts 34 to 37 in rows 0 to 3. Their list is completed here,
    // before it becomes a child of the menu below.
    Children(slots, {Part<CKrQuiItemListBtn>("WEAPONBTN", 34, 1, 0), Part<CKrQuiItemListBtn>("ARMORBTN", 35, 1, 1),
                     Part<CKrQuiItemListBtn>("ACC1BTN", 36, 1, 2), Part<CKrQuiItemListBtn>("ACC2BTN", 37, 1, 3)});
    Children(menu, {Part<CKrQuiWindowBase>("EXITBTN", 1), Part<CKrQuiWindowBase>("AUTOEQUIPBTN", 13),
                    Part<CKrQuiWindowBase>("AUTOEQUIPCAPTION"), Part<CKrQuiWindowBase>("HELPBELT"),
                    Part<CKrQuiCharaPreview>("CHARAPREVIEW"), List("ITEMLIST", 0),
                    Part<CKrQuiItemCaption>("ITEMCAPTION"), Part<CKrQuiCharaStatus>("CHARASTATUS"), Info(),
                    Selector(*party), slots, Part<CKrQuiItemListBtn>("EQUIPEDITEM")});
    return menu;
  };
}
inline MenuHarness::MenuBuilder SkillScreen(const std::vector<int32_t>* party) {
  return [party](float x, float y) -> CKrQuiWindowBase* {
    auto* menu = MakeWindow<CKrQuiSkillMenu>(WindowBlock("SKILLMENU").At(x, y));
    auto* slots = Part<CKrQuiEquipSkillList>("EQUIPSKILLLIST");
    slots->focusEnabled = 1;
    // Here the slot buttons take parts 108 to 111, again one per row.
    Children(slots, {Part<CKrQuiSkillListBtn>("EQUIPSKILLBTN1", 108, 1, 0),
                     Part<CKrQuiSkillListBtn>("EQUIPSKILLBTN2", 109, 1, 1),
                     Part<CKrQuiSkillListBtn>("EQUIPSKILLBTN3", 110, 1, 2),
                     Part<CKrQuiSkillListBtn>("EQUIPSKILLBTN4", 111, 1, 3)});
    auto* info = Part<CKrQuiSkillInfo>("SKILLINFO");
    Children(info, {Part<CKrQuiWindowBase>("SKILLNAME"), Part<CKrQuiWindowBase>("SKILLLEVEL"),
                    Part<CKrQuiWindowBase>("SKILLNEXP"), Part<CKrQuiWindowBase>("SKILLSP")});
    Children(menu, {Part<CKrQuiWindowBase>("EXITBTN", 1), Part<CKrQuiChara2DView>("CHARA2DVIEW"),
                    List("SKILLLIST", 1), Part<CKrQuiItemCaption>("ITEMCAPTION"),
                    Part<CKrQuiCharaStatus>("CHARASTATUS"), info, Selector(*party), slots,
                    Part<CKrQuiSkillListBtn>("EQUIPEDSKILL")});
    return menu;
  };
}
// The rows of the item and skill lists.
inline CKrQuiWindowBase* ItemRows(float x, float y) {
  return MakeMenu<CKrQuiItemListBtn>(WindowBlock().At(x, y), {WindowBlock("ITEMLISTBTN").Size(400, 82)});
}
inline CKrQuiWindowBase* SkillRows(float x, float y) {
  return MakeMenu<CKrQuiSkillListBtn>(WindowBlock().At(x, y), {WindowBlock("SKILLLISTBTN").Size(400, 82)});
}

}  // namespace camp_screens

// A derived fixture runs this SetUp before its own additions and this TearDown after its own
// cleanup, as ItemMenuTest does. SetUp doesn't define the equipment and skill menus: a test calls
// DefineCampMenus before it opens either one.
class CampMenuTest : public MenuHarness {
protected:
  // A catalogue record that holds only its id.
  static ItemRecord CatalogueRecord(int32_t id) {
    return ItemRecord{.id = id, .name = nullptr, .effectComment = nullptr, .comment = nullptr, .cost = 0,
                      .strBase = 0, .defBase = 0, .iconNo = 0, .sortKey = 0, .attrs = {}, .kind = 0,
                      .always = 0, .levels = {}, .reserved = {}, .script = nullptr};
  }
  void SetUp() override {
    MenuHarness::SetUp();
    // The index is the text's id. Entries not set here or in MoreTexts stay empty strings, while
    // 97 to 112 read "L97" to "L112", so a test can tell which label was shown.
    std::vector<std::string> texts(220);
    for (int32_t i = 97; i <= 112; ++i) texts[i] = "L" + std::to_string(i);
    texts[114] = "%s +%d";
    texts[116] = "SP";
    texts[129] = "Remove";
    texts[130] = "Empty";
    texts[131] = "No weapon";
    texts[132] = "No armour";
    texts[133] = "No accessory";
    texts[134] = "No skill";
    texts[184] = "Equipped the best";
    MoreTexts(&texts);
    std::vector<const char*> raw;
    // The loop takes references because raw keeps pointers into the strings of texts. From here on
    // texts must not change, which is why MoreTexts runs earlier.
    for (const std::string& t : texts) raw.push_back(t.c_str());
    dir_.Write(lang_.Relative("text/strSystem.dbin"), MakeTextDbin(raw, true));
    LoadSystemText(lang_);

    ItemTable& items = game.items;
    // The table is allocated only if none is present, and the flag records this so that TearDown
    // frees just what was allocated here.
    ownRecords_ = items.records == nullptr;
    if (ownRecords_) items.records = AllocZeroed<ItemRecord>(kItemRecordCount, "ItemData");
    ASSERT_NE(items.records, nullptr);
    // The two loops together cover the whole table: catalogue ids first, then the extra records up
    // to kItemRecordCount. Sorting follows once every record is filled.
    for (int32_t id = 0; id < kCatalogueItemCount; ++id) items.records[id] = CatalogueRecord(id);
    for (int32_t id = kCatalogueItemCount; id < kItemRecordCount; ++id) ClearExtraItemRecord(&items.records[id]);
    Sort();
    for (MemberBlock& m : main.members) {
      // An empty slot is -1 and not 0, since 0 is the id of a catalogue record.
      for (int16_t& e : m.equipIds) e = -1;
      for (int16_t& s : m.shortcuts) s = -1;
    }
    DefineMenu("ITEMLISTBTNMENU", &camp_screens::ItemRows);
    DefineMenu("SKILLLISTBTNMENU", &camp_screens::SkillRows);
  }
  void TearDown() override {
    // The windows go first, while the item records and system texts they were built over still
    // exist.
    WindowDestroyAll();
    if (ownRecords_) {
      MemFree(game.items.records);
      game.items.records = nullptr;
    }
    FreeTextDbs();
    MenuHarness::TearDown();
  }

  // System texts of a screen built on this fixture, set before they are
  // written.
  virtual void MoreTexts(std::vector<std::string>* /*texts*/) {}

  // Own changes records without calling this, so a test that needs the list to reflect its changes
  // sorts again afterwards.
  void Sort() { SortItemTable(game.items.list, game.items.records); }

  // A catalogue record (or a copy of one from id 1000 on) that the members
  // own `count` of.
  ItemRecord& Own(int32_t id, uint8_t kind, int16_t str, int16_t def, int32_t count = 1, int32_t base = -1) {
    // The parameter id picks the table slot and the count, while base, if not negative, becomes
    // the id stored in the record. Own(1000, kind, str, def, 1, 5) fills slot 1000 with a record
    // whose id is 5 and sets itemCounts[1000] to 1. Without base, slot and stored id are the same.
    ItemRecord& r = game.items.records[id];
    // Everything the slot held before is cleared, including attributes and script. A test sets
    // further fields through the returned reference.
    r = ItemRecord{};
    r.id = base >= 0 ? base : id;
    r.kind = kind;
    r.strBase = str;
    r.defBase = def;
    r.name = "Piece";
    main.itemCounts[id] = count;
    return r;
  }

  // "EQUIPMENU" and "SKILLMENU" as the layout would build them.
  void DefineCampMenus() {
    // The builders get the address of party_, so a test may change the party after this call, as
    // long as it does so before the menu is opened.
    DefineMenu("EQUIPMENU", camp_screens::EquipScreen(&party_));
    DefineMenu("SKILLMENU", camp_screens::SkillScreen(&party_));
  }

  template <class T>
  T* Opened(const char* name) {
    // The result is null if nothing opened or if the window is of another type, and no ticks are
    // run then. Callers check it before use.
    auto* menu = dynamic_cast<T*>(Open(name));
    if (menu != nullptr) Tick(8);  // fully shown
    return menu;
  }
  static std::string TextOf(const CKrQuiWindowBase* w) { return camp_screens::TextOf(w); }

  std::vector<int32_t> party_ = {0, 1, 2};

private:
  TempDir dir_;
  // Built from dir_.Path(), so dir_ has to stay declared before it.
  TestLangPath lang_{dir_.Path()};
  bool ownRecords_ = false;
};
