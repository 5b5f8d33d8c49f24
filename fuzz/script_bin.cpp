// Compiled event scripts: LoadScript reading "script/<name>.bin" from
// memory, then every function of the file run through a command table of
// recording handlers (the map, object, event-area and party-placement
// commands with their own) to its end or 1,000 statements, and the file
// released.
//
// Input: the file.
#include <cstring>
#include <string>

#include "fuzz/harness.h"
#include "fuzz/script_samples.h"
#include "fuzz/script_world.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "script/script_file.h"
#include "script/script_release.h"
#include "script/statement.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/paths.h"
#include "tests/support/script_asm.h"

namespace {

// Reads every argument a statement carries; waits once when its first
// argument is odd.
const uint8_t* Record(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                      ScriptArg* args, CArrangeBase*) {
  uint32_t sum = 0;
  for (int32_t k = 0; k < kScriptArgs; ++k)
    sum += static_cast<uint32_t>(GetArgInt(args[k].value)) + static_cast<uint32_t>(std::strlen(args[k].text));
  FuzzCheck(function->owner != nullptr, "a function without its file");
  *advance = context->scratch[0]++ > 0 || (sum & 1) == 0 ? 1 : 0;
  context->continueFlag = 1;
  return next;
}

std::string ScriptPath() { return std::string("lang/") + (IsJapanese() ? "ja" : "en") + "/script/fz.bin"; }

}  // namespace

void FuzzSetUp() {
  ScriptWorld& w = SetUpScriptWorld(true);
  FuzzCheck(ScriptFileTable.Create(32, "CScript", kPoolBack), "the table of loaded files cannot be made");
  SetScriptSystem(ScriptSystem{&w.store, &w.ctx, w.scrSet});
  GetPathRing().SetBaseFolder(FuzzPath("").c_str());
  for (ScriptCommandHandler& entry : EventCommandTable) entry = &Record;
  EventCommandTable[0] = nullptr;  // EndOfBlock ends the function
  // The map, object, event-area and party-placement commands run as they
  // are, on the world's game scene.
  InstallMapCommands(EventCommandTable);
  InstallEventAreaCommands(EventCommandTable);
  // The world's party characters live in the world, not in the arena:
  // loading and releasing event characters would free them.
  for (const uint16_t opcode : {kEvLoadEventPartyChr, kEvReleaseEventPartyChr})
    EventCommandTable[opcode - kOpEndOfBlock] = &Record;
  // Nobody answers a question here: a system dialog a command asks (the
  // portal's) sees the program quitting and is abandoned at once.
  SetQuitRequest(1);
}

void FuzzSeeds(FuzzSeedList& seeds) {
  ScriptWorld& w = GetScriptWorld();
  std::vector<AsmFunction> functions;
  int n = 0;
  for (const char* text : ScriptSampleTexts()) {
    std::string error;
    if (AssembleStatements(w.ctx, text, &error).empty()) continue;  // the misspelt sample
    functions.push_back({"f" + std::to_string(n++), text});
  }
  seeds.Add(AssembleScript(w.ctx, functions).bytes);
  ScriptAsmOptions longHeader;
  longHeader.version = 0x02000000;
  seeds.Add(AssembleScript(w.ctx, {functions[0], functions[2]}, longHeader).bytes);
  ScriptAsmOptions damaged;
  damaged.offsets[1] = 3;
  damaged.lengths[0] = 0xFFFF;
  seeds.Add(AssembleScript(w.ctx, {functions[1], functions[3]}, damaged).bytes);
  ScriptAsmOptions noEnd;
  noEnd.bodies[0] = {0x2F, 0x80, 0xDF, 0x82, 0x03, 0, 0, 0, 'a', 'b', 'c', 0xE0, 0x82, 0x02, 0, 0, 0, 0x1D, 0};
  seeds.Add(AssembleScript(w.ctx, {functions[4]}, noEnd).bytes);
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzFile file(ScriptPath(), std::string_view(reinterpret_cast<const char*>(data), size));
  const int32_t id = LoadScript("fz");
  if (id < 0) {
    FuzzCheck(ScriptFileTable.count == 0, "a refused file stays in the table");
    return;
  }
  FuzzCheck(LoadScript("fz") == id, "a loaded file is not shared");
  for (int32_t i = 0;; ++i) {
    ScriptFunc* copy = getfunc(id, i);
    if (copy == nullptr) break;
    FuzzCheck(FindScriptFunc(id, copy->name) >= 0, "a function is not found by its own name");
    StatementContext context{};
    context.opcode = -1;
    const uint8_t* at = copy->body;
    for (int step = 0; at != nullptr && step < 1000; ++step)
      at = ExecStatement(at, copy, &context, nullptr, step % 3 == 2);
    FreeScriptFuncCopy(copy);
  }
  FuzzCheck(ReleaseScript(id, -1) == 1 && ReleaseScript(id, -1) == 2, "the holders do not add up");
  FuzzCheck(ScriptFileTable.count == 0, "a released file stays in the table");
}
