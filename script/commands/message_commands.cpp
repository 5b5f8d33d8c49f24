// Message and prompt commands: conversation lines, free texts, item notices and banners.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallMessageCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallMessageCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvMessage, kEvSetName, kEvTalkMes, kEvMessage2, kEvWaitPrompt, kEvClosePrompt, kEvShowMinipop,
                  kEvGetItemMessage, kEvAddItemLog, kEvBtlPopup, kEvGetItemMessageEx, kEvGetItemMessageExPlus,
                  kEvSetPlaceName, kEvVisualName});
}
