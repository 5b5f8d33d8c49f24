// Screen, effect and movie commands: fades, blur, fog, HDR values, effects, particles, overlays and movies.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallScreenCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallScreenCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvFadeOut, kEvFadeIn, kEvCrossFade, kEvEffect, kEvEffect2, kEvPlayMMV, kEvBlur, kEvLoadEffect,
                  kEvReleaseEffect, kEvStopEffect, kEvMovie, kEvSetFog, kEvSetFadeColor, kEvChangeHDRBaseLum,
                  kEvChangeHDRSoftFocus, kEvChangeHDRDoF, kEvResetHDRParam, kEvSet3DParticle,
                  kEvChange3DParticleParam, kEvChange3DParticleVec, kEvStop3DParticle, kEvSetOverlay, kEvStopOverlay,
                  kEvStartZapping, kEvStopZapping});
}
