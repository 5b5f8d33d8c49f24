// Choice-menu commands: script choice menus and yes/no questions.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallChoiceCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallChoiceCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvMenuReset, kEvMenuAdd, kEvMenuOpen, kEvMenuClose, kEvYesNoMenu, kEvTimeAtkMenuReset,
                  kEvYesNoMenuEx});
}
