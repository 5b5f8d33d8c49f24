#include "tests/support/sample_items.h"

#include <algorithm>
#include <map>
#include <utility>

#include "script/event_words.h"
#include "script/expr/expr_compile.h"
#include "script/expr/expr_eval.h"
#include "script/statement.h"
#include "tests/support/bitmap_font.h"
#include "tests/support/byte_writer.h"
#include "tests/support/expr_code.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/sample_files.h"
#include "tests/support/script_asm.h"
#include "tests/support/texture_writer.h"

namespace {

// Item kinds as the game sorts them.
constexpr int kSword = 1, kStaff = 2, kArmour = 32, kRobe = 40, kAnyAccessory = 56;
constexpr int kUsedUp = 124, kAtOnce = 125, kKeyItem = 127, kQuest = 128, kPickedUp = 133;
constexpr int kMineral = 135, kPlant = 139;
// The attribute that groups magic items.
constexpr int kMagicGroupAttr = 45;
// The attribute that raises the experience the wearer gains, per cent.
constexpr int kExpBonusAttr = 34;

struct SampleItem {
  int id = 0;
  std::string name;
  int kind = 0;
  int cost = 0;
  int strength = 0;
  int defence = 0;
  int icon = 0;
  int always = 0;  // 1: usable while the user stands
  std::string script;
  std::string comment;
  std::string effect;  // the short text beside the name in the caption
  std::vector<std::pair<int, int>> attrs;
  int materials[8] = {};  // PARAM, burn, freeze, paralysis, poison, HP, CRI, SP
};

SampleItem Item(int id, const char* name, int kind, int cost, int strength, int defence, int icon, int always,
                const char* script, const char* comment, const char* effect) {
  SampleItem item;
  item.id = id;
  item.name = name;
  item.kind = kind;
  item.cost = cost;
  item.strength = strength;
  item.defence = defence;
  item.icon = icon;
  item.always = always;
  item.script = script;
  item.comment = comment;
  item.effect = effect;
  return item;
}

std::vector<SampleItem> Items() {
  std::vector<SampleItem> items = {
      Item(kSampleSword, "Short Sword", kSword, 120, 8, 0, 1, 0, "", "A plain blade for the leader.", "ATK 8"),
      Item(kSamplePotion, "Potion", kUsedUp, kSamplePotionCost, 0, 0, 2, 1, "potion", "Heals one member by 60.",
       "HP +60"),
      Item(kSampleOre, "Iron Ore", kMineral, 40, 0, 0, 3, 0, "", "Tempers a weapon's attack by 2.", "Mineral"),
      Item(kSampleArmour, "Leather Armour", kArmour, kSampleArmourCost, 0, 6, 4, 0, "", "Light armour for anyone.",
       "DEF 6"),
      Item(kSampleCharm, "Lucky Charm", kAnyAccessory, 200, 0, 1, 5, 0, "", "More experience from every fight.",
       "EXP +10%"),
      Item(kSampleLantern, "Lantern", kKeyItem, 0, 0, 0, 6, 0, "", "A magic item: lights the way.", "Magic"),
      Item(kSampleHerb, "Healing Herb", kPlant, 10, 0, 0, 7, 0, "", "A leaf the shop mixes into an elixir.", "Plant"),
      Item(kSampleLetter, "Old Letter", kQuest, 0, 0, 0, 8, 0, "", "For the mayor of the Green Hall.", "Quest"),
      Item(kSampleStaff, "Oak Staff", kStaff, 110, 6, 0, 9, 0, "", "A staff for the mage.", "ATK 6"),
      Item(kSampleRobe, "Cloth Robe", kRobe, 90, 0, 4, 10, 0, "", "A robe for anyone.", "DEF 4"),
      Item(kSampleElixir, "Elixir", kUsedUp, 300, 0, 0, 11, 1, "elixir", "Heals one member fully.", "HP full"),
      Item(kSampleWarpStone, "Warp Stone", kQuest, 0, 0, 0, 12, 0, "", "Lets the world map carry the party.", "Key"),
      Item(kSampleDiary, "Diary", kQuest, 0, 0, 0, 13, 0, "", "The party's journal.", "Key"),
      Item(kSampleWorldMap, "World Map", kAtOnce, 0, 0, 0, 14, 0, "worldmap", "Shows the land and its warp points.",
       "Key"),
      Item(kSampleSunLantern, "Sun Lantern", kKeyItem, 0, 0, 0, 15, 0, "", "A magic item: lights the way far ahead.",
       "Magic"),
  };
  items[2].materials[0] = 2;  // the ore raises the attack level
  items[4].attrs = {{kExpBonusAttr, 10}};
  items[5].attrs = {{kMagicGroupAttr, 1}};
  items[14].attrs = {{kMagicGroupAttr, 1}};
  items[6].materials[5] = 1;  // the herb raises the HP level
  static constexpr int kCoins[] = {1, 5, 10, 50, 100, 500, 1000, 5000};
  for (int c = 0; c < 8; ++c) {
    SampleItem coin = Item(kSampleCoinFirst + c, "", kPickedUp, kCoins[c], 0, 0, 16 + c, 0, "", "Money.", "");
    coin.name = std::to_string(kCoins[c]) + " G";
    coin.script = "coin" + std::to_string(kCoins[c]);
    items.push_back(coin);
  }
  return items;
}

// A row in ItemHeader's order (Memo, Script, Name, Cost, Comment,
// EfxComment, StrBase, DefBase, IconNo, Sort, six attribute pairs, Kind,
// Always, eight material levels).
std::vector<std::string> Row(const SampleItem& item) {
  std::vector<std::string> row = {"",
                                  item.script,
                                  item.name,
                                  std::to_string(item.cost),
                                  item.comment,
                                  item.effect,
                                  std::to_string(item.strength),
                                  std::to_string(item.defence),
                                  std::to_string(item.icon),
                                  std::to_string(item.id)};
  for (size_t a = 0; a < 6; ++a) {
    const bool set = a < item.attrs.size();
    row.push_back(set ? std::to_string(item.attrs[a].first) : "0");
    row.push_back(set ? std::to_string(item.attrs[a].second) : "0");
  }
  row.push_back(std::to_string(item.kind));
  row.push_back(std::to_string(item.always));
  for (const int level : item.materials) row.push_back(std::to_string(level));
  return row;
}

// The function's body: "SetWork(0, WORK[0] + amount)", the money raised.
std::vector<uint8_t> AddMoneyBody(int amount) {
  const ExprCode sum = ExprCode().Int(0).Op(kOpWork).Int(amount).Op(kOpAdd).End();
  std::vector<uint8_t> body;
  PutLe16(body, kEvSetWork);
  PutLe16(body, kArgInt);
  PutLe32(body, 0);
  PutLe16(body, kArgExpr);
  PutLe32(body, static_cast<uint32_t>(sum.bytes.size()));
  body.insert(body.end(), sum.bytes.begin(), sum.bytes.end());
  PutLe16(body, kEvEndOfBlock);
  return body;
}

}  // namespace

