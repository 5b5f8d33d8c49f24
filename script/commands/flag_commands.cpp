// Flag, work and record commands.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallFlagCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallFlagCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvSetFlag, kEvSetChrWork, kEvSetWork, kEvSetCheckPoint, kEvGetCheckPoint, kEvSetDiaryFlag,
                  kEvDiscoverMemory, kEvGetTrophy});
}
