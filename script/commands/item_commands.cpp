// Item, recovery and condition commands: giving and taking items, the held
// field item, healing, the SP gauge, and the ailments and boons of party
// members, on the live character or, while a member is away, on what its
// member block keeps.
#include <cstdint>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/move_common.h"
#include "actor/player.h"
#include "combat/gauge_gain.h"
#include "core/table/item_table.h"
#include "core/table/number.h"
#include "effect/bounce_text.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "script/commands/command_installers.h"
#include "script/commands/party_command_rules.h"
#include "script/event_words.h"

namespace {

// ChangeHeldItem compares the record kind with this value, so entries of other kinds never count
// as holders of a field item.
constexpr uint8_t kKindKeyItem = 127;
// The attribute ChangeHeldItem reads from a key item to learn which field item number it carries.
constexpr int32_t kAttrFieldItem = 45;
constexpr int32_t kHealMarker = 8;
constexpr float kHealMarkerScale = 1.143f;
constexpr uint32_t kQuietMarkers = 0x1;  // game state bit: no heal numbers

int32_t Int(const ScriptArg* args, int k) { return GetArgInt(args[k].value); }
float Float(const ScriptArg* args, int k) { return GetArgFloat(args[k].value); }

// Copies are handed over one GainItem call at a time, so a count of 3 makes three calls and a
// count of zero or less makes none. With no scene the command still ends through CommandDone, as
// the other handlers here do.
const uint8_t* GetItemHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) {
    const int32_t id = Int(args, 0);
    for (int32_t n = Int(args, 1); n > 0; --n) scene->GainItem(id);
  }
  return CommandDone(next, advance, context);
}

const uint8_t* DeleteItemHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  // Stands in for the script's count of -1, as a number larger than a held stack is expected to
  // be. Other counts go to ConsumeItem unchanged.
  constexpr int32_t kEveryCopy = 99999;
  if (GameMain* scene = GetGameMain()) {
    const int32_t count = Int(args, 1);
    scene->ConsumeItem(Int(args, 0), count == -1 ? kEveryCopy : count);
  }
  return CommandDone(next, advance, context);
}

// Selects the field item n, or clears it for a negative n or the item
// already held; the flag tells whether a key item other than n holds it.
void ChangeHeldItem(GameMain& scene, int32_t n) {
  constexpr int32_t kSearched = 1000;
  // Works as a toggle: asking for the item already held puts it away. With 5 held, a second
  // request for 5 leaves -1 and a cleared flag, just as a negative n does.
  if (n < 0 || n == scene.ActiveFieldItem) {
    scene.ActiveFieldItem = -1;
    scene.ActiveItemFlag = 0;
    return;
  }
  // The field is 16 bits wide, and the toggle test above compares n with this stored value, so n
  // has to fit in an int16_t for a repeated request to be recognised.
  scene.ActiveFieldItem = static_cast<int16_t>(n);
  // Cleared before the search, so the flag stays 0 when no other key item matches.
  scene.ActiveItemFlag = 0;
  // Runs over a fixed range of sort positions, 0 to 999. An empty position is skipped and does not
  // end the search, so gaps in the list do no harm.
  for (int32_t k = 0; k < kSearched; ++k) {
    const ItemSortEntry* entry = scene.GetItemSortEntry(k);
    if (entry == nullptr || entry->record == nullptr || entry->record->kind != kKindKeyItem || entry->id == n) continue;
    // n is not negative here, so the starting -1 can never match it by accident.
    int32_t value = -1;
    if (scene.GetItemAttr(entry->id, kAttrFieldItem, &value) != 0 && value == n) {
      scene.ActiveItemFlag = 1;
      return;
    }
  }
}

const uint8_t* ChangeItemStateHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                      ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) ChangeHeldItem(*scene, Int(args, 0));
  return CommandDone(next, advance, context);
}