TbbImage SampleItemTable() {
  const std::vector<SampleItem> items = Items();
  int last = 0;
  for (const SampleItem& item : items) last = std::max(last, item.id);
  TableRows rows(static_cast<size_t>(last) + 2, std::vector<std::string>{""});
  rows[0] = ItemHeader();
  for (const SampleItem& item : items) rows[static_cast<size_t>(item.id) + 1] = Row(item);
  return MakeTbb(rows);
}

std::vector<uint8_t> SampleShopFile() {
  // Entries {item, flag 1, minimum 1, ... flag 4, minimum 4, service word}:
  // no conditions; a recipe's service word 0 offers it in every mixing
  // service of its shop, another only in that service.
  const auto entry = [](int item, uint32_t service = 0) {
    return std::vector<uint32_t>{static_cast<uint32_t>(item), 0, 0, 0, 0, 0, 0, 0, 0, service};
  };
  ShopSpec shop{};
  shop.words[0] = kSampleShop;
  shop.words[1] = 1 | 2 | 4 | 8;  // buying, selling, tempering, the first mixing service
  shop.a = {entry(kSamplePotion), entry(kSampleSword), entry(kSampleArmour), entry(kSampleOre)};
  shop.b = {entry(kSampleElixir)};
  // The alchemist: the other four mixing services, each with a recipe of
  // its own. Adding makes a magic item (the only kind its preview on the
  // shop's first screen shows) from the lantern the party carries.
  ShopSpec alchemist{};
  alchemist.words[0] = kSampleShop + 1;
  alchemist.words[1] = 16 | 32 | 64 | 128;
  alchemist.b = {entry(kSampleSunLantern, 16), entry(kSampleCharm, 32), entry(kSamplePotion, 64),
                 entry(kSampleRobe, 128)};
  return ShopFile(ShopData({shop, alchemist}));
}

