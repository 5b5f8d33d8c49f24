/*
 * Runs event script statements. RunStatements repeats ExecStatement while a statement asks to go
 * on, and ExecStatement picks the compiled or the text executor by the file's textId. A compiled
 * statement is decoded within the body's bounds, given to its handler from EventCommandTable and
 * closed by FinishStatement, which returns either the handler's next position or the same one to
 * wait on. The StatementContext carries the opcode, scratch words and elapsed time from frame to
 * frame, so a caller must pass the same one with each position. A null position means the end.
 */
#include "script/statement.h"

#include <cstring>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"
#include "core/table/number.h"
#include "script/event_words.h"
#include "script/expr/expr_compile.h"
#include "script/expr/script_base.h"
#include "script/script_file.h"
#include "script/statement_internal.h"
#include "shell/frame_step.h"

ScriptCommandHandler EventCommandTable[kEventCommandCount] = {};

namespace {

// Reads the opcode and its arguments, evaluating expression arguments at
// once; the opcode, or 0 for a statement that is out of range or does not
// fit the function's body. Nothing outside the body is read.
uint16_t DecodeCompiledArgs(const uint8_t* position, ScriptFunc* function, const uint8_t** next, ScriptArg* args,
                            StatementContext* context, CArrangeBase* owner) {
  const uint8_t* const begin = function->body;
  if (begin == nullptr || position < begin || position > begin + function->length) return 0;
  const uint8_t* const end = begin + function->length;
  // Compares with the bytes left instead of moving the pointer, so a huge length in the data
  // cannot carry it past the end.
  auto room = [&](const uint8_t* at, size_t bytes) { return bytes <= static_cast<size_t>(end - at); };
  if (!room(position, 2)) return 0;
  const auto opcode = static_cast<uint16_t>(LoadLe16(position));
  const uint8_t* at = position + 2;
  if (opcode == kOpEndOfBlock) {
    *next = nullptr;
    MakeContextFresh(context, opcode);
    return opcode;
  }
  if (opcode < kOpEndOfBlock || opcode > kOpLast) return 0;
  // An argument is a 2-byte tag, a 4-byte word and, for texts and expressions, as many bytes as
  // the word says: an int takes 6, a text of 5 takes 11. The first value that is no tag is left
  // unread as the start of the next statement.
  for (int32_t k = 0; k < kScriptArgs && room(at, 2); ++k) {
    const auto tag = static_cast<uint16_t>(LoadLe16(at));
    if (tag != kArgInt && tag != kArgFloat && tag != kArgText && tag != kArgExpr) break;
    if (!room(at + 2, 4)) return 0;
    const uint32_t word = LoadLe32(at + 2);
    at += 6;
    if (tag == kArgInt) {
      args[k].value.SetInt(static_cast<int32_t>(word));
    } else if (tag == kArgFloat) {
      args[k].value.SetFloat(LoadLeFloat(at - 4));
    } else {
      if (!room(at, word) || (tag == kArgText && word > kMaxArgText)) return 0;
      if (tag == kArgText) {
        std::memcpy(args[k].text, at, word);
        args[k].text[word] = '\0';
      } else {
        // The code's own length bounds what the evaluator reads.
        EvalExpr(&args[k].value, at, AsCharMgr(owner), &EventExprVar, function->owner, static_cast<int32_t>(word));
      }
      at += word;
    }
  }
  // A waiting statement is decoded again each time it runs; the equal opcode keeps its scratch
  // words and elapsed time. The next statement starts fresh even with the same opcode, as
  // FinishStatement has set it to -1.
  if (static_cast<int32_t>(opcode) != context->opcode) MakeContextFresh(context, opcode);
  *next = at;
  return opcode;
}

}  // namespace

void MakeContextFresh(StatementContext* context, uint16_t opcode) {
  context->opcode = opcode;
  std::memset(context->scratch, 0, sizeof context->scratch);
  context->elapsed = 0.0f;
}

// A branchState of 1 set by a failing condition becomes 2 at the end of that same statement; the
// next one sees 2, and its own end makes it 0. Without advance the old position is returned, so
// the statement runs again with more elapsed time.
const uint8_t* FinishStatement(const uint8_t* position, const uint8_t* result, int32_t advance,
                               ScriptFunc* function, StatementContext* context) {
  // A failed condition is seen by the next statement only.
  if (function->branchState == 1)
    function->branchState = 2;
  else if (function->branchState >= 2)
    function->branchState = 0;
  if (advance != 0) {
    context->opcode = -1;
    return result;
  }
  context->elapsed += static_cast<float>(GetFrameStep());
  return position;
}

