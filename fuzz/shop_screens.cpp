// The shop screens on shop and recipe tables from memory: "text/shop.tbb"
// through LoadShopTable and "text/mixitem2.csv" through LoadMixItemTable,
// then for every shop the top menu's Refresh, the tab bar's SetupTabs for
// kinds 0 to 8, FillList of the buy list and the five mixing lists for
// every category, and CheckQuantity of the buy and mixing screens on each
// offer. The drum's range never runs backwards, and the windows and tables
// give back all they took.
//
// Input: the unpacked shop data (packed here), the recipe table's text, its
// header, and the items as (kind, count, cost) byte triples from id 0, as
// parts.
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/table/item_table.h"
#include "core/table/record_block.h"
#include "field/system_dialog.h"
#include "fuzz/harness.h"
#include "fuzz/table_files.h"
#include "fuzz/table_world.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/object_pool.h"
#include "menu/chara_status.h"
#include "menu/item_list.h"
#include "menu/menu_parts.h"
#include "menu/shop_buy.h"
#include "menu/shop_menu.h"
#include "menu/shop_parts.h"
#include "shell/paths.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/test_game.h"
#include "ui/menu_window.h"
#include "ui/ui_pools.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"

namespace {

// Points at the static TestGame of FuzzSetUp. One game object serves every input, so FuzzInput has
// to clear currentShop and release the tables before it returns.
TestGame* g_world = nullptr;

// Gives back null when the window cannot be made, so callers test the result before they use it.
// Every window gets the same 100 by 180 size; name, part id and part value tell them apart.
template <class T = CKrQuiWindowBase>
T* Make(const char* name, int32_t part = 0, int32_t value = 0) {
  WindowParams p;
  InitWndParams(&p);
  SetName(&p, name);
  p.partId = part;
  p.partValue = value;
  p.width = 100.0f;
  p.height = 180.0f;
  T* w = new T;
  if (w != nullptr) w->Create(&p);
  return w;
}

// Attaches the children in the order given and calls BindParts last, when the whole set is in
// place. A null parent is passed on as null before any child is attached.
template <class T>
T* Kids(T* w, const std::vector<CKrQuiWindowBase*>& children) {
  if (w == nullptr) return nullptr;
  w->AllocChildren(static_cast<int32_t>(children.size()));
  for (size_t i = 0; i < children.size(); ++i) w->SetChild(static_cast<int32_t>(i), children[i]);
  w->BindParts();
  return w;
}

// The first eight buttons match the highest tab count that FuzzInput accepts; LBTN and RBTN follow
// them.
CKrQuiShopTab* Tab() {
  std::vector<CKrQuiWindowBase*> parts;
  for (const char* n : {"TOOLBTN", "WEAPONBTN", "ARMORBTN", "ACCBTN", "MAGICITEMBTN", "MINERALMATBTN", "BEASTMATBTN",
                        "PLANTMATBTN", "LBTN", "RBTN"})
    parts.push_back(Make(n));
  return Kids(Make<CKrQuiShopTab>("TAB"), parts);
}

// The kind travels as the part value, not as the part id: ListPart("MIXMENU", 3) makes a window
// with part id 0 and part value 3.
template <class T>
T* ListPart(const char* name, int32_t kind) {
  return Kids(Make<T>(name, 0, kind), {Make<CKrQuiItemListMenu>("ITEMLIST"), Tab()});
}

// Builds one set of parts that serves both the buy screen and the mixing screens. The caller makes
// the list part first, because its type and kind are what differ between them.
template <class T>
T* Screen(CKrQuiWindowBase* listPart) {
  std::vector<CKrQuiWindowBase*> status;
  for (int32_t i = 1; i <= 6; ++i) status.push_back(Make<CKrQuiCharaStatus>(("CHARASTATUS" + std::to_string(i)).c_str()));
  std::vector<CKrQuiWindowBase*> info = {Make("ITEMNAME")};
  // Four name and number pairs, one for each Item and Num column pair of the recipe table.
  for (int32_t i = 1; i <= 4; ++i) {
    info.push_back(Make(("MATNAME" + std::to_string(i)).c_str()));
    info.push_back(Make(("MATNUM" + std::to_string(i)).c_str()));
  }
  std::vector<CKrQuiWindowBase*> money;
  for (const char* n : {"MONEY", "PRICE", "LEFT", "TOTAL", "WINDOW"}) money.push_back(Make(n));
  return Kids(Make<T>("SCREEN"),
              {Make("EXITBTN", 1), Make("OKBTN", 4), listPart, Make<CKrQuiItemCaption>("ITEMCAPTION"),
               Kids(Make<CKrQuiShopCharaList>("CHARALIST"), status),
               Kids(Make<CKrQuiShopItemNum>("ITEMNUM"), {Make("ITEMNUM")}), Kids(Make<CKrQuiShopMoney>("MONEY"), money),
               Kids(Make("NUMSELECT"), {Make<CKrQuiShopDrumMenu>("DRUM", 145), Make<CKrQuiItemListBtn>("ITEMBTN")}),
               Kids(Make("EQMENU"), {Make<CKrQuiItemListBtn>("EQITEMBTN")}),
               Kids(Make<CKrQuiShopMixInfo>("MIXINFO"), info)});
}

CKrQuiShopTopMenu* Top() {
  std::vector<CKrQuiWindowBase*> parts = {Make("EXITBTN", 1), Make<CKrQuiItemCaption>("ITEMCAPTION")};
  for (int32_t s = 0; s < kShopServices; ++s) {
    CKrQuiWindowBase* b = Make(kShopServiceTable[s].button, kShopServiceTable[s].partId);
    // The heights repeat every five services: 0 to 4 get 0, 100, 200, 50 and 150, so services five
    // apart share a level.
    if (b != nullptr) b->params.y = static_cast<float>((s * 37) % 5) * 50.0f;  // some on one level
    parts.push_back(b);
  }
  parts.push_back(ListPart<CKrQuiShopBuyMenuSub>("BUYMENU", 0));
  parts.push_back(ListPart<CKrQuiShopMixMenuSub>("MMIXMENU", 1));
  return Kids(Make<CKrQuiShopTopMenu>("SHOPTOPMENU"), parts);
}

// Judges the drum only while the screen is on its quantity step; on any other step CheckQuantity
// has not opened a range to test. The two checks together also mean that the maximum is at least
// 1.
void CheckDrum(const CKrQuiShopBuyMenu* screen) {
  if (screen == nullptr || screen->drum == nullptr || screen->step != kShopQuantity) return;
  FuzzCheck(screen->drum->minimum <= screen->drum->maximum, "a drum that runs backwards");
  FuzzCheck(screen->drum->minimum == 1, "a drum that starts elsewhere than 1");
}

}  // namespace