// The heal number over a character, unless the game hides them or the
// character is a party member whose block is marked hidden.
void ShowHealMarker(GameMain& scene, CCharMgr& c, float amount) {
  // Tested first, so the game-wide bit silences the numbers for party members and other characters
  // alike.
  if ((scene.game->EventStateBits & kQuietMarkers) != 0) return;
  if (c.kind == move::kKindParty) {
    const CPlayer* player = AsPlayer(&c);
    if (player != nullptr && player->memberBlock != nullptr && player->memberBlock->hidden != 0) return;
  }
  // The marker shows a whole number, while the HP change made by the callers keeps its fraction.
  scene.AddTimedMarker(kHealMarker, RoundToInt(amount), 0.0f, 0.0f, 0.5f, kHealMarkerScale, c.GetPos(), &c,
                       c.motion.shadowSize, 1.0f, 1.0f, 1.0f);
}

// The member's stored HP raised by the amount, within its maximum.
void RaiseStoredHp(GameMain& scene, int32_t member, float amount) {
  LevelRecord& stored = scene.MemberStatusStore.levelRecords[member];
  stored.hp += amount;
  const float most = scene.GetPartyMemberParam(member, 1);
  if (stored.hp > most) stored.hp = most;
}

// "HP_Heal" (revive 0) leaves the fallen as they are; "HP_ORecover"
// (revive 1) raises them.
const uint8_t* HealHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                           ScriptArg* args, CArrangeBase* owner) {
  // Just under 1, so a heal of 1 still shows its number in spite of float rounding, while a heal
  // of 0.5 or a negative amount shows none.
  constexpr float kMarkerFrom = 0.99998f;
  // One handler serves both opcodes, and the statement's opcode is what tells them apart.
  const int32_t revive = context->opcode == kEvHP_ORecover ? 1 : 0;
  const float amount = Float(args, 1);
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return CommandDone(next, advance, context);
  CCharMgr* c = scene->FindCharByName(args[0].text, AsCharMgr(owner));
  // No live character answers to the name, so the heal goes to the stored HP of the party slot so
  // named. Stored HP below 1 counts as fallen and is raised only with revive set. No marker is
  // shown, as there is no character to put it over.
  if (c == nullptr) {
    for (int32_t slot = 0; slot < kPcCount; ++slot) {
      if (!PartySlotNamed(*scene->game, slot, args[0].text)) continue;
      if (revive != 0 || scene->MemberStatusStore.levelRecords[slot].hp >= 1.0f) RaiseStoredHp(*scene, slot, amount);
    }
    return CommandDone(next, advance, context);
  }
  // The live counterpart of the stored HP test above: parameter 2 below 1 means fallen, and
  // without revive the command ends before AddHP.
  if (revive == 0 && c->GetParam(2) < 1.0f) return CommandDone(next, advance, context);
  c->AddHP(amount, revive, nullptr);
  if (amount > kMarkerFrom) ShowHealMarker(*scene, *c, amount);
  return CommandDone(next, advance, context);
}

const uint8_t* HPRecoverHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  const float amount = Float(args, 0);
  if (GameMain* scene = GetGameMain()) {
    // Covers the whole roster, not only the active party. The stored HP is raised for each slot,
    // with or without a live character, and the fallen are included on both sides because AddHP
    // gets revive 1 and the stored value is not tested.
    for (int32_t slot = 0; slot < kPcCount; ++slot) {
      if (CCharMgr* c = scene->game->partyChars.entries[slot].character) {
        c->AddHP(amount, 1, nullptr);
        ShowHealMarker(*scene, *c, amount);
      }
      RaiseStoredHp(*scene, slot, amount);
    }
  }
  return CommandDone(next, advance, context);
}

const uint8_t* HPMaxRecoverHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg*, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) {
    for (PartyCharacterSlot& entry : scene->game->partyChars.entries)
      if (entry.character != nullptr) entry.character->RestoreFullHP();
  }
  return CommandDone(next, advance, context);
}

const uint8_t* SPRecoverHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  // The script's figure is scaled by 100 for the gauge: an argument of 5 asks AddSP for 500.
  if (GameMain* scene = GetGameMain()) AddSP(scene, Int(args, 0) * 100, nullptr, nullptr, 1, 0);
  return CommandDone(next, advance, context);
}

