// Sound commands: music, sound effects and voices.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallSoundCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallSoundCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvPlayBGM, kEvStopBGM, kEvPlaySE, kEvPlaySE3D, kEvStopSE, kEvSetEnvSEPlayState, kEvPlayBGMB,
                  kEvPlaySELabel, kEvPlaySE3DLabel, kEvStopSELabel, kEvFadeSELabel, kEvFadeBGM, kEvPlayVoice,
                  kEvPlayVoice3D, kEvStopVoice});
}
