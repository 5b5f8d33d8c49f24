// The expression compiler: expression text to the code EvalExpr runs, by
// operator precedence over the tokens of the "OPEPUNC" set. Names the
// caller's callback resolves while compiling become constants; other names
// become run-time look-ups.
#pragma once

#include <cstdint>

#include "script/expr/expr_eval.h"

class ScriptBase;

// The expression context of the game object.
struct ScriptContext {
  ScriptBase* store;
  int32_t exprSet;   // index of "OPEPUNC"
  uint32_t* flags;   // the game flags

  // Flags 0 to 4999 (n taken unsigned); other numbers change nothing.
  void SetFlagValue(int32_t n, uint32_t value) const {
    if (flags != nullptr && static_cast<uint32_t>(n) < 5000u) flags[n] = value;
  }
};

// Sub-expressions (brackets and function arguments) nest at most this deep;
// deeper text fails to compile.
constexpr int32_t kMaxExprNesting = 32;
// Operations pending at once; more fail to compile.
constexpr int32_t kMaxPendingOps = 64;

// Compiles text into out (capacity bytes). With addEnd the code is closed
// with kOpEnd. The number of text bytes read, up to and including the token
// that ended the expression, goes to consumed. Returns the bytes written,
// or -1 when the code would pass the capacity, a bracket or argument
// compiles to nothing, or the text nests or stacks too deep.
int32_t CompileExpr(const ScriptContext& ctx, uint8_t* out, const char* text, int32_t capacity, int32_t addEnd,
                    int32_t* consumed, ExprVarCallback callback, void* user);

// With compile set, compiles the text (at most 4098 characters) and
// evaluates it; otherwise evaluates code with the byte limit. A float result
// is rounded halves away from zero; a failed compile gives 0.
int32_t EvalExprInt(const ScriptContext& ctx, const void* textOrCode, CCharMgr* chr, ExprVarCallback callback,
                    void* user, int32_t compile, int32_t byteLimit);

// Fills the context: the store, the "OPEPUNC" set loaded from the path and
// the flags. Returns 1.
int32_t LoadOpePunc(ScriptContext& ctx, const char* path, ScriptBase* store, uint32_t* flags);
