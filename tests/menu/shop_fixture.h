// The shop screens on the camp's harness: system texts for their captions
// and notices, a recipe table, the party VARO, BRASK and SIVEL in the party list, and the
// shop table read from a file made with the shop writer. The top menu, the
// buy screen and a mixing screen are built as the layout would build them.
#pragma once

#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/table/item_table.h"
#include "core/table/record_block.h"
#include "menu/chara_status.h"
#include "menu/item_list.h"
#include "menu/shop_buy.h"
#include "menu/shop_menu.h"
#include "menu/shop_parts.h"
#include "menu/shop_sell.h"
#include "menu/shop_temper.h"
#include "tests/menu/camp_menu_fixture.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/menu_harness.h"
#include "tests/support/temp_dir.h"

namespace shop_screens {

using camp_screens::Children;
using camp_screens::Part;

// An entry of the shop file: the item, four (flag, minimum) pairs, the
// service word.
struct Entry {
  uint32_t item;
  std::vector<std::pair<uint32_t, uint32_t>> conditions = {};
  uint32_t service = 0;
  std::vector<uint32_t> Words() const {
    std::vector<uint32_t> w = {item};
    for (size_t n = 0; n < 4; ++n) {
      w.push_back(n < conditions.size() ? conditions[n].first : 0);
      w.push_back(n < conditions.size() ? conditions[n].second : 0);
    }
    w.push_back(service);
    return w;
  }
};
struct Shop {
  uint32_t number;
  uint32_t services;
  std::vector<Entry> goods = {};
  std::vector<Entry> recipes = {};
};

// The tab bar of the kind its layout gives.
inline CKrQuiShopTab* Tab(int32_t kind = 0) {
  auto* tab = Part<CKrQuiShopTab>("TAB");
  tab->params.partValue = kind;
  std::vector<CKrQuiWindowBase*> parts;
  const char* names[] = {"TOOLBTN",       "WEAPONBTN",   "ARMORBTN",   "ACCBTN", "MAGICITEMBTN",
                         "MINERALMATBTN", "BEASTMATBTN", "PLANTMATBTN"};
  for (int32_t c = 0; c < 8; ++c) parts.push_back(Part<CKrQuiWindowBase>(names[c], 137 + c, 0, c));
  parts.push_back(Part<CKrQuiWindowBase>("LBTN"));
  parts.push_back(Part<CKrQuiWindowBase>("RBTN"));
  Children(tab, parts);
  return tab;
}

// A list part with its item list and tab bar; a mixing one of the kind.
template <class T>
T* ListPart(const char* name, int32_t kind, int32_t tabKind = 0) {
  WindowBlock b = WindowBlock(name);
  b.Params().partValue = kind;
  auto* sub = MakeWindow<T>(b);
  Children(sub, {camp_screens::List("ITEMLIST", 0), Tab(tabKind)});
  return sub;
}

inline CKrQuiShopMoney* Money() {
  auto* money = Part<CKrQuiShopMoney>("MONEY");
  std::vector<CKrQuiWindowBase*> parts;
  for (const char* n : {"MONEY", "PRICETEXT", "PRICE", "LEFTTEXT", "LEFT", "SELLPRICETEXT", "SELLPRICE", "TOTALTEXT",
                        "TOTAL", "WINDOW"})
    parts.push_back(Part<CKrQuiWindowBase>(n));
  Children(money, parts);
  return money;
}

inline CKrQuiShopCharaList* CharaList() {
  auto* list = Part<CKrQuiShopCharaList>("CHARALIST");
  list->focusEnabled = 1;
  std::vector<CKrQuiWindowBase*> parts;
  for (int32_t i = 0; i < 6; ++i)
    parts.push_back(Part<CKrQuiCharaStatus>(("CHARASTATUS" + std::to_string(i + 1)).c_str(), 112 + i, 1, i));
  Children(list, parts);
  return list;
}

inline CKrQuiShopDrumMenu* Drum(float height = 180.0f) {
  return MakeWindow<CKrQuiShopDrumMenu>(WindowBlock("DRUM").Part(145).Size(100, height).Hit(0, 0, 100, height));
}

// The parts the buy and mixing screens share, around the list part.
inline std::vector<CKrQuiWindowBase*> ScreenParts(CKrQuiWindowBase* listPart) {
  auto* num = Part<CKrQuiShopItemNum>("ITEMNUM");
  Children(num, {Part<CKrQuiWindowBase>("ITEMNUM")});
  auto* numSelect = Part<CKrQuiWindowBase>("NUMSELECT");
  Children(numSelect, {Drum(), Part<CKrQuiItemListBtn>("ITEMBTN")});
  auto* eqMenu = Part<CKrQuiWindowBase>("EQMENU");
  Children(eqMenu, {Part<CKrQuiItemListBtn>("EQITEMBTN")});
  return {Part<CKrQuiWindowBase>("EXITBTN", 1),
          Part<CKrQuiWindowBase>("OKBTN", 4),
          listPart,
          Part<CKrQuiItemCaption>("ITEMCAPTION"),
          CharaList(),
          num,
          Money(),
          numSelect,
          eqMenu};
}

inline CKrQuiWindowBase* BuyScreen(float x, float y) {
  auto* menu = MakeWindow<CKrQuiShopBuyMenu>(WindowBlock("SHOPBUYMENU").At(x, y));
  Children(menu, ScreenParts(ListPart<CKrQuiShopBuyMenuSub>("BUYSUB", 0)));
  return menu;
}

inline CKrQuiWindowBase* SellScreen(float x, float y) {
  auto* menu = MakeWindow<CKrQuiShopSellMenu>(WindowBlock("SHOPSELLMENU").At(x, y));
  Children(menu, ScreenParts(ListPart<CKrQuiShopSellMenuSub>("SELLMENU", 0, 1)));
  return menu;
}

// The temper screen: the material pane, the confirmation pane with the piece
// and the result, the belt with the piece, and the information pane.
inline CKrQuiWindowBase* TemperScreen(float x, float y) {
  auto* menu = MakeWindow<CKrQuiShopTemperMenu>(WindowBlock("SHOPTEMPERMENU").At(x, y));
  auto* num = Part<CKrQuiShopItemNum>("ITEMNUM");
  Children(num, {Part<CKrQuiWindowBase>("ITEMNUM")});
  auto* matSelect = Part<CKrQuiWindowBase>("MATSELECT");
  Children(matSelect, {Part<CKrQuiItemListBtn>("SELMATBTN")});
  auto* check = Part<CKrQuiWindowBase>("TEMPERCHECK");
  Children(check, {Part<CKrQuiItemListBtn>("SELITEMBTN2"), Part<CKrQuiItemListBtn>("RESULTITEMBTN")});
  auto* belt = Part<CKrQuiWindowBase>("SELITEMBELT");
  Children(belt, {Part<CKrQuiItemListBtn>("SELITEMBTN")});
  Children(menu, {Part<CKrQuiWindowBase>("EXITBTN", 1), Part<CKrQuiWindowBase>("OKBTN", 4),
                  ListPart<CKrQuiShopTemperMenuSub>("TEMPERMENU", 0, 2), Part<CKrQuiItemCaption>("ITEMCAPTION"), num,
                  Money(), matSelect, check, belt, camp_screens::Info()});
  return menu;
}

inline MenuHarness::MenuBuilder MixScreen(const char* name, int32_t kind) {
  return [name, kind](float x, float y) -> CKrQuiWindowBase* {
    auto* menu = MakeWindow<CKrQuiShopMixMenu>(WindowBlock(name).At(x, y));
    auto* info = Part<CKrQuiShopMixInfo>("MIXINFO");
    std::vector<CKrQuiWindowBase*> infoParts = {Part<CKrQuiWindowBase>("ITEMNAME")};
    for (int32_t n = 1; n <= 4; ++n) {
      infoParts.push_back(Part<CKrQuiWindowBase>(("MATNAME" + std::to_string(n)).c_str()));
      infoParts.push_back(Part<CKrQuiWindowBase>(("MATNUM" + std::to_string(n)).c_str()));
    }
    Children(info, infoParts);
    std::vector<CKrQuiWindowBase*> parts = ScreenParts(ListPart<CKrQuiShopMixMenuSub>("MIXMENU", kind));
    parts.push_back(info);
    Children(menu, parts);
    return menu;
  };
}

// The top menu with the service buttons at the layout rows given (in
// table order), the buy, second-mixing, temper and sell previews as list parts.
inline MenuHarness::MenuBuilder TopMenu(const std::vector<float>* rows) {
  return [rows](float x, float y) -> CKrQuiWindowBase* {
    auto* menu = MakeWindow<CKrQuiShopTopMenu>(WindowBlock("SHOPTOPMENU").At(x, y));
    menu->focusEnabled = 1;
    std::vector<CKrQuiWindowBase*> parts = {Part<CKrQuiWindowBase>("EXITBTN", 1, 1, 12)};
    for (int32_t s = 0; s < kShopServices; ++s) {
      CKrQuiWindowBase* b = Part<CKrQuiWindowBase>(kShopServiceTable[s].button, kShopServiceTable[s].partId, 1);
      b->params.y = (*rows)[s];
      parts.push_back(b);
    }
    for (int32_t s = 0; s < kShopServices; ++s) {
      const char* preview = kShopServiceTable[s].preview;
      if (s == 0) {
        parts.push_back(ListPart<CKrQuiShopBuyMenuSub>(preview, 0));
      } else if (s == 7) {
        parts.push_back(ListPart<CKrQuiShopSellMenuSub>(preview, 0, 1));
      } else if (s == 2) {
        parts.push_back(ListPart<CKrQuiShopMixMenuSub>(preview, 1));
      } else if (s == 6) {
        parts.push_back(ListPart<CKrQuiShopTemperMenuSub>(preview, 0, 2));
      } else {
        parts.push_back(Part<CKrQuiWindowBase>(preview));
      }
    }
    parts.push_back(Part<CKrQuiItemCaption>("ITEMCAPTION"));
    parts.push_back(Part<CKrQuiWindowBase>("HELPBTN", 128, 1, 13));
    Children(menu, parts);
    return menu;
  };
}

}  // namespace shop_screens

