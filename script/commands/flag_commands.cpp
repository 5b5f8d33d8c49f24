// Flag, work and record commands: the game flags, the WORK values,
// character work values, check points, diary flags and achievements that
// scripts and saves share. None reports an error: an unknown name or
// number leaves the state as it was.
#include <algorithm>
#include <cstdint>

#include "actor/actor_services.h"
#include "actor/char_mgr.h"
#include "actor/game_state.h"
#include "core/table/item_table.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/member_level_word.h"
#include "script/commands/command_installers.h"
#include "script/commands/party_command_rules.h"
#include "script/event_words.h"

namespace {

constexpr uint8_t kKindKeyItem = 127;
constexpr int32_t kAttrFieldItem = 45;
constexpr int32_t kDifficultyFlag = 404;

int32_t Int(const ScriptArg* args, int k) { return GetArgInt(args[k].value); }

const uint8_t* SetFlagHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  CGame* game = GetGame();
  // The flag is written before the achievement check, so the check can see the new value. A
  // negative argument is stored as its unsigned pattern: -1 becomes 4294967295.
  game->exprContext.SetFlagValue(Int(args, 0), static_cast<uint32_t>(Int(args, 1)));
  if (GameMain* scene = GetGameMain()) scene->CheckAchievement2();
  return CommandDone(next, advance, context);
}

const uint8_t* SetChrWorkHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase* owner) {
  constexpr int32_t kLevelIndex = 9;
  CGame* game = GetGame();
  const int32_t index = Int(args, 1);
  // A character that is found takes the value itself, passed on as a script value without turning
  // it into an integer first.
  if (CCharMgr* c = game->FindChar(args[0].text, AsCharMgr(owner), 0)) {
    c->SetInfo(&args[2].value, index);
  } else if (index == kLevelIndex && game->gameMain != nullptr) {
    for (int32_t slot = 0; slot < kPcCount; ++slot)
      if (PartySlotNamed(*game, slot, args[0].text))
        SetMemberLevelWord(game->gameMain->members[slot], Int(args, 2));
  }
  return CommandDone(next, advance, context);
}

// WORK 3: a key item holds the field item in its attribute; anything else
// holds none.
void SetHeldItem(GameMain& scene, int32_t n) {
  const ItemRecord* record = scene.GetItemRecord(n);
  if (record == nullptr || record->kind != kKindKeyItem) {
    scene.ActiveFieldItem = -1;
    return;
  }
  // The value is set to -1 both before the lookup and after a failed one, so a failure cannot
  // leave a half-written value behind.
  int32_t value = -1;
  if (scene.GetItemAttr(n, kAttrFieldItem, &value) == 0) value = -1;
  scene.ActiveFieldItem = static_cast<int16_t>(value);
  // The flag is 1 only when the key item holds a field item other than itself. Item 300 holding 12
  // gives 1; item 300 holding 300, or holding nothing, gives 0.
  scene.ActiveItemFlag = value >= 0 && value != n ? 1 : 0;
}

// WORK 10: the difficulty flag's value for each setting; 0 changes nothing.
void SetDifficultyWork(int32_t v) {
  if (v == 0) return;
  // Setting 1 gives 4, 2 gives 0 and 3 gives 1. Every other setting, negative ones included, gives
  // 2.
  const uint32_t value = v == 1 ? 4u : v == 2 ? 0u : v == 3 ? 1u : 2u;
  SetFlag(kDifficultyFlag, value);
}

const uint8_t* SetWorkHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  CGame* game = GetGame();
  GameMain* scene = game->gameMain;
  const ScriptValue& v = args[1].value;
  // The first argument picks the work value. Each value has its own conversion, and those kept in
  // the scene are skipped while there is no scene.
  switch (Int(args, 0)) {
    case 0:
      if (scene != nullptr) scene->PartyMoney = static_cast<uint32_t>(GetArgInt(v));
      break;
    case 1:
      // The request is taken only while the hold word is 0. Otherwise it is dropped, not kept for
      // later, so a script has to send it again.
      if (game->BgmHoldWord == 0) game->PendingBgm = static_cast<int16_t>(GetArgInt(v));
      break;
    case 3:
      if (scene != nullptr) SetHeldItem(*scene, GetArgInt(v));
      break;
    case 10: SetDifficultyWork(GetArgInt(v)); break;
    case 11:
      if (scene != nullptr) scene->BgmDuckState = static_cast<uint8_t>(GetArgInt(v));
      break;
    // The hour is read as a float, so a script can set part of an hour, such as 6.5.
    case 15: SetGameHour(GetArgFloat(v)); break;
    default: break;
  }
  return CommandDone(next, advance, context);
}

const uint8_t* SetCheckPointHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  // The bit is always set to 1; this command gives scripts no way to clear it.
  SetCheckPointBit(Int(args, 0), 1);
  return CommandDone(next, advance, context);
}

const uint8_t* GetCheckPointHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  const GameMain* scene = GetGameMain();
  // The flag to write is the first argument and the bit to test the second. Without a scene the
  // bit counts as clear, and the flag is still written, so the script does not read an old answer.
  const int32_t bit = scene != nullptr ? scene->TestWorkBit(Int(args, 1)) : 0;
  SetFlag(Int(args, 0), bit != 0 ? 1u : 0u);
  return CommandDone(next, advance, context);
}

// The play time in frames of 30 a second, kept within a signed word.
const uint8_t* SetDiaryFlagHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  // At 30 frames a second this limit is about 19,884 hours. Beyond it the stored time stays at the
  // limit, where a plain copy would read as negative to code that treats the flag as signed.
  constexpr uint32_t kLongest = 2147483647u;
  uint32_t value = 0;
  const GameMain* scene = GetGameMain();
  // A second argument of 0 leaves the value at 0, so the same command also clears the flag.
  if (Int(args, 1) != 0 && scene != nullptr) value = std::min(scene->PlayTimeTicks, kLongest);
  GetGame()->exprContext.SetFlagValue(Int(args, 0), value);
  return CommandDone(next, advance, context);
}

const uint8_t* GetTrophyHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  GetGame()->QueueAchievement(Int(args, 0));
  return CommandDone(next, advance, context);
}

// The named memory point is found; any other object is left alone.
const uint8_t* DiscoverMemoryHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                     ScriptArg* args, CArrangeBase* owner) {
  GameMain* scene = GetGameMain();
  CCharMgr* c = scene != nullptr ? scene->FindCharByName(args[0].text, AsCharMgr(owner)) : nullptr;
  // The object must both report itself as a memory point and really be of that class, since
  // Discover is reached through the derived type.
  if (c != nullptr && c->IsMemoryPoint() != 0)
    if (auto* point = dynamic_cast<CMemoryPt*>(c)) point->Discover();
  return CommandDone(next, advance, context);
}

}  // namespace

void InstallFlagCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &SetFlagHandler, {kEvSetFlag});
  InstallHandler(table, &SetChrWorkHandler, {kEvSetChrWork});
  InstallHandler(table, &SetWorkHandler, {kEvSetWork});
  InstallHandler(table, &SetCheckPointHandler, {kEvSetCheckPoint});
  InstallHandler(table, &GetCheckPointHandler, {kEvGetCheckPoint});
  InstallHandler(table, &SetDiaryFlagHandler, {kEvSetDiaryFlag});
  InstallHandler(table, &DiscoverMemoryHandler, {kEvDiscoverMemory});
  InstallHandler(table, &GetTrophyHandler, {kEvGetTrophy});
}
