// Control-flow, thread, wait and timing commands. The compiled flow
// handlers, "Wait" and the thread and event commands are built; the text
// flow statements still only pass over their blocks, and "WaitMenu",
// "WaitAnimation", "WaitMovie", "Timer", "TimeStop" and "EvTimeShift" hold
// the common no-op handler.
#include "script/commands/flow_commands.h"

#include <cstring>

#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "script/expr/script_base.h"
#include "script/script_file.h"
#include "script/script_thread.h"
#include "shell/game.h"
#include "shell/stand_in_calls.h"

namespace {

constexpr size_t kExecuteCmdBytes = 1024;
constexpr int32_t kExecuteCmdArgs = 13;

// The position after the block that starts at or after `from` ("{" first
// looked for when find is set); null when there is none.
const uint8_t* AfterBlock(const uint8_t* from, const ScriptFunc* function, bool find) {
  const ScriptSystem& system = GetScriptSystem();
  const auto* text = reinterpret_cast<const char*>(from);
  const auto* end = reinterpret_cast<const char*>(function->body) + function->length;
  if (system.store == nullptr || text == nullptr || text > end) return nullptr;
  if (find) {
    text = system.store->FindTokenInText(system.scrSet, text, "{", static_cast<uint32_t>(end - text), 1);
    if (text == nullptr) return nullptr;
  }
  const char* after = system.store->Tokenize(system.scrSet, text, static_cast<uint32_t>(end - text), kNestBrackets,
                                             nullptr, 0, 1, nullptr);
  return reinterpret_cast<const uint8_t*>(after);
}

// next + distance, added as a 32-bit value; a target outside the function's
// body ends the function.
const uint8_t* Jump(const uint8_t* next, const ScriptArg& distance, const ScriptFunc* function) {
  const int64_t at = (next - function->body) + static_cast<int64_t>(static_cast<int32_t>(GetArgInt(distance.value)));
  if (at < 0 || at > static_cast<int64_t>(function->length)) return nullptr;
  return function->body + at;
}

// The common answer of a statement that has finished: the caller goes on.
const uint8_t* Done(const uint8_t* result, int32_t* advance, StatementContext* context) {
  *advance = 1;
  context->continueFlag = 1;
  return result;
}

const uint8_t* Waiting(const uint8_t* next, int32_t* advance) {
  *advance = 0;
  return next;
}

ScriptThreadSet* Threads() {
  CGame* game = GetGame();
  return game != nullptr ? &game->scriptThreads : nullptr;
}

// Ids below 1 ask for an automatic one.
int32_t ThreadId(const ScriptArg& arg) {
  const int32_t id = GetArgInt(arg.value);
  return id < 1 ? -1 : id;
}

const uint8_t* IfHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                         ScriptArg* args, CArrangeBase*) {
  if (GetArgInt(args[0].value) != 0) return Done(next, advance, context);
  function->branchState = 1;
  return Done(Jump(next, args[1], function), advance, context);
}

const uint8_t* ElseIfHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                             ScriptArg* args, CArrangeBase* owner) {
  // An earlier branch of the chain was taken, or there is no chain.
  if (function->branchState == 0) return Done(Jump(next, args[1], function), advance, context);
  return IfHandler(next, advance, function, context, args, owner);
}

const uint8_t* ElseHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                           ScriptArg* args, CArrangeBase*) {
  if (function->branchState != 0) return Done(next, advance, context);
  return Done(Jump(next, args[0], function), advance, context);
}

const uint8_t* SwitchHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function,
                             StatementContext* context, ScriptArg* args, CArrangeBase*) {
  function->switchValue = GetArgInt(args[0].value);
  function->branchState = 1;
  return Done(next, advance, context);
}

const uint8_t* CaseHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                           ScriptArg* args, CArrangeBase*) {
  // Reached from the case before it (branch state 0): the cases fall through.
  if (function->branchState == 0 || GetArgInt(args[0].value) == function->switchValue)
    return Done(next, advance, context);
  function->branchState = 1;
  return Done(Jump(next, args[1], function), advance, context);
}

const uint8_t* JumpHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                           ScriptArg* args, CArrangeBase*) {
  return Done(Jump(next, args[0], function), advance, context);
}

const uint8_t* WaitHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                           ScriptArg* args, CArrangeBase*) {
  if (static_cast<float>(GetArgInt(args[0].value)) - context->elapsed <= 0.0f) return Done(next, advance, context);
  return Waiting(next, advance);
}

const uint8_t* WaitFadeHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg*, CArrangeBase*) {
  const CGame* game = GetGame();
  if (game != nullptr && SceneFadeBusy(&game->sceneFade) != 0) return Waiting(next, advance);
  return Done(next, advance, context);
}

// The n bytes after the statement are a block for a thread of its own; the
// function goes on after them.
const uint8_t* ExecuteCmdHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function,
                                 StatementContext* context, ScriptArg* args, CArrangeBase*) {
  const auto n = static_cast<uint32_t>(GetArgInt(args[1].value));
  const auto left = static_cast<uint32_t>(function->body + function->length - next);
  *advance = 1;
  if (n > left) return nullptr;  // a block that runs past the body: no thread, and nothing sane to go on at
  if (ScriptThreadSet* threads = Threads())
    threads->Start(reinterpret_cast<const char*>(next), ThreadId(args[0]), kThreadBlock, function->owner, n,
                   nullptr);
  return Done(next + n, advance, context);
}

