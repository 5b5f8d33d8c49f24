// The sample data's items and shop: the item table with its coins,
// consumables, equipment, two magic items, materials and the key items the
// camp looks for, the inventory groups, the mixing recipes, the shops of
// smp02's shopkeeper and alchemist and the item script the items run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/table_writer.h"

// Item ids of the sample's table.
inline constexpr int kSampleSword = 0;
inline constexpr int kSamplePotion = 1;
inline constexpr int kSampleOre = 2;
inline constexpr int kSampleArmour = 3;
inline constexpr int kSampleCharm = 4;
inline constexpr int kSampleLantern = 5;  // the magic item
inline constexpr int kSampleHerb = 6;
inline constexpr int kSampleLetter = 7;  // the quest item
inline constexpr int kSampleStaff = 8;
inline constexpr int kSampleRobe = 9;
inline constexpr int kSampleSunLantern = 10;  // a magic item the alchemist makes
inline constexpr int kSampleElixir = 134;  // the first map's chest holds one
inline constexpr int kSampleCoinFirst = 660;  // to 667: 1, 5, 10 ... 5000 G
inline constexpr int kSampleWarpStone = 684;  // lets the world map warp
inline constexpr int kSampleDiary = 685;      // shows the camp's diary button
inline constexpr int kSampleWorldMap = 686;   // the camp's map button and the world-map key use it
// What the shop asks: the potion's price, the armour's, and what the shop
// gives for a potion (a quarter of its cost).
inline constexpr int kSamplePotionCost = 30;
inline constexpr int kSampleArmourCost = 150;
// The money and the potions of a new game.
inline constexpr int kSampleStartMoney = 500;
inline constexpr int kSampleStartPotions = 3;
// The leader's name in the party table (its first record), by which event
// commands find him and which a save's card shows.
inline constexpr char kSampleLeaderSlotName[] = "Leader";
// The shop's number, which smp02's shopkeeper opens.
inline constexpr int kSampleShop = 1;

// "text/item.tbb": the header and a row for every id up to the last one the
// sample uses (the rows between hold nothing).
TbbImage SampleItemTable();
// "text/shop.tbb": the shop kSampleShop, which buys, sells, tempers and
// mixes the elixir from herbs, and the alchemist's shop (kSampleShop + 1),
// whose four other mixing services offer a recipe each: the sun lantern,
// the charm, the potion and the robe.
std::vector<uint8_t> SampleShopFile();
// "text/invtable.tbb", "text/mixitem2.tbb" (each language) and
// "script/item.bin" (each language): the inventory groups, the recipes and
// the functions the items run.
bool WriteSampleItems(const std::string& folder);
// "system/itmicon1.itp": each item's icon cell, a framed plate coloured by
// its use (gear, goods, coins) with two letters of its name.
std::vector<uint8_t> SampleItemIconSheet();
// The statements a new game starts with: money, the short sword in the
// leader's hand, potions, herbs, the ore, the armour, the magic item and the
// quest item, and the flags that open the warp network (smp01's shrine
// gives the key items).
std::string SampleStartingKit();
