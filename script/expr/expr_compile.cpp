/*
 * Translates expression text into postfix byte code and runs it through EvalExpr. Compile writes
 * operands as they are read and holds operators on a small stack until one that binds no tighter,
 * or the end, releases them. Brackets and function arguments are compiled by recursive calls that
 * write into the same buffer. LoadOpePunc has to fill the context first, since the tokenizer works
 * with its store and punctuation set. EvalExprInt joins both steps, or runs code that is already
 * compiled.
 */
#include "script/expr/expr_compile.h"

#include <climits>
#include <cstring>

#include "core/table/number.h"
#include "script/expr/script_base.h"

namespace {

constexpr uint32_t kTokenSize = 256;
constexpr size_t kMaxEvalText = 4098;
// A limit apart from the text length: text within kMaxEvalText whose code outgrows this buffer
// fails to compile, and EvalExprInt gives 0.
constexpr int32_t kEvalCodeSize = 4096;

struct Word {
  const char* text;
  uint16_t op;
  bool parameterless;  // the whole token must be equal; else an argument follows
};

// Words by the token's first letter, tried in order.
const Word kLowerA[] = {{"abs", kOpAbs, false}};
const Word kUpperA[] = {{"ACTIONFLAG", kOpActionFlag, false}, {"ALLITEMWORK", kOpAllItemWork, false}};
const Word kUpperC[] = {{"CHRWORK", kOpChrWork, false}};
const Word kUpperF[] = {{"FLAG", kOpFlag, false}, {"FLOAT", kOpFloat, false}};
const Word kUpperI[] = {{"INT", kOpInt, false},          {"IsChange()", kOpIsChange, true},
                        {"IsKey()", kOpIsKey, true},     {"IsPartyIn", kOpIsPartyIn, false},
                        {"IsGuestOK()", kOpIsGuestOK, true}, {"IsPlayer()", kOpIsPlayer, true},
                        {"IsMoving()", kOpIsMoving, true}, {"IsWalking()", kOpIsWalking, true},
                        {"IsEquip", kOpIsEquip, false},   {"ITEMWORK", kOpItemWork, false}};
const Word kUpperT[] = {{"TEMP", kOpTemp, false}};
const Word kUpperW[] = {{"WORK", kOpWork, false}};
// Searched for first letters that have no case of their own in MatchWord. A new word must go into
// the table its first letter selects, or it is not found.
const Word kOthers[] = {{"rand()", kOpRand, true},
                        {"randf()", kOpRandF, true},
                        {"GetMoveSpd()", kOpGetMoveSpd, true},
                        {"GetSpdRatio()", kOpGetSpdRatio, true},
                        {"GetNo()", kOpGetNo, true},
                        {"GetPlayerType()", kOpGetPlayerType, true},
                        {"NextAnimation()", kOpNextAnimation, true},
                        {"PrevAnimation()", kOpPrevAnimation, true},
                        {"SETFLAG_TIME", kOpSetFlagTime, true}};

template <size_t N>
const Word* MatchIn(const Word (&words)[N], const char* token) {
  for (const Word& w : words) {
    // Words with an argument match by prefix, so within a table the first prefix that fits wins; a
    // longer word sharing a prefix must stand before the shorter one.
    if (w.parameterless ? std::strcmp(token, w.text) == 0 : std::strncmp(token, w.text, std::strlen(w.text)) == 0)
      return &w;
  }
  return nullptr;
}

const Word* MatchWord(const char* token) {
  switch (token[0]) {
    case 'a': return MatchIn(kLowerA, token);
    case 'A': return MatchIn(kUpperA, token);
    case 'C': return MatchIn(kUpperC, token);
    case 'F': return MatchIn(kUpperF, token);
    case 'I': return MatchIn(kUpperI, token);
    case 'T': return MatchIn(kUpperT, token);
    case 'W': return MatchIn(kUpperW, token);
    default: return MatchIn(kOthers, token);
  }
}

struct Operator {
  uint16_t op;  // 0: the token is no operator
  // A lower level binds tighter. Level 1 is used by Compile for words with an argument, so they
  // bind tighter than any operator here.
  uint8_t level;
};

Operator ReadOperator(const char* t) {
  switch (t[0]) {
    case '!': return t[1] == '=' ? Operator{kOpNotEqual, 7} : Operator{kOpNot, 2};
    case '>': return t[1] == '>' ? Operator{kOpShr, 5} : t[1] == '=' ? Operator{kOpGreaterEqual, 6} : Operator{kOpGreater, 6};
    case '<': return t[1] == '<' ? Operator{kOpShl, 5} : t[1] == '=' ? Operator{kOpLessEqual, 6} : Operator{kOpLess, 6};
    // A single "=" yields op 0, which Compile drops without emitting anything.
    case '=': return t[1] == '=' ? Operator{kOpEqual, 7} : Operator{0, 0};
    case '&': return t[1] == '&' ? Operator{kOpLogicAnd, 11} : Operator{kOpBitAnd, 8};
    case '|': return t[1] == '|' ? Operator{kOpLogicOr, 12} : Operator{kOpBitOr, 10};
    case '~': return {kOpComplement, 2};
    // Shares level 10 with "|", so a mix of the two runs left to right.
    case '^': return {kOpBitXor, 10};
    case '*': return {kOpMul, 3};
    case '/': return {kOpDiv, 3};
    case '%': return {kOpMod, 3};
    case '+': return {kOpAdd, 4};
    case '-': return {kOpSub, 4};
    default: return {0, 0};
  }
}

// strchr also finds the terminator of its string, so the zero character has to be excluded first.
bool IsOperatorChar(char c) { return c != '\0' && std::strchr("!<>=&|~^*/%+-", c) != nullptr; }

class Compiler {
public:
  Compiler(const ScriptContext& ctx, ExprVarCallback callback, void* user)
      : ctx_(ctx), callback_(callback), user_(user) {}