class ShopTest : public CampMenuTest {
protected:
  void MoreTexts(std::vector<std::string>* texts) override {
    std::vector<std::string>& t = *texts;
    t[117] = "Make %s x%d by %s?";
    t[118] = "Make %s by %s?";
    t[119] = "%s x%d";
    for (int32_t i = 148; i <= 162; ++i) t[i] = "C" + std::to_string(i);
    for (int32_t i = 172; i <= 176; ++i) t[i] = "S" + std::to_string(i);
    t[193] = "No room";
    t[194] = "Buy %s x%d for %dG?";
    t[195] = "Buy %s for %dG?";
    t[196] = "Sell %s x%d for %dG?";
    t[197] = "Sell %s for %dG?";
    t[198] = "No material";
    t[199] = "No room to make";
    t[200] = "No money";
    t[201] = "Temper %s for %dG?";
    t[202] = "Use the worn %s?";
  }
  void SetUp() override {
    CampMenuTest::SetUp();
    ownRecipes_ = game.mixes.recipes == nullptr;
    if (ownRecipes_) game.mixes.recipes = AllocZeroed<MixRecipe>(kMixRecipeCount, "mixitbl");
    ASSERT_NE(game.mixes.recipes, nullptr);
    // VARO, BRASK and SIVEL have joined and stand in the party list.
    for (int32_t i = 0; i < 6; ++i) {
      main.PartyOrder[i] = i < 3 ? i + 1 : 0;
      game.flags.words[413 + i] = i < 3 ? 1 : 0;
    }
    main.PartyMoney = 0;
    DefineMenu("SHOPTOPMENU", shop_screens::TopMenu(&rows_));
    DefineMenu("SHOPBUYMENU", &shop_screens::BuyScreen);
    DefineMenu("SHOPSELLMENU", &shop_screens::SellScreen);
    DefineMenu("SHOPTEMPERMENU", &shop_screens::TemperScreen);
    DefineMenu("SHOPAMIXMENU", shop_screens::MixScreen("SHOPAMIXMENU", 0));
    DefineMenu("SHOPMMIXMENU", shop_screens::MixScreen("SHOPMMIXMENU", 1));
  }
  void TearDown() override {
    WindowDestroyAll();
    game.shops.Release();
    if (ownRecipes_) {
      MemFree(game.mixes.recipes);
      game.mixes.recipes = nullptr;
    }
    CampMenuTest::TearDown();
  }

