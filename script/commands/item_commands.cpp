// Item, recovery and condition commands.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallItemCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallItemCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvHP_Heal, kEvHP_Recover, kEvHPMax_Recover, kEvSP_Recover, kEvSPMax_Recover, kEvRepairSkillCount,
                  kEvChangeItemState, kEvChangeItemSlot, kEvDeleteItem, kEvGetItem, kEvCurePoison, kEvCure,
                  kEvAddStatus, kEvHP_ORecover, kEvCureAll, kEvSetCondition});
}