const uint8_t* CureHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                           ScriptArg* args, CArrangeBase* owner) {
  // Ties one bit of the script's mask to a run of timers, beginning at first and words long. The
  // bits do not follow the timer order, hence a table instead of a shift.
  struct MaskBit {
    uint32_t bit;
    int32_t first;
    int32_t words;
  };
  // The boons bit clears the four boons and the word after them.
  static constexpr MaskBit kMask[] = {{0x40, 0, 1}, {0x20000, 1, 1}, {0x8, 2, 1},    {0x80, 3, 1},
                                      {0x2, 4, 1},  {0x1, 5, 1},     {0x8000, 6, 1}, {0x10000, 7, 5}};
  // There is no name argument: the cure acts on the character that owns the statement, and does
  // nothing when the owner is not one.
  CCharMgr* c = AsCharMgr(owner);
  const auto mask = static_cast<uint32_t>(Int(args, 0));
  if (c != nullptr) {
    // Bits add up: a mask of 0x48 holds 0x40 and 0x8 and clears timers 0 and 2, while 0x10000
    // alone clears timers 7 to 11. Bits absent from the table are ignored.
    for (const MaskBit& m : kMask)
      if ((mask & m.bit) != 0)
        for (int32_t w = 0; w < m.words; ++w) c->motion.ailments.timers[m.first + w] = 0.0f;
  }
  return CommandDone(next, advance, context);
}

const uint8_t* CureAllHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg*, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) {
    for (int32_t slot = 0; slot < kPcCount; ++slot) {
      // A slot is cleared in one place only: on the live character if there is one, else in its
      // member block. That block keeps the timers as raw bytes, and all-zero bytes read back as
      // 0.0f.
      if (CCharMgr* c = scene->game->partyChars.entries[slot].character)
        c->motion.ailments = AilmentState{};
      else
        std::memset(scene->members[slot].ailments, 0, sizeof scene->members[slot].ailments);
    }
  }
  return CommandDone(next, advance, context);
}

const uint8_t* CurePoisonHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg*, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) {
    for (int32_t m : scene->ActiveParty) {
      // An active party place may hold something other than a member number, so the value is
      // checked before it indexes the roster.
      if (!IsMemberNumber(m)) continue;
      if (CCharMgr* c = scene->game->partyChars.entries[m].character) c->motion.ailments.timers[kAilmentPoison] = 0.0f;
    }
  }
  return CommandDone(next, advance, context);
}

// The word holds the bits of a float, so it is copied out, added to and copied back; integer
// addition would corrupt it. A word of 0x3f800000 (1.0) raised by 2 becomes 0x40400000 (3.0).
void AddToFloatWord(uint32_t& word, float amount) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  f += amount;
  std::memcpy(&word, &f, sizeof f);
}

// Kinds 10 to 12 raise the bonus words the character's work values 10 to
// 12 read.
const uint8_t* AddStatusHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  const int32_t member = Int(args, 0);
  const int32_t kind = Int(args, 1);
  GameMain* scene = GetGameMain();
  // The checks on member and kind guard the array indexes below: kinds 10, 11 and 12 become bonus
  // words 1, 2 and 3 through kind - 9.
  if (scene == nullptr || !IsMemberNumber(member) || kind < 10 || kind > 12) return CommandDone(next, advance, context);
  const auto amount = static_cast<float>(Int(args, 2));
  if (CCharMgr* c = scene->game->partyChars.entries[member].character)
    AddToFloatWord(c->GetStatus()->bonus[kind - 9], amount);
  else
    AddToFloatWord(scene->MemberStatusStore.statusBonus[member][kind - 9], amount);
  return CommandDone(next, advance, context);
}

