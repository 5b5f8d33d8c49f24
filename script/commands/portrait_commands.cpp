// Portrait and picture-panel commands.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallPortraitCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallPortraitCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvPortrait_Load, kEvPortrait_Unload, kEvPortrait_Create, kEvPortrait_Close, kEvPortrait_Anime,
                  kEvCreateKoma, kEvCloseKoma, kEvPortrait_SetKoma, kEvSetKomaInfo, kEvSetKomaColor, kEvMoveKoma,
                  kEvMoveKomaEx, kEvVibratePortrait, kEvVibrateKoma, kEvPortrait_Change});
}
