// Control-flow, thread, wait and timing commands. Not built yet beyond the
// end of a function: the compiled flow handlers and the other commands
// hold the common no-op handler, and the text flow statements only pass
// over their blocks.
#include "script/commands/flow_commands.h"

#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "script/expr/script_base.h"
#include "script/script_file.h"
#include "shell/stand_in_calls.h"

namespace {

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

}  // namespace

const uint8_t* EndOfBlockHandler(const uint8_t*, int32_t* advance, ScriptFunc*, StatementContext*, ScriptArg*,
                                 CArrangeBase*) {
  *advance = 1;
  return nullptr;
}

void InstallFlowCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallFlowCommands");
  InstallHandler(table, &EndOfBlockHandler, {kEvEndOfBlock});
  // "while" never stands in compiled statements: its entry stays empty.
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvWait, kEvWaitFade, kEvWaitMenu, kEvPortrait3D_Set, kEvPortrait3D_Release, kEvPortrait3D_Create,
                  kEvPortrait3D_Close, kEvPortrait3D_Anime, kEvExecuteCmd, kEvExecuteFunc, kEvWaitThread,
                  kEvWaitThread2, kEvStopThread, kEvStopThread2, kEvEventCue, kEvIf, kEvElseIf, kEvElse, kEvSwitch,
                  kEvRelativeJump, kEvBreak, kEvCloseBlock, kEvCase, kEvDefault, kEvTimeStop, kEvWaitMovie,
                  kEvWaitAnimation, kEvEvTimeShift, kEvTimer});
}

const uint8_t* ExecTextFlowStatement(uint16_t opcode, const uint8_t*, const uint8_t* next, ScriptFunc* function,
                                     StatementContext* context, const char*, CArrangeBase*, int32_t* advance) {
  NoteStandInCall("ExecTextFlowStatement", static_cast<float>(opcode));
  *advance = 1;
  context->continueFlag = 1;
  if (opcode == kEvBreak || opcode == kEvCloseBlock) return next;
  return AfterBlock(next, function, opcode == kEvElse);
}

void ExecTextExecuteCmd(const ScriptArg*, ScriptFunc*, CArrangeBase*) { NoteStandInCall("ExecTextExecuteCmd"); }

void ExecTextExecuteFunc(const ScriptArg*, ScriptFunc*, CArrangeBase*) { NoteStandInCall("ExecTextExecuteFunc"); }
