// Light commands: the scene's named point lights.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallLightCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallLightCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvCreateLight, kEvSetLightState, kEvSetLightRadius, kEvSetLightColor});
}