void FuzzSetUp() {
  SetUpTableWorld();
  // The size counts the terminator, so taking off 2 drops that and the folder's last character,
  // its closing slash.
  GetPathRing().SetBaseFolder(std::string(kFuzzFolder, sizeof kFuzzFolder - 2).c_str());
  WindowPool.Create(kWindowPoolCapacity, "KrCW", kPoolBack);
  // Static, because g_world and the window code go on using this game after FuzzSetUp returns.
  static TestGame world;
  g_world = &world;
  SetWindowGame(world.game.get());
  // Notices and questions answer at once: a dialog is already up.
  world.game->EventStateBits |= kStateSystemDialog;
  world.main->PartyOrder[0] = 1;
  world.main->PartyOrder[1] = 3;
}

void FuzzSeeds(FuzzSeedList& seeds) {
  // An offer is ten words: item, flag and minimum come first, the service is the last, and the six
  // between stay 0.
  auto entry = [](uint32_t item, uint32_t flag, uint32_t minimum, uint32_t service) {
    return std::vector<uint32_t>{item, flag, minimum, 0, 0, 0, 0, 0, 0, service};
  };
  // The first shop has three goods and three recipes, among them item 1000, whose record FuzzInput
  // copies from item 1. The second shop has empty lists, so its offer loops run zero times.
  const std::vector<uint8_t> shops =
      ShopData({{{5, 0xFF}, {entry(1, 0, 0, 0), entry(2, 7, 0, 0), entry(1000, 0, 0, 0)},
                 {entry(3, 0, 0, 16), entry(4, 6000, 1, 8), entry(5, 0, 0, 0)}},
                {{6, 0}, {}, {}}});
  // The rows are numbered 3, 4 and 5 like the recipe offers above. HERB is resolved through the
  // header part of the same seed, which defines it as 1; the other rows use plain numbers.
  const std::string csv = MakeCsv({{"No", "Item1", "Num1", "Item2", "Num2", "Item3", "Num3", "Item4", "Num4", "Cost"},
                                   {"3", "HERB", "2", "-1", "0", "-1", "0", "-1", "0", "10"},
                                   {"4", "1", "3", "2", "1", "-1", "0", "-1", "0", "0"},
                                   {"5", "-1", "0", "-1", "0", "-1", "0", "-1", "0", "70"}});
  // Six triples for ids 0 to 5. The first one gives item 0 the kind 124, a count of 5 and a cost
  // of 10 * 37 - 100 = 270.
  const std::vector<uint8_t> items = {124, 5, 10, 1, 1, 20, 56, 0, 0, 127, 1, 3, 135, 9, 1, 139, 2, 0};
  seeds.Add(FuzzJoin({AsText(shops), csv, "#define HERB 1\r\n", AsText(items)}));
  seeds.Add(FuzzJoin({AsText(ShopData({})), "", "", ""}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, 4);
  const std::vector<uint8_t> shopBytes = ShopFile(std::vector<uint8_t>(parts[0].begin(), parts[0].end()));
  const FuzzFile shopFile("text/shop.tbb", AsText(shopBytes));
  const FuzzLangFile csv("text/mixitem2.csv", parts[1]);
  // Compiles from the mounted csv, so that file must exist first; both forms are then in place
  // when LoadMixItemTable runs.
  const std::vector<uint8_t> tbb = FuzzCompileCsv(csv.Path());
  const FuzzLangFile compiled("text/mixitem2.tbb", AsText(tbb));
  const FuzzLangFile header("script/inccc.scp", parts[2]);
  const FuzzLangFile header3("script/inccc3.scp", parts[2]);

  CGame& game = *g_world->game;
  GameMain& main = *g_world->main;
  game.items.records = AllocZeroed<ItemRecord>(kItemRecordCount, "ItemData");
  FuzzCheck(game.items.records != nullptr, "no item records");
  // Every record gets a known state before the input's triples are laid over the catalogue, so ids
  // the input does not reach still hold their own id.
  for (int32_t id = 0; id < kCatalogueItemCount; ++id) {
    game.items.records[id] = ItemRecord{};
    game.items.records[id].id = id;
  }
  for (int32_t id = kCatalogueItemCount; id < kItemRecordCount; ++id) ClearExtraItemRecord(&game.items.records[id]);
  const std::string_view items = parts[3];
  // A triple cut short at the end is ignored: 7 bytes set two items. The second condition keeps
  // long inputs inside the catalogue.
  for (size_t i = 0; i + 2 < items.size() && i / 3 < kCatalogueItemCount; i += 3) {
    ItemRecord& r = game.items.records[i / 3];
    r.kind = static_cast<uint8_t>(items[i]);
    // Costs run from -100 to 9335, so bytes 0 to 2 also try negative prices.
    r.cost = static_cast<int32_t>(static_cast<uint8_t>(items[i + 2])) * 37 - 100;
    // As i grows by 3, the slot goes 0, 3, 6, 1, 4, 7, 2, 5 and so reaches all eight. Bytes above
    // 127 become negative levels.
    r.levels[i % 8] = static_cast<int8_t>(items[i + 2]);
    main.itemCounts[i / 3] = static_cast<int16_t>(static_cast<uint8_t>(items[i + 1]));
  }
  // Has to follow the loop above to pick up the input's values. The whole record is copied, so
  // record 1000 carries item 1's id.
  game.items.records[1000] = game.items.records[1];
  // Money and the restriction both follow the length of the items part: 18 bytes give 1746 and 0,
  // 19 bytes give 1843 and 1.
  main.PartyMoney = items.size() * 97;
  game.materialRestriction = static_cast<int32_t>(items.size() & 1);

  LoadShopTable(shopFile.Path(), &game.shops);
  LoadMixItemTable(FuzzLang(), &game.mixes);

  for (int32_t s = 0; s < game.shops.count; ++s) {
    // Set before the menus are built and refreshed, since none of the calls below is handed the
    // shop.
    main.currentShop = &game.shops.records[s];
    CKrQuiShopTopMenu* top = Top();
    if (top != nullptr) top->Refresh();
    auto* buy = Screen<CKrQuiShopBuyMenu>(ListPart<CKrQuiShopBuyMenuSub>("BUYSUB", 0));
    CKrQuiShopBuyMenuSub* buyList = buy != nullptr ? BindPart<CKrQuiShopBuyMenuSub>(buy, "BUYSUB") : nullptr;
    if (buy != nullptr) buy->Refresh();
    if (buy != nullptr && buy->tab != nullptr) {
      for (int32_t kind = 0; kind <= 8; ++kind) {
        buy->tab->SetupTabs(kind, kind == 8 ? 1 : -1);
        FuzzCheck(buy->tab->tabCount >= 1 && buy->tab->tabCount <= kShopCategories, "a tab count out of 1..8");
      }
    }
    // Goes one step outside the categories at both ends, to -1 and to kShopCategories itself.
    for (int32_t c = -1; c <= kShopCategories && buyList != nullptr; ++c) buyList->FillList(c);
    const ShopRecord& shop = game.shops.records[s];
    for (int32_t i = 0; i < shop.GoodsCount() && buy != nullptr; ++i) {
      // Resetting before each offer lets CheckDrum judge what this CheckQuantity left, not the
      // step of the offer before.
      buy->ResetMode();
      buy->CheckQuantity(shop.Goods()[i].ItemId());
      CheckDrum(buy);
    }
    // Each kind gets a screen of its own, and these stay alive beside the top menu and the buy
    // screen until the shop is done.
    for (int32_t kind = 0; kind < 5; ++kind) {
      auto* mix = Screen<CKrQuiShopMixMenu>(ListPart<CKrQuiShopMixMenuSub>("MIXMENU", kind));
      if (mix == nullptr || mix->mixMenu == nullptr) continue;
      for (int32_t c = -1; c <= kShopCategories; ++c) mix->mixMenu->FillList(c);
      for (int32_t i = 0; i < shop.RecipeCount(); ++i) {
        mix->ResetMode();
        mix->CheckQuantity(shop.Recipes()[i].ItemId());
        CheckDrum(mix);
        mix->Price(shop.Recipes()[i].ItemId(), 2);
      }
    }
    // Destroying per shop keeps the windows of many shops from piling up in the pool.
    WindowDestroyAll();
  }
  WindowDestroyAll();
  // currentShop points into the shop records, so it is cleared before Release gives them up.
  main.currentShop = nullptr;
  game.shops.Release();
  g_world->ReleaseTables();
  GetFuzzTableSymbols().ReleaseAll();
}