  // Compiles text[0, length) into out; see CompileExpr.
  int32_t Compile(uint8_t* out, const char* text, size_t length, int32_t capacity, bool addEnd, int32_t* consumed,
                  int32_t depth) const {
    // Output::Bytes turns the remaining room into a size_t, where a negative capacity would look
    // huge; it must not get past this check.
    if (depth > kMaxExprNesting || capacity < 0) return -1;
    // Each recursion has its own Output, operator stack and namedPrefix, so written counts only
    // the code of this level.
    Output o{out, capacity};
    struct Pending {
      uint16_t op;
      uint8_t level;
    } ops[kMaxPendingOps];
    int32_t pending = 0;
    bool namedPrefix = false;

    auto emitOp = [&](uint16_t op) {
      if (!o.U16(op)) return false;
      // The named character applies to a single CHRWORK: "foo.CHRWORK[2]" becomes kOpNameChar
      // "foo", kOpPushInt 2, kOpChrWork, kOpClearChar. A CHRWORK inside the index is compiled by
      // its own call and does not use up the flag.
      if (op == kOpChrWork && namedPrefix) {
        namedPrefix = false;
        return o.U16(kOpClearChar);
      }
      return true;
    };
    // Emits the pending operations of the level or below, top first.
    auto popTo = [&](int32_t level) {
      // Releasing equal levels as well makes operators group from the left: in "8-3-2" the second
      // "-" emits the first, giving 8 3 - 2 -, which is 3. In "2+3*4" the "*" leaves "+" waiting.
      while (pending > 0 && ops[pending - 1].level <= level)
        if (!emitOp(ops[--pending].op)) return false;
      return true;
    };
    auto push = [&](uint16_t op, uint8_t level) {
      // Tighter operations are released before the stack is checked for room, so a long chain of
      // equal operators does not fill it.
      if (!popTo(level) || pending == kMaxPendingOps) return false;
      ops[pending++] = {op, level};
      return true;
    };

    size_t pos = 0;
    while (pos < length) {
      // Also guarantees at least one free byte below, so the capacity handed to a bracket's
      // recursion cannot be negative.
      if (o.written >= capacity) return -1;
      char token[kTokenSize];
      const char* next =
          ctx_.store->TokenizeToBuffer(ctx_.exprSet, text + pos, static_cast<uint32_t>(length - pos), 0, token,
                                       kTokenSize, 1, nullptr);
      const size_t tokenLength = std::strlen(token);
      // The tokenizer reports where the token ends, so its start is found by going back its
      // length; this accounts for blanks skipped before it. A null next means the text ended with
      // this token.
      const size_t start = (next != nullptr ? static_cast<size_t>(next - text) : length) - tokenLength;
      size_t newPos = start + tokenLength;
      const char c = token[0];

      if (tokenLength == 0) {
        // Nothing but blanks or comments were left.
      } else if (c == '(') {
        int32_t sub = 0;
        // The bracket is compiled from the token's copy, after its "(". For "(1+2)" the inner call
        // reads "1+2)", sub is 4 and newPos is 1 + 4 = 5. Empty brackets yield 0 bytes and fail.
        const int32_t n = Compile(out + o.written, token + 1, tokenLength - 1, capacity - o.written - 1, false, &sub,
                                  depth + 1);
        if (n <= 0) return -1;
        o.written += n;
        newPos = start + 1 + static_cast<size_t>(sub);
      } else if (c == ')' || c == ']') {
        // The closing token is included in pos, which the outer call needs in order to resume
        // behind it. At the outermost level it ends compilation too, and the rest of the text is
        // not read.
        pos = newPos;
        break;
      } else if (c >= '0' && c <= '9') {
        // Numbers are tested before the dot branch below, which would otherwise take "2.5" for a
        // character name.
        const bool ok = std::strchr(token, '.') != nullptr ? o.U16(kOpPushFloat) && o.F32(StrToFloat(token))
                                                            : o.U16(kOpPushInt) && o.I32(StrToIntChecked(token));
        if (!ok) return -1;
      } else if (IsOperatorChar(c)) {
        const Operator op = ReadOperator(token);
        // A minus with nothing written before it at this level is a sign, so a 0 is put under it:
        // "-5" compiles to 0 5 -. This also works at the start of a bracket or argument.
        if (op.op == kOpSub && o.written == 0 && !(o.U16(kOpPushInt) && o.I32(0))) return -1;
        if (op.op != 0 && !push(op.op, op.level)) return -1;
      } else if (std::strchr(token, '.') != nullptr) {
        // A character name and a dot.
        const bool quoted = c == '"';
        // Drops the dot, plus both quotes if there are any: "foo". with its quotes is 6 bytes long
        // and leaves a name of 3.
        const size_t cut = quoted ? 3 : 1;
        const size_t n = tokenLength >= cut ? tokenLength - cut : 0;
        if (!(o.U16(kOpNameChar) && o.U32(static_cast<uint32_t>(n)) && o.Bytes(token + (quoted ? 1 : 0), n))) return -1;
        namedPrefix = true;
      } else if (const Word* word = MatchWord(token)) {
        if (word->parameterless) {
          if (!emitOp(word->op)) return -1;
        } else {
          // The argument starts one character after the word, whatever that
          // character is, and ends at its own ")" or "]".
          const size_t argStart = start + std::strlen(word->text) + 1;
          if (argStart >= length) return -1;
          int32_t sub = 0;
          // Compiled from the original text, as the argument may lie behind the token; the
          // recursion stops at the closing bracket.
          const int32_t n = Compile(out + o.written, text + argStart, length - argStart, capacity - o.written, false,
                                    &sub, depth + 1);
          if (n <= 0) return -1;
          o.written += n;
          // Pushed after its argument has been emitted, since the code is postfix; the next
          // operator or the end releases it.
          if (!push(word->op, 1)) return -1;
          // For the token "abs" in "abs(x)", argStart is 4, sub is 2 for "x" and ")", and newPos
          // is 0 + 1 + 2 + 3 = 6, just behind the bracket.
          newPos = start + 1 + static_cast<size_t>(sub) + tokenLength;
        }
      } else if (!(tokenLength == 1 && c == '\n')) {
        ScriptValue value{};
        // A name resolved here is frozen into the code, so later changes of its value show only
        // after compiling again. Values within 0.0001 of an integer are stored as integers.
        if (callback_ != nullptr && callback_(token, &value, user_, static_cast<uint32_t>(tokenLength)) != 0) {
          const bool whole = NearInt(GetArgInt(value), GetArgFloat(value), 0.0001f);
          const bool ok = whole ? o.U16(kOpPushInt) && o.I32(GetArgInt(value))
                                : o.U16(kOpPushFloat) && o.F32(GetArgFloat(value));
          if (!ok) return -1;
        } else {
          const bool quoted = c == '"';
          const size_t n = quoted ? (tokenLength >= 2 ? tokenLength - 2 : 0) : tokenLength;
          // The name is stored as a length and its bytes, without quotes or terminator.
          if (!(o.U16(kOpVariable) && o.U32(static_cast<uint32_t>(n)) && o.Bytes(token + (quoted ? 1 : 0), n)))
            return -1;
        }
        if (!popTo(1)) return -1;
      }
      // Capping pos keeps the unsigned length - pos from wrapping and consumed within the text.
      pos = newPos < length ? newPos : length;
    }

    // INT_MAX lies above every level, so this empties the stack.
    if (!popTo(INT_MAX)) return -1;
    if (consumed != nullptr) *consumed = static_cast<int32_t>(pos);
    // Recursive calls pass false, so a single kOpEnd closes the whole expression.
    if (addEnd && !o.U16(kOpEnd)) return -1;
    return o.written;
  }

private:
  // The output buffer; every write checks the capacity.
  struct Output {
    uint8_t* out;
    int32_t capacity;
    int32_t written = 0;

