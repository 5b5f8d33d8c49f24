// The expression engine: a stack machine over compiled expression code.
//
// Code is a byte sequence of 16-bit little-endian operation codes, each
// possibly followed by unaligned operands, normally ending with kOpEnd.
#pragma once

#include <cstdint>

#include "script/expr/script_value.h"

class CCharMgr;

// Resolves a name met by the compiler or the evaluator: writes out and
// returns non-zero when it knows the name. The name bytes are not
// zero-terminated; length says how many there are.
using ExprVarCallback = int32_t (*)(const char* name, ScriptValue* out, void* user, uint32_t length);

enum ExprOp : uint16_t {
  kOpNotEqual = 1,
  kOpNot = 2,
  kOpMul = 3,
  kOpDiv = 4,
  kOpMod = 5,
  kOpAdd = 6,
  kOpSub = 7,
  kOpShr = 8,
  kOpGreaterEqual = 9,
  kOpGreater = 10,
  kOpShl = 11,
  kOpLessEqual = 12,
  kOpLess = 13,
  kOpEqual = 14,
  kOpLogicAnd = 16,
  kOpBitAnd = 17,
  kOpLogicOr = 18,
  kOpBitOr = 19,
  kOpComplement = 20,
  kOpBitXor = 21,
  kOpPushInt = 26,    // i32 operand
  kOpPushFloat = 27,  // f32 operand
  kOpVariable = 28,   // u32 length n, n name bytes
  kOpEnd = 29,
  kOpFlag = 31,
  kOpWork = 32,
  kOpChrWork = 33,
  kOpItemWork = 34,
  kOpAllItemWork = 35,
  kOpTemp = 36,
  kOpAbs = 37,
  kOpInt = 38,
  kOpFloat = 39,
  kOpActionFlag = 40,
  kOpRand = 41,
  kOpRandF = 42,
  kOpSetFlagTime = 43,
  kOpNameChar = 44,   // u32 length n, n name bytes
  kOpClearChar = 45,
  kOpGetPlayerType = 46,
  kOpGetMoveSpd = 47,
  kOpGetNo = 48,
  kOpIsChange = 49,
  kOpIsKey = 50,
  kOpIsMoving = 51,
  kOpIsPlayer = 52,
  kOpIsPartyIn = 53,
  kOpIsGuestOK = 54,
  kOpNextAnimation = 55,
  kOpPrevAnimation = 56,
  kOpIsWalking = 57,
  kOpIsEquip = 58,
  kOpGetSpdRatio = 59,
};

constexpr int32_t kEvalStackSize = 64;
// The name of a character named in code (kOpNameChar) must fit this buffer
// with its terminator; a longer name names no character.
constexpr uint32_t kEvalNameBuffer = 268;

// Runs code and writes the result to out (and returns it): the top of the
// stack, or integer 0 when the stack is empty. The default character (may be
// null) serves the character queries; the callback (may be null) resolves
// kOpVariable. byteLimit is the number of code bytes that may be read; -1
// means no limit and is only for code that CompileExpr made in memory (any
// other negative limit reads nothing).
//
// Malformed code never reads or writes outside the code or the stack: the
// evaluation stops, with the result as it then stands, at an unknown
// operation, at an operation that needs more values than the stack holds or
// would push a 65th, and at an operation whose code or operands would run
// past the byte limit.
ScriptValue EvalExpr(ScriptValue* out, const void* code, CCharMgr* chr, ExprVarCallback callback, void* user,
                     int32_t byteLimit);
