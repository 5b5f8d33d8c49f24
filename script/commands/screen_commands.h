// What the screen, effect and movie commands share with their callers and
// tests: the cross-fade's length under a held skip, the movie textures'
// sides, and the handlers other tables name.
#pragma once

#include <cstdint>

#include "script/statement.h"

// The cross-fade's frames while "Back" has been held skipHold ticks: halved
// from 45, quartered from 90, never below 1.
int32_t CrossFadeFrames(int32_t frames, int32_t skipHold);
// The smallest power of two not below the size, at most this.
constexpr int32_t kMovieTextureMax = 512;
int32_t MovieTextureSide(int32_t size);

const uint8_t* CmdSetFog(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                         ScriptArg* args, CArrangeBase* owner);
const uint8_t* CmdSetOverlay(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                             ScriptArg* args, CArrangeBase* owner);
const uint8_t* CmdStopOverlay(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                              ScriptArg* args, CArrangeBase* owner);