    bool Bytes(const void* data, size_t n) {
      // Checked before copying, so a value that does not fit leaves the buffer and written as they
      // were.
      if (n > static_cast<size_t>(capacity - written)) return false;
      std::memcpy(out + written, data, n);
      written += static_cast<int32_t>(n);
      return true;
    }
    bool U16(uint16_t v) {
      // Low byte first, by shifting, so the code layout does not depend on the byte order of the
      // machine.
      const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
      return Bytes(b, 2);
    }
    bool U32(uint32_t v) {
      const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 24)};
      return Bytes(b, 4);
    }
    bool I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    bool F32(float v) {
      uint32_t bits;
      // Copies the float's bit pattern; a cast would convert the value to an integer instead.
      std::memcpy(&bits, &v, 4);
      return U32(bits);
    }
  };

  // Held by reference, so the context must outlive the compiler; CompileExpr uses a temporary
  // within one call.
  const ScriptContext& ctx_;
  ExprVarCallback callback_;
  void* user_;
};

}  // namespace

int32_t CompileExpr(const ScriptContext& ctx, uint8_t* out, const char* text, int32_t capacity, int32_t addEnd,
                    int32_t* consumed, ExprVarCallback callback, void* user) {
  // Without a store there is no tokenizer, which is the state LoadOpePunc leaves when given a null
  // store.
  if (ctx.store == nullptr || out == nullptr || text == nullptr) return -1;
  return Compiler(ctx, callback, user).Compile(out, text, std::strlen(text), capacity, addEnd != 0, consumed, 0);
}

