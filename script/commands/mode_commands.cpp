// Mode commands: they hand the game to a shop, a menu, the puzzle, a
// mini-game, the game-over sequence or the title, and run the time-attack
// battles with their records. Most open a window and finish; the camp, the
// puzzle and the game over hold their thread while the mode runs.
#include "script/commands/mode_commands.h"

#include "actor/actor_services.h"
#include "core/sys/str_format.h"
#include "field/map_screen.h"
#include "game/records/leaderboards.h"
#include "game/records/records.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "menu/camp_menu.h"
#include "menu/memory_menu.h"
#include "script/commands/char_command_rules.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "script/script_file.h"
#include "ui/script_menu.h"

namespace {

// Handlers start a game mode by opening a menu, setting a scene field or pushing a request, and
// most finish in the same run. Those that must wait hold, so the same statement runs again, and
// they tell the first run from later ones by a scratch mark or by the mode's own state. A timed
// battle passes through game flags: the start command clears the time and stores the battle
// number, the scene's timer counts, and CmdEndTimeAtk reads both to file records. In a boss rush
// that last step also requests the next battle.
constexpr uint32_t kFlagClearedState = 13;
constexpr uint32_t kFlagMemoryReturn = 405;
constexpr uint32_t kFlagBattleTime = 447;
constexpr uint32_t kFlagBattleNumber = 448;
constexpr uint32_t kFlagMemoryBattle = 521;
constexpr uint32_t kFlagBossRush = 544;
constexpr uint32_t kFlagRushTime = 545;
// The battle number is added, so battles 1 to 20 use flags 4951 to 4970, just below the rush
// result at 4971.
constexpr uint32_t kFlagBattleResults = 4950;  // + battle
constexpr uint32_t kFlagRushResult = 4971;
// A bit set: entry n has bit n - 1.
constexpr uint32_t kFlagNewRecords = 4974;
constexpr uint32_t kFlagResultReady = 4988;
constexpr uint32_t kMemoryReturnTicks = 300;
// The whole rush is filed as entry 21, one past the last single battle, so this is also the upper
// bound for battle numbers.
constexpr int32_t kRushEntry = 21;
constexpr uint32_t kAtodeMiniGame = 19;
// Game-over states below 2 mean not started, and 7 means over; anything else counts as still
// running.
constexpr uint8_t kGameOverStart = 2;
constexpr uint8_t kGameOverDone = 7;

uint32_t Flag(const CGame& game, uint32_t id) { return game.flags.GetFlag(id); }

// A statement's first run leaves a mark in its scratch words, which the
// executor clears when the next statement starts.
bool FirstRun(StatementContext* context) {
  // Word 0 is taken by this mark, so a handler that calls FirstRun must not keep anything else
  // there.
  if (context->scratch[0] != 0) return false;
  context->scratch[0] = 1;
  return true;
}

// A menu opened as the scene's current window.
CKrQuiWindowBase* OpenMenu(GameMain& scene, const char* name, int32_t factoryFlag) {
  CKrQuiWindowBase* window = scene.OpenMenuWindow(name, 0.0f, 0.0f, factoryFlag, nullptr, 0);
  // A missing block opens nothing: play must not wait on a menu.
  if (window == nullptr) return nullptr;
  // Set only once the window exists, so a failed open leaves the scene's menu state as it was.
  scene.windowKind = kWindowKindMenu;
  scene.menuOpen = 2;
  return window;
}

// Stops for the frame with every open block left.
const uint8_t* LeaveBlocks(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context) {
  // The handler may be called without a function, and then there is no block depth to reset.
  if (function != nullptr) function->blockDepth = 0;
  return CommandDone(next, advance, context, 0);
}

// The shop is selected and any current menu window closed before the background is captured and
// the shop's menu opened. The statement finishes at once and does not wait for the shop to close.
const uint8_t* ShopOpenHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  CGame* game = GetGame();
  if (scene == nullptr || game == nullptr) return CommandFinished(next, advance, context);
  scene->SelectShop(ArgI(args, 0));
  scene->CloseMenuWindow();
  game->CaptureMenuBack(1, 0);
  OpenMenu(*scene, "SHOPTOPMENU", 0);
  return CommandFinished(next, advance, context);
}

