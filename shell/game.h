// The game object: what lives for the whole run beside the scenes, above
// all the game flags and the data tables the resource load fills. The game
// scene (GameMain) reaches it through its own pointer; everything else
// through the global object.
#pragma once

#include <cstdint>

#include "core/table/char_table.h"
#include "core/table/item_table.h"
#include "input/button_assign.h"

class GameMain;

constexpr uint32_t kGameFlagCount = 5000;

// The flag word that holds the difficulty bits: cleared with the flags and
// saved with them.
constexpr uint32_t kDifficultyFlag = 404;

// The flags that event scripts read as FLAG[n]. A flag is a number, not a
// bit: most hold 0 or 1, some counts or bit sets.
struct GameFlags {
  uint32_t words[kGameFlagCount];

  // 0 for ids above 4999.
  uint32_t GetFlag(uint32_t id) const { return id < kGameFlagCount ? words[id] : 0; }
};

class CGame {
public:
  // The record of the character id, or null.
  const StatusRecord* FindStatusRecord(uint32_t id) const;
  // The first record whose id text equals the name without regard to case
  // (ASCII letters only), or null.
  const StatusRecord* FindStatusRecordByName(const char* name) const;
  // Gives every used extra item record the texts of its catalogue item again:
  // after extra records come back from a save image, their texts are gone.
  void CopyBaseItemFields();

  // The difficulty bits, by GetDifficulty's table.
  uint32_t DifficultyWord() const { return flags.words[kDifficultyFlag]; }

  GameMain* gameMain = nullptr;  // the game scene; null outside play

  GameFlags flags{};

  // The data tables, filled once by the resource load.
  MapNameTable mapNames;
  ItemTable items;  // the item records and their sorted list
  StatusTable status;
  MixTable mixes;
  SkillArea skills{};
  EquipArea equipment{};
  InvTable invTable;
  ItemPtTable itemPts;
  ShopTable shops;
  Map3DConTable map3DCon;

  uint32_t stateBits = 0;  // game control bits
  // The console buttons' assignment that menus and control read.
  ButtonAssign buttonAssign{};
  // One per member index, each with the member's character while it has one.
  PcTable partyChars{};
};

// The game object of the run: null before the global object has one and
// after it is gone.
CGame* GetGame();
