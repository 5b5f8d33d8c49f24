// Sound commands: music, sound effects and voices. Each is a thin bridge to
// one request of the game object's music controller, sound table or
// environment-sound controller; none waits for a sound to end, and a
// refused request is dropped by the sound side.
#include <algorithm>

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/global.h"

namespace {

// The game scene's music duck while an event script holds the level.
constexpr uint8_t kDuckScriptFade = 3;

// Both readers take the argument's position counted from 0 and convert its value to the type asked
// for. The caller must know that its event word has that many arguments.
int32_t Int(const ScriptArg* args, int k) { return GetArgInt(args[k].value); }
float Float(const ScriptArg* args, int k) { return GetArgFloat(args[k].value); }

// Only a playing movie starts music on the game thread at once; otherwise
// the request goes through the sound thread's ring.
int32_t MovieStartsAtOnce() {
  const CGLOBAL* global = GetGlobalObject();
  return global != nullptr && global->movie != nullptr ? 1 : 0;
}

const uint8_t* PlayBGMHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  // One handler serves two event words. kEvPlayBGMB starts the music at once in every case; the
  // plain word does so only while a movie is playing.
  const int32_t atOnce = context->opcode == kEvPlayBGMB ? 1 : MovieStartsAtOnce();
  // Sound commands use the game object directly, so one must exist whenever they run.
  GetGame()->bgm.StartBGM(Int(args, 0), 0, atOnce, Int(args, 1));
  return CommandDone(next, advance, context);
}

const uint8_t* StopBGMHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  GetGame()->bgm.StopBGM(Int(args, 0));
  return CommandDone(next, advance, context);
}

const uint8_t* FadeBGMHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  // The duck state is set before the fade is requested. Outside a game scene there is no state to
  // set, and the fade goes ahead all the same.
  if (GameMain* scene = GetGameMain(); scene != nullptr) scene->BgmDuckState = kDuckScriptFade;
  // A length of 0 or below is raised to 1.
  GetGame()->bgm.StartBGMFade(Int(args, 0), std::max(Int(args, 1), 1));
  return CommandDone(next, advance, context);
}

// "PlaySE" and "PlaySELabel": the label, when given, is the channel id that
// later stops and fades name.
const uint8_t* PlaySEHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                             ScriptArg* args, CArrangeBase*) {
  // Argument 3 is read only for the labelled word, since the plain one has no label to give.
  // Channel 0 stands for no label.
  const int32_t channel = context->opcode == kEvPlaySELabel ? Int(args, 3) : 0;
  // The fifth value tells the shared call what to play: 0 here for a sound effect, 1 in
  // PlayVoiceHandler for a voice.
  GetGame()->soundTable.PlaySEOrVoice(Int(args, 0), Int(args, 1), Int(args, 2), channel, 0, 1);
  return CommandDone(next, advance, context);
}

// The positioned form has three floats after the id, so the label moves to argument 6. The last
// value of the call is 0 for a sound effect and 1 in PlayVoice3DHandler.
const uint8_t* PlaySE3DHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  const int32_t channel = context->opcode == kEvPlaySE3DLabel ? Int(args, 6) : 0;
  GetGame()->soundTable.PlaySEOrVoice3D(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Int(args, 4),
                                        Int(args, 5), channel, 0, 1.0f, 0);
  return CommandDone(next, advance, context);
}

const uint8_t* StopSEHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                             ScriptArg* args, CArrangeBase*) {
  // An id stops up to this many instances of the sound, in contrast to StopVoiceHandler, which
  // passes 1.
  constexpr int32_t kAllInstances = 32;
  const int32_t id = Int(args, 0);
  // An id of -1 silences all sound effects. Any other id goes to the call shared with voices,
  // where the final 0 selects sound effects.
  if (id == -1) {
    GetGame()->soundTable.StopAllSE();
  } else {
    GetGame()->soundTable.StopSEOrVoice(id, kAllInstances, 0);
  }
  return CommandDone(next, advance, context);
}

// Stops by the label given to kEvPlaySELabel or kEvPlaySE3DLabel, not by the sound's id as
// StopSEHandler does.
const uint8_t* StopSELabelHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  GetGame()->soundTable.StopSoundHandle(Int(args, 0));
  return CommandDone(next, advance, context);
}

// Argument 0 is the label and argument 4 the length, raised to at least 1 as for a music fade.
const uint8_t* FadeSELabelHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  GetGame()->soundTable.StartSEFade(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3),
                                    std::max(Int(args, 4), 1));
  return CommandDone(next, advance, context);
}

// A voice is played with channel 0, so it carries no label. StopVoiceHandler therefore stops it by
// its id.
const uint8_t* PlayVoiceHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  GetGame()->soundTable.PlaySEOrVoice(Int(args, 0), Int(args, 1), 0, 0, 1, 1);
  return CommandDone(next, advance, context);
}

// Takes one argument fewer than the plain positioned sound effect: the sixth value is fixed at 0,
// and so is the channel.
const uint8_t* PlayVoice3DHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  GetGame()->soundTable.PlaySEOrVoice3D(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Int(args, 4), 0,
                                        0, 0, 1.0f, 1);
  return CommandDone(next, advance, context);
}

const uint8_t* StopVoiceHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  GetGame()->soundTable.StopSEOrVoice(Int(args, 0), 1, 1);
  return CommandDone(next, advance, context);
}

// Arguments 0 and 1 go unchanged to the environment-sound controller, which is separate from the
// sound table used by the handlers above.
const uint8_t* SetEnvSEPlayStateHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                        StatementContext* context, ScriptArg* args, CArrangeBase*) {
  GetGame()->envSe.SetEnvSEState(Int(args, 0), Int(args, 1));
  return CommandDone(next, advance, context);
}

}  // namespace

// Three handlers are entered under two words and read the opcode to tell them apart:
// PlayBGMHandler, PlaySEHandler and PlaySE3DHandler. A further word given to one of them would be
// treated as its plain form unless the handler tests for it.
void InstallSoundCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &PlayBGMHandler, {kEvPlayBGM, kEvPlayBGMB});
  InstallHandler(table, &StopBGMHandler, {kEvStopBGM});
  InstallHandler(table, &FadeBGMHandler, {kEvFadeBGM});
  InstallHandler(table, &PlaySEHandler, {kEvPlaySE, kEvPlaySELabel});
  InstallHandler(table, &PlaySE3DHandler, {kEvPlaySE3D, kEvPlaySE3DLabel});
  InstallHandler(table, &StopSEHandler, {kEvStopSE});
  InstallHandler(table, &StopSELabelHandler, {kEvStopSELabel});
  InstallHandler(table, &FadeSELabelHandler, {kEvFadeSELabel});
  InstallHandler(table, &PlayVoiceHandler, {kEvPlayVoice});
  InstallHandler(table, &PlayVoice3DHandler, {kEvPlayVoice3D});
  InstallHandler(table, &StopVoiceHandler, {kEvStopVoice});
  InstallHandler(table, &SetEnvSEPlayStateHandler, {kEvSetEnvSEPlayState});
}
