// Character turn, look and animation commands.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallTurnCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallTurnCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvChangeAnimation, kEvTurn, kEvTurn2, kEvTurnTo, kEvTurnToVec, kEvTurnToChr, kEvChangeFace,
                  kEvHeadYes, kEvHeadNo, kEvLook, kEvLookChr, kEvLookTo, kEvLookVec, kEvLookReset, kEvResetMotion,
                  kEvResetTracks});
}
