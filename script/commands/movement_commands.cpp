// Character movement commands: placing, walking, running, jumping and dashing characters.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallMovementCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallMovementCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvSetChrPos, kEvMove, kEvMoveTo, kEvMoveToChr, kEvMoveEx, kEvMoveToEx, kEvMoveToEx2,
                  kEvMoveToChrEx, kEvJump, kEvDash, kEvForceDash, kEvMoveZ, kEvMoveRotate, kEvFreeMove,
                  kEvMoveToEx3});
}