// The opcode indexes the table, so it must have passed a range check. Without a handler, an end of
// block or a while ends the run, and other commands are skipped with the flag set to go on at
// once.
const uint8_t* RunHandler(uint16_t opcode, const uint8_t* next, int32_t* advance, ScriptFunc* function,
                          StatementContext* context, ScriptArg* args, CArrangeBase* owner) {
  if (ScriptCommandHandler handler = EventCommandTable[opcode - kOpEndOfBlock])
    return handler(next, advance, function, context, args, owner);
  *advance = 1;
  if (opcode == kEvEndOfBlock || opcode == kEvWhile) return nullptr;
  context->continueFlag = 1;
  return next;
}

const uint8_t* ExecCompiledStatement(const uint8_t* position, ScriptFunc* function, StatementContext* context,
                                     CArrangeBase* owner, int32_t restricted) {
  if (position == nullptr || function == nullptr || context == nullptr) return nullptr;
  // Each record zero and empty; the rest of a text's bytes are never read,
  // so a statement does not clear 4 KiB of texts.
  ScriptArg args[kScriptArgs];
  for (ScriptArg& arg : args) {
    arg.value = ScriptValue{};
    arg.text[0] = '\0';
  }
  const uint8_t* next = nullptr;
  const uint16_t opcode = DecodeCompiledArgs(position, function, &next, args, context, owner);
  // Cleared before the handler runs, so RunStatements goes on only if this statement asks for it.
  context->continueFlag = 0;
  if (opcode == 0) return nullptr;
  // Held back, not skipped: the position stays, no time is counted and the statement is tried
  // again on the next call.
  if (restricted != 0 && !RunsWhenRestricted(opcode)) return position;
  int32_t advance = 0;
  const uint8_t* result = RunHandler(opcode, next, &advance, function, context, args, owner);
  return FinishStatement(position, result, advance, function, context);
}

// A function without a file, such as a block thread started without one, is taken as compiled.
const uint8_t* ExecStatement(const uint8_t* position, ScriptFunc* function, StatementContext* context,
                             CArrangeBase* owner, int32_t restricted) {
  const ScriptFile* file = function != nullptr ? function->owner : nullptr;
  if (file == nullptr || file->textId == kCompiledScript)
    return ExecCompiledStatement(position, function, context, owner, restricted);
  return ExecTextStatement(position, function, context, owner, restricted);
}

const uint8_t* RunStatements(const uint8_t* position, ScriptFunc* function, StatementContext* context,
                             CArrangeBase* owner, int32_t restricted) {
  // The limit keeps a script that loops without waiting from holding up the frame; it resumes at
  // the returned position.
  for (int32_t n = 0; n < kStatementsPerFrame; ++n) {
    position = ExecStatement(position, function, context, owner, restricted);
    if (position == nullptr || context->continueFlag != 1) return position;
  }
  const ScriptFile* file = function != nullptr ? function->owner : nullptr;
  DebugPrint("script %s:%s ran %d statements without waiting; it goes on next frame\n",
             file != nullptr ? file->name : "", function != nullptr ? function->name : "", kStatementsPerFrame);
  return position;
}

ScriptValue EvalEventExpr(ScriptFile* file, ScriptValue* out, const char* text, CArrangeBase* owner) {
  out->Set(0.0f, 0, 0);
  const ScriptContext* context = GetScriptSystem().context;
  if (context == nullptr || text == nullptr) return *out;
  uint8_t code[kEventExprCodeBytes];
  int32_t consumed = 0;
  // A compile that fails or yields nothing leaves the zero set above; otherwise the byte count
  // bounds the evaluation.
  const int32_t bytes = CompileExpr(*context, code, text, sizeof code, 1, &consumed, &EventExprVar, file);
  if (bytes <= 0) return *out;
  return EvalExpr(out, code, AsCharMgr(owner), &EventExprVar, file, bytes);
}

int32_t EventExprVar(const char* name, ScriptValue* out, void* user, uint32_t length) {
  char text[kMaxArgText + 1];
  const uint32_t n = name == nullptr ? 0 : (length < kMaxArgText ? length : kMaxArgText);
  if (n > 0) std::memcpy(text, name, n);
  text[n] = '\0';
  const auto* file = static_cast<const ScriptFile*>(user);
  const int32_t textId = file != nullptr ? file->textId : kCompiledScript;
  ScriptBase* store = GetScriptSystem().store;
  // Without a store no id names a text: the name is read as a plain number.
  const int32_t i = store != nullptr ? store->EvalDefineInt(textId, text, nullptr) : StrToIntChecked(text);
  const float f = store != nullptr ? store->EvalDefineFloat(textId, text, nullptr) : StrToFloat(text);
  // A name whose two readings agree, such as 3 and 3.0, becomes an int; a value such as 2.5 has no
  // matching int and stays a float.
  if (NearInt(i, f, 0.0001f))
    out->SetInt(i);
  else
    out->SetFloat(f);
  return 1;
}

void FreeScriptFuncCopy(ScriptFunc* copy) {
  if (copy != nullptr) MemFree(copy);
}
