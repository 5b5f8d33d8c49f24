// Message and prompt commands: what they share with the rest of the game.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/statement.h"

// 1 while "WaitPrompt" waits for a confirm key with no window open; one
// word for every thread, so two such waits share one confirmation.
extern int32_t StandalonePromptPending;

// "Message2"'s text: the lines joined by line feeds, an empty line kept as
// an empty line before a later non-empty one, nothing after the last
// non-empty one; cut to the capacity without splitting a double-byte
// character.
void JoinMessageLines(const ScriptArg* lines, int32_t count, char* out, size_t capacity);

// An item notice's text: the money, money-item or item format of the system
// texts with its arguments in the language's order, or the text alone for
// an item without a name, a count below 1, or a format that does not take
// those arguments. Cut to the capacity.
void ComposeItemNotice(int32_t item, int32_t count, const char* text, char* out, size_t capacity);

// The get-item notice: the kind's sound (0 also lowers the music and locks
// the item window's closing keys for 140 ticks unless noLock), then the
// composed text in the item window.
void ShowItemNotice(int32_t item, int32_t count, int32_t kind, const char* text, int32_t noLock, int32_t keepMusic);
