// Character state and stop-flag commands: event state bits, character info
// flags, position resets, parents and angle and distance tests.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallCharStateCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallCharStateCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvResetChrPos, kEvSetStopFlag, kEvResetStopFlag, kEvSetChrInfoFlag, kEvResetChrInfoFlag,
                  kEvResetMoveVec, kEvSetParent, kEvCheckChrAngle, kEvCheckChrDistance});
}
