// Party, equipment and skill commands.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallPartyCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallPartyCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvJoinParty, kEvJoinGuest, kEvSeparateParty, kEvSetLevel, kEvEquipWeapon, kEvEquipArmor,
                  kEvEquipShield, kEvEquipAccessory, kEvGetSkill, kEvSetSkillShortCut, kEvAddEX, kEvSetPartyMember,
                  kEvSavePartyMember, kEvRestorePartyMember, kEvCopyStatus, kEvRemovePartyEquip, kEvRemoveEquipAll});
}