const uint8_t* WarpMenuHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) OpenWarpMenu(scene, ArgI(args, 0));
  return CommandFinished(next, advance, context);
}

// The first run opens the menu and holds; the next run is taken as the end of the menu, clears the
// script mark and finishes. It does not look at the window itself.
const uint8_t* CampMenuHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  if (!FirstRun(context)) {
    MenuOpenedByScript = 0;
    return CommandFinished(next, advance, context);
  }
  GameMain* scene = GetGameMain();
  const int32_t kind = ArgI(args, 0);
  // Kind 1 is the camp menu and kind 2 the system menu. Any other kind opens nothing, but the
  // statement still holds once and finishes on its second run.
  if (scene != nullptr && (kind == 1 || kind == 2)) {
    MenuOpenedByScript = kind;
    OpenMenu(*scene, kind == 1 ? "CAMPMENU" : "SYSTEMMENU", kind == 1 ? 0 : 1);
  }
  return CommandHolds(next, advance);
}

const uint8_t* QuestBoardHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) {
    // Stored before the menu is opened, so the number is already in place when the board's window
    // is created.
    scene->QuestBoardNumber = ArgI(args, 0);
    OpenMenu(*scene, "BOARDMENU", 0);
  }
  return CommandDone(next, advance, context, 0);
}

const uint8_t* MemoryMenuHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) {
    MenuOpenedByScript = 1;
    // The cast gives null for a null window as well as for one of another type, so a single test
    // covers a failed open and a wrong window. The script mark above stays set in either case.
    if (auto* gallery = dynamic_cast<CKrQuiMemoryMenu*>(OpenMenu(*scene, "MEMORYMENU", 1)))
      gallery->SetScriptEntry(ArgI(args, 0));
  }
  return CommandFinished(next, advance, context);
}

// Does not open the menu itself: it only sets the return flag to 300, and only while the
// memory-battle flag is set. Outside such a battle the command just ends the frame.
const uint8_t* ReturnMemoryMenuHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                       StatementContext* context, ScriptArg*, CArrangeBase*) {
  CGame* game = GetGame();
  if (game != nullptr && Flag(*game, kFlagMemoryBattle) != 0) SetFlag(kFlagMemoryReturn, kMemoryReturnTicks);
  return CommandDone(next, advance, context, 0);
}

const uint8_t* MiniGameHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  CGame* game = GetGame();
  // The request is queued and the statement finishes without waiting for the mini-game. The
  // argument passes through 32 bits unsigned first, so on a 64-bit build -1 is handed over as
  // 4294967295 and not sign-extended.
  if (game != nullptr && game->global != nullptr)
    game->global->AtodePush(kAtodeMiniGame, static_cast<uintptr_t>(static_cast<uint32_t>(ArgI(args, 0))), 2);
  return CommandFinished(next, advance, context);
}

const uint8_t* GameOverHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg*, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return CommandFinished(next, advance, context);
  // Starts the sequence only if it is not yet under way; a second game-over statement joins the
  // running one. The state is moved on elsewhere, and this handler polls it until it reads 7.
  if (scene->gameOverState < kGameOverStart) {
    scene->gameOverState = kGameOverStart;
    return CommandHolds(next, advance);
  }
  if (scene->gameOverState == kGameOverDone) return CommandFinished(next, advance, context);
  return CommandHolds(next, advance);
}

const uint8_t* ReturnTitleHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg*, CArrangeBase*) {
  // Only leaves a mark on the scene; the script goes on with its next statement.
  if (GameMain* scene = GetGameMain()) scene->leaveMark = 1;
  return CommandFinished(next, advance, context);
}

// The battle timer counts flag 447 while the mode is 1.
const uint8_t* TimeAtkStartHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  // The time is cleared and the battle number stored before the timer mode is switched on, so
  // counting begins from zero for the right battle.
  SetFlag(kFlagBattleTime, 0);
  SetFlag(kFlagBattleNumber, static_cast<uint32_t>(ArgI(args, 0)));
  if (GameMain* scene = GetGameMain()) {
    scene->timerMode = 1;
    // Drops what the accumulator holds from an earlier battle, which would otherwise count towards
    // this one.
    scene->timerAccum = 0.0f;
  }
  return CommandFinished(next, advance, context);
}