int32_t EvalExprInt(const ScriptContext& ctx, const void* textOrCode, CCharMgr* chr, ExprVarCallback callback,
                    void* user, int32_t compile, int32_t byteLimit) {
  ScriptValue value{};
  if (compile) {
    const char* text = static_cast<const char*>(textOrCode);
    // Scanning at most one character past the limit is enough to tell that a text is too long.
    if (text == nullptr || strnlen(text, kMaxEvalText + 1) > kMaxEvalText) return 0;
    uint8_t code[kEvalCodeSize];
    const int32_t n = CompileExpr(ctx, code, text, sizeof code, 1, nullptr, callback, user);
    if (n < 0) return 0;
    // The compiled length serves as the byte limit here; the byteLimit argument matters only for
    // ready-made code.
    EvalExpr(&value, code, chr, callback, user, n);
  } else {
    EvalExpr(&value, textOrCode, chr, callback, user, byteLimit);
  }
  return GetArgInt(value);
}

int32_t LoadOpePunc(ScriptContext& ctx, const char* path, ScriptBase* store, uint32_t* flags) {
  // The context borrows store and flags without owning them, so both must stay alive while it is
  // in use.
  ctx.store = store;
  ctx.exprSet = store != nullptr ? store->LoadPuncSet(path, "OPEPUNC") : -1;
  ctx.flags = flags;
  return 1;
}
