// Text statements: a text script's function run through the text executor,
// its statements read with the game's statement set and their tokens
// evaluated by each command's argument kinds, through a command table of
// recording handlers, to its end or 1,000 statements. The text lies in a
// room of its own size, so nothing may read past it.
//
// Input: the function's body.
#include <cstring>
#include <string>

#include "fuzz/harness.h"
#include "fuzz/script_samples.h"
#include "fuzz/script_world.h"
#include "game/scene/game.h"
#include "script/script_file.h"
#include "script/statement.h"
#include "script/statement_reader.h"

namespace {

const uint8_t* Record(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context, ScriptArg* args,
                      CArrangeBase*) {
  uint32_t sum = 0;
  for (int32_t k = 0; k < kScriptArgs; ++k)
    sum += static_cast<uint32_t>(GetArgInt(args[k].value)) + static_cast<uint32_t>(std::strlen(args[k].text));
  *advance = context->scratch[0]++ > 0 || (sum & 1) == 0 ? 1 : 0;
  context->continueFlag = 1;
  return next;
}

}  // namespace

void FuzzSetUp() {
  ScriptWorld& w = SetUpScriptWorld(true);
  SetScriptSystem(ScriptSystem{&w.store, &w.ctx, w.scrSet});
  for (ScriptCommandHandler& entry : EventCommandTable) entry = &Record;
}

void FuzzSeeds(FuzzSeedList& seeds) {
  for (const char* text : ScriptSampleTexts()) seeds.Add(std::string_view(text));
}

void FuzzInput(const uint8_t* data, size_t size) {
  ScriptWorld& w = GetScriptWorld();
  if (size > FuzzRoom::kMaxBytes) return;
  FuzzRoom room(static_cast<uint32_t>(size));
  std::memcpy(room.Data(), data, size);
  ScriptFile file{};
  file.textId = 0;  // names no stored text: definitions read as plain numbers
  file.refCount = 1;
  ScriptFunc function{};
  function.owner = &file;
  function.body = room.Data();
  function.length = room.Size();
  StatementContext context{};
  context.opcode = -1;
  const uint8_t* at = function.body;
  for (int step = 0; at != nullptr && step < 1000; ++step) {
    FuzzCheck(function.blockDepth >= 0 && function.blockDepth <= kScriptBlockDepth, "block depth out of range");
    at = ExecStatement(at, &function, &context, &w.hero, step % 3 == 2);
  }
  // The reader alone, from every position a statement may start at.
  char slots[kScriptArgs][kScriptArgTextBytes];
  for (const char* p = reinterpret_cast<const char*>(room.Data());
       p != nullptr && p < reinterpret_cast<const char*>(room.Data()) + size;) {
    const char* next = nullptr;
    ReadEventStatement(w.scrSet, p, &function, &next, slots[0], sizeof slots[0], &context);
    p = next != nullptr && next > p ? next : nullptr;
  }
  // ExecuteCmd and ExecuteFunc start threads on the game's set, holding
  // blocks of their own: they end with the input.
  if (CGame* game = GetGame()) game->scriptThreads.StopAll();
}
