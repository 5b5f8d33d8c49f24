#include "script/statement.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "script/script_file.h"
#include "shell/frame_step.h"

ScriptCommandHandler EventCommandTable[kEventCommandCount] = {};

namespace {

// Reads the opcode and its arguments; the opcode, or 0 for one out of range.
// Arguments past the end of the function's body are not read.
uint16_t DecodeCompiledArgs(const uint8_t* position, const ScriptFunc* function, const uint8_t** next,
                            ScriptArg* args, StatementContext* context) {
  const uint8_t* end = function != nullptr && function->body != nullptr ? function->body + function->length : nullptr;
  auto room = [&](const uint8_t* at, size_t bytes) { return end == nullptr || (at <= end && bytes <= size_t(end - at)); };
  if (!room(position, 2)) return 0;
  const auto opcode = static_cast<uint16_t>(LoadLe16(position));
  const uint8_t* at = position + 2;
  if (opcode == kOpEndOfBlock) {
    *next = nullptr;
    context->opcode = kOpEndOfBlock;
    std::memset(context->scratch, 0, sizeof context->scratch);
    context->elapsed = 0.0f;
    return opcode;
  }
  if (opcode < kOpEndOfBlock || opcode > kOpLast) return 0;
  for (int32_t k = 0; k < kScriptArgs && room(at, 2); ++k) {
    const auto tag = static_cast<uint16_t>(LoadLe16(at));
    if (tag != kArgInt && tag != kArgFloat && tag != kArgText && tag != kArgExpr) break;
    if (!room(at + 2, 4)) return 0;
    const uint32_t word = LoadLe32(at + 2);
    at += 6;
    if (tag == kArgInt) {
      args[k].value.SetInt(static_cast<int32_t>(word));
    } else if (tag == kArgFloat) {
      float f;
      std::memcpy(&f, &word, sizeof f);
      args[k].value.SetFloat(f);
    } else {
      if (!room(at, word)) return 0;
      // Expressions are evaluated by the interpreter; until then they read 0.
      if (tag == kArgText) {
        const size_t n = word < kScriptArgTextBytes ? word : kScriptArgTextBytes - 1;
        std::memcpy(args[k].text, at, n);
        args[k].text[n] = '\0';
      }
      at += word;
    }
  }
  if (opcode != static_cast<uint16_t>(context->opcode)) {
    context->opcode = opcode;
    std::memset(context->scratch, 0, sizeof context->scratch);
    context->elapsed = 0.0f;
  }
  *next = at;
  return opcode;
}

}  // namespace

const uint8_t* ExecStatement(const uint8_t* position, ScriptFunc* function, StatementContext* context,
                             CArrangeBase* owner, int32_t /*restricted*/) {
  if (position == nullptr || context == nullptr) return nullptr;
  ScriptArg args[kScriptArgs] = {};
  const uint8_t* next = nullptr;
  const uint16_t opcode = DecodeCompiledArgs(position, function, &next, args, context);
  context->continueFlag = 0;
  if (opcode == 0 || opcode == kOpEndOfBlock) return nullptr;
  int32_t advance = 0;
  const uint8_t* result = next;
  if (ScriptCommandHandler handler = EventCommandTable[opcode - kOpEndOfBlock]) {
    result = handler(next, &advance, function, context, args, owner);
  } else {
    advance = 1;
    context->continueFlag = 1;
  }
  if (advance != 0) {
    context->opcode = -1;
    return result;
  }
  context->elapsed += static_cast<float>(GetFrameStep());
  return position;
}

void FreeScriptFuncCopy(ScriptFunc* copy) {
  if (copy != nullptr) MemFree(copy);
}
