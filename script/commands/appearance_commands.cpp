// Character appearance commands: fades, tints, lights, attached effects, hidden nodes and emotion balloons.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallAppearanceCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallAppearanceCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvChrEffect, kEvChrEffect2, kEvChrSpecular, kEvEmotion, kEvChrAlpha, kEvChrColor, kEvStopEmotion,
                  kEvEmotionEx, kEvChrNodeHide, kEvChrLightState, kEvChrLightRadius, kEvChrLightColor});
}
