// The text executor: statements of text scripts, read by the statement
// reader, their argument tokens evaluated by the kinds each command
// expects.
#include <cstring>

#include "actor/char_mgr.h"
#include "core/table/number.h"
#include "script/commands/flow_commands.h"
#include "script/event_words.h"
#include "script/expr/script_base.h"
#include "script/script_file.h"
#include "script/statement.h"
#include "script/statement_internal.h"
#include "script/statement_reader.h"

namespace {

// Reader slots and argument texts share one size, so a token cut to its slot also fits
// ScriptArg::text.
constexpr uint32_t kSlotBytes = kScriptArgTextBytes;
// "GetItemMessage" in text gets this as its third argument.
constexpr int32_t kTextItemMessageKind = 37;

// Evaluates each token into its argument record by the command's kinds.
void EvalTextArgs(const char* kinds, const char (*slots)[kSlotBytes], ScriptArg* args, ScriptFile* file,
                  CArrangeBase* owner) {
  // Without a store, the lower-case number kinds fall back to plain number parsing.
  ScriptBase* store = GetScriptSystem().store;
  const int32_t textId = file != nullptr ? file->textId : kCompiledScript;
  CCharMgr* chr = AsCharMgr(owner);
  // Stops at the end of the kinds or at 16 arguments, whichever comes first; later records keep
  // their zeros.
  for (int32_t k = 0; kinds[k] != '\0' && k < kScriptArgs; ++k) {
    const char* token = slots[k];
    ScriptArg& arg = args[k];
    ScriptValue value{};
    switch (kinds[k]) {
      case 's': {
        // At most 255 characters are copied, which leaves the last of the 256 bytes for the
        // terminator.
        const size_t n = strnlen(token, kMaxArgText);
        std::memcpy(arg.text, token, n);
        arg.text[n] = '\0';
        break;
      }
      case 'i':
        // Lower-case kinds look the token up through the file's definitions, while the upper-case
        // ones compile it as an expression and convert the result.
        arg.value.SetInt(store != nullptr ? store->EvalDefineInt(textId, token, chr) : StrToIntChecked(token));
        break;
      case 'f':
        arg.value.SetFloat(store != nullptr ? store->EvalDefineFloat(textId, token, chr) : StrToFloat(token));
        break;
      case 'I':
        arg.value.SetInt(GetArgInt(EvalEventExpr(file, &value, token, owner)));
        break;
      case 'F':
        arg.value.SetFloat(GetArgFloat(EvalEventExpr(file, &value, token, owner)));
        break;
      default:
        // Any other kind keeps the type that the expression produced.
        arg.value = EvalEventExpr(file, &value, token, owner);
        break;
    }
  }
}

// These need the statement's own position and the raw condition text, so they bypass argument
// evaluation. Case and default are absent because the caller passes over them first.
bool IsTextFlow(uint16_t opcode) {
  switch (opcode) {
    case kEvIf:
    case kEvElseIf:
    case kEvElse:
    case kEvSwitch:
    case kEvWhile:
    case kEvBreak:
    case kEvCloseBlock:
      return true;
    default:
      return false;
  }
}

// A command's statement: its arguments evaluated, then carried out.
const uint8_t* RunCommand(uint16_t opcode, const uint8_t* next, int32_t* advance, ScriptFunc* function,
                          StatementContext* context, const char (*slots)[kSlotBytes], CArrangeBase* owner) {
  // Zeroed so that a handler finds 0 and empty text in each argument its kinds do not cover.
  ScriptArg args[kScriptArgs] = {};
  const char* kinds = EventArgKinds(opcode);
  // function->owner is the script file whose definitions apply; the separate owner parameter is
  // the object the statement acts for.
  if (kinds != nullptr) EvalTextArgs(kinds, slots, args, function->owner, owner);
  switch (opcode) {
    case kEvSPMax_Recover:
      *advance = 1;
      // Finishes without calling the table's handler, though its arguments have already been
      // evaluated.
      context->continueFlag = 1;
      return next;
    case kEvExecuteCmd:
    case kEvExecuteFunc:
      if (opcode == kEvExecuteCmd)
        ExecTextExecuteCmd(args, function, owner);
      else
        ExecTextExecuteFunc(args, function, owner);
      *advance = 1;
      context->continueFlag = 1;
      return next;
    case kEvGetItemMessage:
      // Set after evaluation, so it replaces whatever the script's third argument gave.
      args[2].value.SetInt(kTextItemMessageKind);
      break;
    default:
      break;
  }
  const uint8_t* result = RunHandler(opcode, next, advance, function, context, args, owner);
  // Overrides the handler's answer: in text this statement finishes on its first run.
  if (opcode == kEvSP_Recover) {
    *advance = 1;
    context->continueFlag = 1;
  }
  return result;
}

}  // namespace

// Reads the statement, dispatches it by opcode and lets FinishStatement choose between the result
// and the old position. Only then are blocks closed, so a null result inside an open block resumes
// at that block's recorded position instead of ending the function.
const uint8_t* ExecTextStatement(const uint8_t* position, ScriptFunc* function, StatementContext* context,
                                 CArrangeBase* owner, int32_t restricted) {
  if (position == nullptr || function == nullptr || context == nullptr) return nullptr;
  char slots[kScriptArgs][kSlotBytes];
  const char* nextText = nullptr;
  const uint16_t opcode = ReadEventStatement(GetScriptSystem().scrSet, reinterpret_cast<const char*>(position),
                                             function, &nextText, slots[0], kSlotBytes, context);
  const auto* next = reinterpret_cast<const uint8_t*>(nextText);
  // Cleared before the restricted return, so that a held statement does not tell the caller to go
  // on and run it again in the same frame.
  context->continueFlag = 0;
  // Leaves before FinishStatement, so a held statement gains no waiting time.
  if (restricted != 0 && !RunsWhenRestricted(opcode)) return position;

  int32_t advance = 0;
  const uint8_t* result = nullptr;
  if (opcode == kEvEndOfBlock) {
    // The result stays null, which triggers the block closing below.
    advance = 1;
  } else if (opcode == kEvCase || opcode == kEvDefault || opcode == kEvRelativeJump) {
    // Labels are passed over, and a function thread stops for this frame.
    advance = 1;
    result = next;
  } else if (IsTextFlow(opcode)) {
    result = ExecTextFlowStatement(opcode, position, next, function, context, slots[0], owner, &advance);
  } else {
    result = RunCommand(opcode, next, &advance, function, context, slots, owner);
  }
  // A waiting statement gets its own position back, so a null result from here on is not a wait.
  result = FinishStatement(position, result, advance, function, context);

  // The end of a block's text closes the innermost open block; a loop goes
  // back to its condition at once.
  if (result == nullptr && function->blockDepth > 0) {
    // The clamp keeps depth - 1 inside the block arrays even when blockDepth is larger. With a
    // depth of 2, entry 1 is closed and blockDepth becomes 1.
    const int32_t depth = function->blockDepth > kScriptBlockDepth ? kScriptBlockDepth : function->blockDepth;
    function->blockDepth = depth - 1;
    result = function->blockEnd[depth - 1];
    // A recorded restart marks a loop; other blocks have null here and go on at blockEnd, with
    // continueFlag left as it was.
    if (function->blockRestart[depth - 1] != nullptr) {
      result = function->blockRestart[depth - 1];
      context->continueFlag = 1;
    }
  }
  return result;
}