void StartFunctionThread(const ScriptArg* args, CArrangeBase* owner) {
  if (ScriptThreadSet* threads = Threads())
    threads->Start(args[1].text, ThreadId(args[0]), kThreadFunction, nullptr, 0, owner);
}

const uint8_t* ExecuteFuncHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  StartFunctionThread(args, nullptr);
  return Done(next, advance, context);
}

const uint8_t* WaitThreadHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  const ScriptThreadSet* threads = Threads();
  if (threads != nullptr && threads->IsRunning(GetArgInt(args[0].value)) != 0) return Waiting(next, advance);
  return Done(next, advance, context);
}

const uint8_t* WaitThreadByNameHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                       StatementContext* context, ScriptArg* args, CArrangeBase*) {
  const ScriptThreadSet* threads = Threads();
  if (threads != nullptr && threads->IsRunningByName(args[0].text) != 0) return Waiting(next, advance);
  return Done(next, advance, context);
}

const uint8_t* StopThreadHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  if (ScriptThreadSet* threads = Threads()) threads->Stop(GetArgInt(args[0].value));
  return Done(next, advance, context);
}

const uint8_t* StopThreadByNameHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                       StatementContext* context, ScriptArg* args, CArrangeBase*) {
  if (ScriptThreadSet* threads = Threads()) threads->StopByName(args[0].text);
  return Done(next, advance, context);
}

const uint8_t* EventCueHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  if (CGame* game = GetGame()) game->RequestEvent(args[0].text, nullptr);
  return Done(next, advance, context);
}

}  // namespace

const uint8_t* EndOfBlockHandler(const uint8_t*, int32_t* advance, ScriptFunc*, StatementContext*, ScriptArg*,
                                 CArrangeBase*) {
  *advance = 1;
  return nullptr;
}

void InstallFlowCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallFlowCommands");
  InstallHandler(table, &EndOfBlockHandler, {kEvEndOfBlock});
  InstallHandler(table, &IfHandler, {kEvIf});
  InstallHandler(table, &ElseIfHandler, {kEvElseIf});
  InstallHandler(table, &ElseHandler, {kEvElse, kEvDefault});
  InstallHandler(table, &SwitchHandler, {kEvSwitch});
  InstallHandler(table, &CaseHandler, {kEvCase});
  InstallHandler(table, &JumpHandler, {kEvRelativeJump, kEvBreak});
  InstallHandler(table, &WaitHandler, {kEvWait});
  InstallHandler(table, &WaitFadeHandler, {kEvWaitFade});
  InstallHandler(table, &ExecuteCmdHandler, {kEvExecuteCmd});
  InstallHandler(table, &ExecuteFuncHandler, {kEvExecuteFunc});
  InstallHandler(table, &WaitThreadHandler, {kEvWaitThread});
  InstallHandler(table, &WaitThreadByNameHandler, {kEvWaitThread2});
  InstallHandler(table, &StopThreadHandler, {kEvStopThread});
  InstallHandler(table, &StopThreadByNameHandler, {kEvStopThread2});
  InstallHandler(table, &EventCueHandler, {kEvEventCue});
  // "while" never stands in compiled statements: its entry stays empty.
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvWaitMenu, kEvPortrait3D_Set, kEvPortrait3D_Release, kEvPortrait3D_Create, kEvPortrait3D_Close,
                  kEvPortrait3D_Anime, kEvCloseBlock, kEvTimeStop, kEvWaitMovie, kEvWaitAnimation, kEvEvTimeShift,
                  kEvTimer});
}

const uint8_t* ExecTextFlowStatement(uint16_t opcode, const uint8_t*, const uint8_t* next, ScriptFunc* function,
                                     StatementContext* context, const char*, CArrangeBase*, int32_t* advance) {
  NoteStandInCall("ExecTextFlowStatement", static_cast<float>(opcode));
  *advance = 1;
  context->continueFlag = 1;
  if (opcode == kEvBreak || opcode == kEvCloseBlock) return next;
  return AfterBlock(next, function, opcode == kEvElse);
}

void ExecTextExecuteCmd(const ScriptArg* args, ScriptFunc* function, CArrangeBase* owner) {
  // word "(" a1 "," a2 ... "," a13 ")": empty texts keep their commas; a
  // command that does not fit the block starts nothing.
  char text[kExecuteCmdBytes];
  size_t used = 0;
  auto append = [&](const char* part) {
    const size_t n = std::strlen(part);
    if (used + n >= sizeof text) return false;
    std::memcpy(text + used, part, n);
    used += n;
    text[used] = '\0';
    return true;
  };
  bool fits = append(args[1].text) && append("(");
  for (int32_t k = 0; fits && k < kExecuteCmdArgs; ++k) fits = (k == 0 || append(",")) && append(args[2 + k].text);
  if (!fits || !append(")")) return;
  if (ScriptThreadSet* threads = Threads())
    threads->Start(text, ThreadId(args[0]), kThreadCommand, function->owner, 0, owner);
}

void ExecTextExecuteFunc(const ScriptArg* args, ScriptFunc*, CArrangeBase* owner) { StartFunctionThread(args, owner); }