struct Condition {
  // Timer index, used both for the live timers and for the stored block. It is not the row number:
  // row 7 writes word 8 and row 8 writes word 7.
  int32_t word;
  int32_t ticks;
  int32_t randomTicks;  // rand() % this is added; 0 none
  const char* text;
  uint32_t colour;
  // Handed to SpawnBounceText: 1 in the ailment rows, 0 in the boon rows.
  uint32_t style;
};
// By "SetCondition" index.
constexpr Condition kConditionTable[] = {
    {0, 1800, 900, "POISON", 0xffff3fff, 1},          {1, 900, 900, "PARALYZE", 0xffffff3f, 1},
    {2, 300, 300, "HEAVY", 0xff7fafff, 1},            {3, 90, 0, "FLAME", 0xffff7f00, 1},
    {4, 45, 45, "FREEZE", 0xffafafff, 1},             {5, 1800, 1800, "MISFORTUNE", 0xff7f3fff, 1},
    {6, 1800, 1800, "CURSE", 0xff3fff3f, 1},          {8, 900, 0, "STRENGTH UP!", 0xffffafaf, 0},
    {7, 900, 0, "DEFENSE UP!", 0xffffffaf, 0},        {9, 900, 0, "HP HEALING!", 0xffafffaf, 0},
    {10, 900, 0, "SP HEALING!", 0xffafafff, 0},
};
// Taken from the table, so a row added at the end is accepted by the index check at once. Scripts
// pick rows by position, so reordering them would change what existing scripts inflict.
constexpr int32_t kConditionCount = static_cast<int32_t>(sizeof kConditionTable / sizeof kConditionTable[0]);

// The first row gives 1800 plus 0 to 899, so 1800 to 2699 ticks. A randomTicks of 0 has to skip
// the remainder, since a division by zero is undefined; such a row has a fixed length.
float ConditionTicks(const Condition& k) {
  return static_cast<float>(k.ticks + (k.randomTicks != 0 ? crt::rand() % k.randomTicks : 0));
}

const uint8_t* SetConditionHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase* owner) {
  const int32_t index = Int(args, 1);
  GameMain* scene = GetGameMain();
  if (scene == nullptr || index < 0 || index >= kConditionCount) return CommandDone(next, advance, context);
  const Condition& k = kConditionTable[index];
  CCharMgr* c = scene->FindCharByName(args[0].text, AsCharMgr(owner));
  if (c != nullptr) {
    // A fallen character gets neither timer nor text, and the command ends without turning to the
    // stored block.
    if (c->GetParam(2) >= 1.0f) {
      // The timer is replaced, not extended, so setting a condition again restarts it with a fresh
      // length.
      c->motion.ailments.timers[k.word] = ConditionTicks(k);
      const Vec4 offset{0.0f, 0.0f, 0.5f + RandFloat(), 0.0f};
      SpawnBounceText(c->GetPos(), c, &offset, k.text, k.colour, 0.85f, k.style);
    }
    return CommandDone(next, advance, context);
  }
  for (int32_t slot = 0; slot < kPcCount; ++slot) {
    // Only reached when the name finds no live character. The same rule holds as above: stored HP
    // below 1 takes no condition.
    if (!PartySlotNamed(*scene->game, slot, args[0].text) || scene->MemberStatusStore.levelRecords[slot].hp < 1.0f) continue;
    const float ticks = ConditionTicks(k);
    // The block is addressed in bytes, so the timer index is scaled by the float size: word 8
    // starts at byte 32. The copy also avoids writing through a float pointer into byte storage.
    std::memcpy(scene->members[slot].ailments + k.word * sizeof(float), &ticks, sizeof ticks);
  }
  return CommandDone(next, advance, context);
}

}  // namespace

void InstallItemCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &GetItemHandler, {kEvGetItem});
  InstallHandler(table, &DeleteItemHandler, {kEvDeleteItem});
  InstallHandler(table, &ChangeItemStateHandler, {kEvChangeItemState});
  // InstallFlowCommands gives the last two opcodes the same no-op handler, so for them it does not
  // matter which installer runs first.
  InstallHandler(table, &CommonNoOpHandler, {kEvChangeItemSlot, kEvSPMax_Recover, kEvRepairSkillCount});
  InstallHandler(table, &HealHandler, {kEvHP_Heal, kEvHP_ORecover});
  InstallHandler(table, &HPRecoverHandler, {kEvHP_Recover});
  InstallHandler(table, &HPMaxRecoverHandler, {kEvHPMax_Recover});
  InstallHandler(table, &SPRecoverHandler, {kEvSP_Recover});
  InstallHandler(table, &CureHandler, {kEvCure});
  InstallHandler(table, &CureAllHandler, {kEvCureAll});
  InstallHandler(table, &CurePoisonHandler, {kEvCurePoison});
  InstallHandler(table, &AddStatusHandler, {kEvAddStatus});
  InstallHandler(table, &SetConditionHandler, {kEvSetCondition});
}
