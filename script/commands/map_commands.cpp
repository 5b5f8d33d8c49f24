// Map and object commands: maps, textures, map parts, doors, levers, props, markers and portals.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallMapCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallMapCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvLoadArg, kEvLoadTex, kEvLoadTexAsync, kEvLoadTexWait, kEvReleaseTex, kEvClearDebris, kEvHagitori,
                  kEvHagitori2, kEvMapHide, kEvMapAnime, kEvMapAnimeIndex, kEvMapAnimeLast, kEvDestroyObj,
                  kEvSetLeverState, kEvSetLeverNotChange, kEvDoorOpen, kEvDoorClose, kEvMapColor, kEvMapDelProp,
                  kEvMapSetProp, kEvSetFumiSwitch, kEvSetMapMarker, kEvDelMapMarker, kEvDeleteArgMarker, kEvSetPortal,
                  kEvMapNodeEvent, kEvEventAttack, kEvEventDamage, kEvSetWeaponKillScript});
}