// Stops the timer but leaves the time and battle number in their flags, because CmdEndTimeAtk
// reads them afterwards.
const uint8_t* TimeAtkEndHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg*, CArrangeBase*) {
  SetFlag(kFlagClearedState, 0);
  if (GameMain* scene = GetGameMain()) scene->timerMode = 0;
  return CommandFinished(next, advance, context);
}

// Adds one entry to the game's script menu; TimeAtkMenuOpenHandler opens that same menu, so a
// script adds its entries before it opens it.
const uint8_t* TimeAtkMenuAddHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                     ScriptArg* args, CArrangeBase*) {
  if (CGame* game = GetGame()) ScriptMenuAdd(&game->scriptMenu, args[0].text, ArgI(args, 1));
  return CommandFinished(next, advance, context);
}

const uint8_t* TimeAtkMenuOpenHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                      ScriptArg* args, CArrangeBase*) {
  if (CGame* game = GetGame()) ScriptMenuOpen(&game->scriptMenu, ArgI(args, 0), -1, -1, -1, -1, 15, 0, 1);
  return CommandFinished(next, advance, context);
}

// Files the time as the entry's record when it beats the stored best (a
// best of 0 is no record): the result flag, the entry's new-record bit, the
// record with its party and clear bit, and the file. True when filed.
bool FileRecord(int32_t level, int32_t entry, uint32_t time, uint32_t party, uint32_t resultFlag) {
  const uint32_t best = GetRecordTime(level, entry);
  // An equal time is no improvement: with a best of 5000, a time of 5000 is turned away and 4999
  // is filed.
  if (best != 0 && best <= time) return false;
  SetFlag(resultFlag, time);
  // Used without a null test, so the caller must already know that the game exists, as
  // CmdEndTimeAtk does.
  CGame* game = GetGame();
  // The old bits are read and kept, so records from several battles add up. The entry must be at
  // least 1 for the shift to be valid; entry 21 sets bit 20.
  SetFlag(kFlagNewRecords, Flag(*game, kFlagNewRecords) | (1u << (entry - 1)));
  SetRecord(level, entry, time, party);
  SetRecordFlag(level, entry, 1);
  // Saved last, so the file holds the time, the party and the clear bit together.
  SaveRecords();
  return true;
}

// True for 1 to 20. Zero, which would make FileRecord shift by a negative amount, and the rush
// entry, which is filed separately, are both kept out.
bool IsRecordBattle(int32_t battle) { return battle >= 1 && battle < kRushEntry; }

}  // namespace

const uint8_t* CmdPuzzleOpen(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                             ScriptArg* args, CArrangeBase*) {
  CGame* game = GetGame();
  if (game == nullptr) return CommandFinished(next, advance, context);
  // The first run opens the puzzle and holds without looking at its state. Later runs poll the
  // running mark, so a puzzle that did not start lets the script go on at the second run.
  if (FirstRun(context)) {
    game->puzzle.OpenPuzzle(ArgI(args, 0));
    return CommandHolds(next, advance);
  }
  return game->puzzle.running == 0 ? CommandFinished(next, advance, context) : CommandHolds(next, advance);
}

