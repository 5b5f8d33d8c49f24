// Mode commands: shops, the camp, warp, quest and memory menus, the puzzle, time attacks, game over and the title.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallModeCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallModeCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvMiniGame, kEvShopOpen, kEvWarpMenu, kEvTopicMenu, kEvPartyMenu, kEvGameOver, kEvTimeAtkStart,
                  kEvTimeAtkEnd, kEvTimeAtkMenuAdd, kEvTimeAtkMenuOpen, kEvAutoSave, kEvReturnTitle, kEvCampMenu,
                  kEvMPMenu, kEvPuzzleOpen, kEvQuestBoard, kEvReturnMemoryMenu, kEvMemoryMenu, kEvEndTimeAtk});
}