bool WriteSampleItems(const std::string& folder) {
  // The inventory's groups by item kind.
  const TableRows groups = {
      {"// inventory groups"},
      {"Consumables", "124", "126", "129", "130", "131", "132", "134"},
      {"Weapons", "1", "2", "3", "4", "5", "6", "7"},
      {"Armour", "32", "40", "48"},
      {"Accessories", "56", "57", "58", "59", "60"},
      {"Materials", "135", "136", "137", "138", "139", "140"},
      {"Key items", "125", "127", "128"},
  };
  // The elixir: two herbs and 50 G; the alchemist's sun lantern: the
  // lantern, a herb and 80 G; the charm: the ore, a herb and 60 G; a potion:
  // a herb and 10 G; the robe: the ore and 20 G.
  const auto recipe = [](int item, std::vector<std::pair<int, int>> materials, int cost) {
    std::vector<std::string> row = {std::to_string(item)};
    materials.resize(4, {-1, 0});
    for (const auto& [material, count] : materials)
      row.insert(row.end(), {std::to_string(material), std::to_string(count)});
    row.push_back(std::to_string(cost));
    return row;
  };
  const TableRows recipes = {
      {"No", "Item1", "Num1", "Item2", "Num2", "Item3", "Num3", "Item4", "Num4", "Cost"},
      recipe(kSampleElixir, {{kSampleHerb, 2}}, 50),
      recipe(kSampleSunLantern, {{kSampleLantern, 1}, {kSampleHerb, 1}}, 80),
      recipe(kSampleCharm, {{kSampleOre, 1}, {kSampleHerb, 1}}, 60),
      recipe(kSamplePotion, {{kSampleHerb, 1}}, 10),
      recipe(kSampleRobe, {{kSampleOre, 1}}, 20),
  };
  // The item functions: the potion and the elixir heal their user, the map
  // opens the world map on its map page (and lets go of the hold on the
  // field that its key sets when it opens it from play), each coin raises
  // the money by its value.
  std::vector<AsmFunction> functions = {{"potion", "HP_Heal(\"this\", int:60)"},
                                        {"elixir", "HP_Heal(\"this\", int:9999)"},
                                        {"worldmap", "WarpMenu(0) ResetStopFlag(int:1)"}};
  ScriptAsmOptions options;
  for (const SampleItem& item : Items()) {
    if (item.kind != kPickedUp) continue;
    options.bodies[functions.size()] = AddMoneyBody(item.cost);
    functions.push_back({item.script, ""});
  }
  const AssembledScript script = AssembleScript(ScriptContext{}, functions, options);
  return script.Ok() && WriteSampleFileInEachLanguage(folder, "text/invtable.tbb", MakeTbb(groups).Bytes()) &&
         WriteSampleFileInEachLanguage(folder, "text/mixitem2.tbb", MakeTbb(recipes).Bytes()) &&
         WriteSampleFileInEachLanguage(folder, "script/item.bin", script.bytes);
}

std::vector<uint8_t> SampleItemIconSheet() {
  // 16 cells of 32 texels to a row, as the icon numbers count them.
  constexpr int kSide = 512, kCell = 32;
  std::vector<Rgba> pixels(kSide * kSide, Rgba{0, 0, 0, 0});
  for (const SampleItem& item : Items()) {
    const int x = (item.icon % 16) * kCell, y = (item.icon / 16) * kCell;
    const bool gear = item.kind < kUsedUp, coin = item.kind == kPickedUp;
    const Rgba rim{230, 220, 180, 255};
    const Rgba fill = coin ? Rgba{170, 130, 30, 255} : gear ? Rgba{70, 80, 120, 255} : Rgba{40, 110, 80, 255};
    for (int py = y + 1; py < y + kCell - 1; ++py)
      for (int px = x + 1; px < x + kCell - 1; ++px) {
        const bool edge = py < y + 3 || py >= y + kCell - 3 || px < x + 3 || px >= x + kCell - 3;
        pixels[static_cast<size_t>(py * kSide + px)] = edge ? rim : fill;
      }
    // Two letters of the name: its first and the next one it shows.
    std::string mark;
    for (const char c : item.name)
      if (c != ' ' && mark.size() < 2) mark.push_back(c);
    PaintText(pixels, kSide, x + (kCell - TextWidth(mark, 2)) / 2, y + 9, mark, 2, 2, Rgba{255, 255, 255, 255});
  }
  return Itp32(kSide, kSide, pixels);
}

std::string SampleStartingKit() {
  std::string kit = "SetWork(int:0, int:" + std::to_string(kSampleStartMoney) + ") ";
  const std::pair<int, int> gifts[] = {{kSamplePotion, kSampleStartPotions},
                                       {kSampleHerb, 2},
                                       {kSampleOre, 1},
                                       {kSampleArmour, 1},
                                       {kSampleLantern, 1},
                                       {kSampleLetter, 1},
                                       // The world map from the start: its key (O) opens it only
                                       // while the party holds it.
                                       {kSampleWorldMap, 1}};
  for (const auto& [item, count] : gifts)
    kit += "GetItem(int:" + std::to_string(item) + ", int:" + std::to_string(count) + ") ";
  // The leader starts with the sword his figure carries: the equipment,
  // the status panes and the attack count it from the first frame.
  const std::string sword = std::to_string(kSampleSword);
  kit += "GetItem(int:" + sword + ", int:1) EquipWeapon(\"" + kSampleLeaderSlotName + "\", int:" + sword + ") ";
  // 413: the leader is in the party (the camp's screens list its
  // members by these flags); 401: warp points 0 to 2 are known; 542: the
  // party stands in warp network 1.
  return kit + "SetFlag(int:413, int:1) SetFlag(int:401, int:7) SetFlag(int:542, int:1) ";
}