// Files the battle's own record first, then handles the boss rush, then the memory battle's return
// and upload. Every way out goes through LeaveBlocks, so the script's open blocks are dropped even
// when there is no game or scene.
const uint8_t* CmdEndTimeAtk(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                             ScriptArg*, CArrangeBase*) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr) return LeaveBlocks(next, advance, function, context);
  // Checked before anything is filed: if the stored records do not verify, no new record is added
  // and nothing is uploaded, but the flags and the event chain still go on.
  const bool ok = VerifyRecords();
  scene->CheckAchievement49();
  scene->CheckAchievement48();
  uint32_t party = 0;
  for (int32_t s = 0; s < 4; ++s) {
    const int32_t id = scene->ActiveParty[s];
    // Packs the party into a bit mask: members 0, 1 and 4 give 1 + 2 + 16 = 19. Ids outside 0 to
    // 31, such as those of an empty place, are skipped because they cannot be shifted into 32
    // bits.
    if (id >= 0 && id < 32) party |= 1u << id;
  }
  const uint32_t time = Flag(*game, kFlagBattleTime);
  const auto battle = static_cast<int32_t>(Flag(*game, kFlagBattleNumber));
  const int32_t level = game->GetDifficulty();
  // Only battles 1 to 20 have a record entry and a result flag.
  const bool recorded = IsRecordBattle(battle);
  if (ok && recorded) FileRecord(level, battle, time, party, kFlagBattleResults + static_cast<uint32_t>(battle));
  // Set whether or not a record was filed, so it says that the battle is over and not that the
  // time was a best.
  SetFlag(kFlagResultReady, 1);

  // The entry to upload is this battle's own unless a completed rush changes it to entry 21 below.
  int32_t board = battle;
  if (Flag(*game, kFlagBossRush) != 0) {
    // After battle 7 this requests "memory:BTL_08" and leaves, so the return flag and the upload
    // below wait for the end of the rush. Battle 20 gives 21, fails the test and goes on to the
    // rush result.
    if (battle + 1 < kRushEntry) {
      char name[kEventNameChars];
      StrFormat(name, "memory:BTL_%02d", battle + 1);
      game->RequestEvent(name, nullptr);
      return LeaveBlocks(next, advance, function, context);
    }
    board = kRushEntry;
    // Only battle 20 ends a rush with a record; its time comes from the rush's own flag, not from
    // the single battle's.
    if (ok && battle == kRushEntry - 1)
      FileRecord(level, kRushEntry, Flag(*game, kFlagRushTime), party, kFlagRushResult);
    scene->CheckAchievement50();
    scene->CheckAchievement51();
  }

  if (Flag(*game, kFlagMemoryBattle) != 0) {
    SetFlag(kFlagMemoryReturn, kMemoryReturnTicks);
    const bool entryValid = recorded || board == kRushEntry;
    // Verified a second time because FileRecord may have changed the records since the first
    // check.
    if (ok && entryValid && VerifyRecords()) {
      // The stored best is uploaded with the party stored beside it, not the time just made, so a
      // slower run sends the old record again. A best of zero means there is no record to send.
      const uint32_t best = GetRecordTime(level, board);
      if (best != 0)
        CLeaderboards::UploadScore(level, board, static_cast<int32_t>(best),
                                   static_cast<int32_t>(GetRecordParty(level, board)));
    }
  }
  return LeaveBlocks(next, advance, function, context);
}

// Ties the event words to their handlers. The two handlers outside the unnamed namespace are
// entered here as well, though other tables may name them too.
void InstallModeCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &ShopOpenHandler, {kEvShopOpen});
  InstallHandler(table, &CampMenuHandler, {kEvCampMenu});
  InstallHandler(table, &QuestBoardHandler, {kEvQuestBoard});
  InstallHandler(table, &MemoryMenuHandler, {kEvMemoryMenu});
  InstallHandler(table, &ReturnMemoryMenuHandler, {kEvReturnMemoryMenu});
  InstallHandler(table, &CmdPuzzleOpen, {kEvPuzzleOpen});
  InstallHandler(table, &MiniGameHandler, {kEvMiniGame});
  InstallHandler(table, &GameOverHandler, {kEvGameOver});
  InstallHandler(table, &ReturnTitleHandler, {kEvReturnTitle});
  InstallHandler(table, &TimeAtkStartHandler, {kEvTimeAtkStart});
  InstallHandler(table, &TimeAtkEndHandler, {kEvTimeAtkEnd});
  InstallHandler(table, &TimeAtkMenuAddHandler, {kEvTimeAtkMenuAdd});
  InstallHandler(table, &TimeAtkMenuOpenHandler, {kEvTimeAtkMenuOpen});
  InstallHandler(table, &CmdEndTimeAtk, {kEvEndTimeAtk});
  InstallHandler(table, &WarpMenuHandler, {kEvWarpMenu});
  // Accepted and doing nothing.
  InstallHandler(table, &CommonNoOpHandler, {kEvTopicMenu, kEvPartyMenu, kEvAutoSave, kEvMPMenu});
}