  // A catalogue record of the kind, cost and icon, `count` of it owned.
  ItemRecord& Item(int32_t id, uint8_t kind, int32_t cost, int32_t count = 0, uint16_t icon = 0) {
    ItemRecord& r = game.items.records[id];
    r = ItemRecord{};
    r.id = id;
    r.kind = kind;
    r.cost = cost;
    r.iconNo = icon;
    r.name = "Thing";
    main.itemCounts[id] = static_cast<int16_t>(count);
    return r;
  }
  void Recipe(int32_t item, std::vector<std::pair<int32_t, int32_t>> materials, int32_t cost) {
    MixRecipe& r = game.mixes.recipes[item];
    for (int32_t n = 0; n < 4; ++n) {
      r.items[n] = n < static_cast<int32_t>(materials.size()) ? materials[n].first : -1;
      r.counts[n] = n < static_cast<int32_t>(materials.size()) ? materials[n].second : 0;
    }
    r.cost = cost;
  }

  // Writes the shops into "text/shop.tbb", reads it and makes the first
  // shop of the number current.
  void Shops(const std::vector<shop_screens::Shop>& shops, int32_t current) {
    std::vector<ShopSpec> specs;
    for (const shop_screens::Shop& s : shops) {
      ShopSpec spec{{s.number, s.services}, {}, {}};
      for (const shop_screens::Entry& e : s.goods) spec.a.push_back(e.Words());
      for (const shop_screens::Entry& e : s.recipes) spec.b.push_back(e.Words());
      specs.push_back(spec);
    }
    game.shops.Release();
    shopDir_.Write("text/shop.tbb", ShopFile(ShopData(specs)));
    const std::string path = shopDir_.Path() + "/text/shop.tbb";
    ASSERT_EQ(LoadShopTable(path.c_str(), &game.shops), 1);
    main.SelectShop(current);
  }

  // The service screen opened over the top menu.
  template <class T>
  T* Screen() {
    return dynamic_cast<T*>(Current());
  }

  // Decides the list's entry (one of the first four).
  static void DecideEntry(CKrQuiItemListMenu* list, int32_t entry) {
    list->pendingRow = 40 + entry;
    list->pendingCode = 3;
  }
  static std::vector<int32_t> Listed(const CKrQuiItemListMenu* list) {
    return {list->ids, list->ids + list->entryCount};
  }

  std::vector<float> rows_ = {100, 150, 200, 250, 300, 350, 400, 450};
  TempDir shopDir_;

private:
  bool ownRecipes_ = false;
};
