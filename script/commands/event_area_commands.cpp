// Event-area and party-placement commands.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallEventAreaCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallEventAreaCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvEventBox, kEvEventBox2, kEvEventAreaEnable, kEvResetFollowPoint, kEvResetPartyPos, kEvEntry,
                  kEvEntryOn, kEvSetEventParam, kEvSetEventPartyChr, kEvLoadEventPartyChr, kEvReleaseEventPartyChr,
                  kEvPartyChrHide, kEvSetPartyPosEntryOut, kEvSetEventNPC, kEvSetArgInitPos});
}
