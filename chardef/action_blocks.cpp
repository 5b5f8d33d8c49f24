// The block statements of the action scripts: "if", "else if", "else",
// "switch" with its case and default labels, "break" and the block close.
// They move the layer's position over the compiled blocks and keep the
// layer's stack of open blocks. Every position they read or jump to is
// checked against the script: a walk that runs out of script goes on after
// the statement word, one that meets the end word stays on it.
#include <cstring>

#include "actor/char_mgr.h"
#include "chardef/action_installers.h"
#include "game/scene/game.h"
#include "script/expr/expr_compile.h"

namespace {

constexpr int32_t kOpenBlocks = 4;

// Where a block statement's walk ended when it found no condition or block.
struct Stop {
  const uint8_t* endWord = nullptr;  // the end word met, or null: out of script
};

// A condition record at p: its code (n bytes and a zero) and the position
// after its closing marker. False when it does not fit the script.
bool ReadCondition(const uint8_t* p, const uint8_t* end, const uint8_t** code, uint32_t* n, const uint8_t** after) {
  if (end - p < 8 || ActionReadU16(p) != kActConditionOpen) return false;
  const uint32_t length = ActionReadU16(p + 6);
  if (static_cast<size_t>(end - p) < 11u + length) return false;
  if (ActionReadU16(p + 9 + length) != kActConditionClose) return false;
  *code = p + 8;
  *n = length;
  *after = p + 11 + length;
  return true;
}

// A block header at p: its body and the position after its close word.
bool ReadBlock(const uint8_t* p, const uint8_t* end, const uint8_t** body, const uint8_t** blockEnd) {
  if (end - p < 6 || ActionReadU16(p) != kActBlockOpen) return false;
  const uint32_t size = ActionReadU32(p + 2);
  if (size > static_cast<size_t>(end - (p + 6))) return false;
  *body = p + 6;
  *blockEnd = p + 6 + size;
  return true;
}

// Steps over a tagged argument at p; null when it does not fit.
const uint8_t* SkipArgument(const uint8_t* p, const uint8_t* end) {
  const uint16_t tag = ActionReadU16(p);
  if (tag == kActArgInt || tag == kActArgFloat) return end - p >= 6 ? p + 6 : nullptr;
  if (end - p < 6) return nullptr;
  const uint64_t n = ActionReadU32(p + 2) + (tag == kActArgText ? 1u : 0u);
  return n <= static_cast<uint64_t>(end - (p + 6)) ? p + 6 + n : nullptr;
}

struct Located {
  const uint8_t* code;
  uint32_t n;
  const uint8_t* body;
  const uint8_t* blockEnd;
};

// Walks from the statement's out-position to its condition record (text
// arguments stepped over), then reads the record and the block header.
bool LocateCondition(const uint8_t* from, const uint8_t* end, Located* found, Stop* stop) {
  const uint8_t* p = from;
  while (end - p >= 2) {
    const uint16_t w = ActionReadU16(p);
    if (w == kActConditionOpen) {
      const uint8_t* after = nullptr;
      return ReadCondition(p, end, &found->code, &found->n, &after) &&
             ReadBlock(after, end, &found->body, &found->blockEnd);
    }
    if (w == kActEnd) {
      stop->endWord = p;
      return false;
    }
    if (w == kActConditionClose) return false;
    if (w == kActArgText) {
      p = SkipArgument(p, end);
      if (p == nullptr) return false;
      continue;
    }
    p += 2;
  }
  return false;
}

// A statement whose condition or block cannot be read is passed over.
int32_t PassOver(const Stop& stop, ActionContext* x) {
  if (stop.endWord != nullptr) *x->next = stop.endWord;
  return kActionGoOn;
}

int32_t Evaluate(CCharMgr* c, const uint8_t* code, uint32_t n) {
  static const ScriptContext kNoContext{};
  const CGame* game = GetGame();
  return EvalExprInt(game != nullptr ? game->exprContext : kNoContext, code, c, &CCharMgr::ResolveScriptName, c, 0,
                     static_cast<int32_t>(n + 1));
}

// Enters a block: its end goes on the layer's stack. A block that would be
// the fifth open one is passed over whole, so the stack is never written
// past its four entries; false then.
bool Enter(AnimLayer& l, const uint8_t* body, const uint8_t* blockEnd, ActionContext* x) {
  if (l.blockDepth < 0 || l.blockDepth >= kOpenBlocks) {
    *x->next = blockEnd;
    return false;
  }
  l.blockStack[l.blockDepth++] = blockEnd;
  *x->next = body;
  return true;
}

// The condition of an "if", "else if" or "switch", whose layer becomes the
// condition layer. False when the statement is passed over; no chain then.
bool Locate(CCharMgr* c, ActionContext* x, Located* b) {
  c->condLayer = x->layer;
  Stop stop;
  if (LocateCondition(*x->next, ActionScriptEnd(c->layers[x->layer]), b, &stop)) return true;
  c->elseChain = 0;
  PassOver(stop, x);
  return false;
}

int32_t If(CCharMgr* c, ActionContext* x) {
  AnimLayer& l = c->layers[x->layer];
  Located b{};
  if (!Locate(c, x, &b)) return kActionGoOn;
  if (Evaluate(c, b.code, b.n) == 0) {
    *x->next = b.blockEnd;
    c->elseChain = 1;
  } else {
    Enter(l, b.body, b.blockEnd, x);
    c->elseChain = 0;
  }
  return kActionGoOn;
}

int32_t ElseIf(CCharMgr* c, ActionContext* x) {
  AnimLayer& l = c->layers[x->layer];
  Located b{};
  if (!Locate(c, x, &b)) return kActionGoOn;
  // An earlier branch ran, or there was no chain: not even evaluated.
  if (c->elseChain == 0 || Evaluate(c, b.code, b.n) == 0) {
    *x->next = b.blockEnd;
    return kActionGoOn;
  }
  Enter(l, b.body, b.blockEnd, x);
  c->elseChain = 0;
  return kActionGoOn;
}

int32_t Else(CCharMgr* c, ActionContext* x) {
  AnimLayer& l = c->layers[x->layer];
  const uint8_t* end = ActionScriptEnd(l);
  const uint8_t *body = nullptr, *blockEnd = nullptr;
  if (end == nullptr || !ReadBlock(*x->next, end, &body, &blockEnd)) {
    Stop stop;
    if (end != nullptr && end - *x->next >= 2 && ActionReadU16(*x->next) == kActEnd) stop.endWord = *x->next;
    return PassOver(stop, x);
  }
  if (c->elseChain == 0)
    *x->next = blockEnd;
  else
    Enter(l, body, blockEnd, x);
  return kActionGoOn;
}

// Walks the switch's block counting nesting; the first label at the
// block's own level that is a default or a case equal to the value is
// taken. The walk steps into every case body rather than jumping by the
// label's distance, which the compiler may have filled at a close inside
// the body.
int32_t Switch(CCharMgr* c, ActionContext* x) {
  AnimLayer& l = c->layers[x->layer];
  const uint8_t* end = ActionScriptEnd(l);
  Located b{};
  if (!Locate(c, x, &b)) return kActionGoOn;
  Stop stop;
  const int32_t value = Evaluate(c, b.code, b.n);
  const uint8_t* chosen = nullptr;
  int32_t level = 1;
  const uint8_t* p = b.body;
  while (p != nullptr && end - p >= 2) {
    const uint16_t w = ActionReadU16(p);
    switch (w) {
      case kActEnd:
        stop.endWord = p;
        return PassOver(stop, x);
      case kActArgText:
      case kActArgInt:
      case kActArgFloat:
      case kActArgExpr:
        p = SkipArgument(p, end);
        break;
      case kActBlockOpen:
        ++level;
        p = end - p >= 6 ? p + 6 : nullptr;
        break;
      case kActConditionOpen: {
        const uint8_t* code = nullptr;
        uint32_t n = 0;
        if (!ReadCondition(p, end, &code, &n, &p)) p = nullptr;
        break;
      }
      case kActCase: {
        const uint8_t* code = nullptr;
        uint32_t n = 0;
        const uint8_t* after = nullptr;
        if (!ReadCondition(p + 2, end, &code, &n, &after) || end - after < 4) {
          p = nullptr;
          break;
        }
        if (level == 1 && chosen == nullptr && Evaluate(c, code, n) == value) chosen = after + 4;
        p = after + 4;
        break;
      }
      case kActDefault:
        if (end - p < 6) {
          p = nullptr;
          break;
        }
        if (level == 1 && chosen == nullptr) chosen = p + 6;
        p += 6;
        break;
      case kActBlockClose:
        p += 2;
        if (--level == 0) {
          if (chosen == nullptr || !Enter(l, chosen, p, x)) *x->next = p;
          return kActionGoOn;
        }
        break;
      default:
        p += 2;
        break;
    }
  }
  return PassOver(stop, x);
}

int32_t Break(CCharMgr* c, ActionContext* x) {
  AnimLayer& l = c->layers[x->layer];
  if (l.blockDepth < 1) return kActionGoOn;
  if (l.blockDepth > kOpenBlocks) l.blockDepth = kOpenBlocks;
  const uint8_t* target = l.blockStack[--l.blockDepth];
  const uint8_t* end = ActionScriptEnd(l);
  if (end != nullptr && target != nullptr && target >= l.scriptBase && target <= end) *x->next = target;
  return kActionGoOn;
}

int32_t CloseBlock(CCharMgr* c, ActionContext* x) {
  AnimLayer& l = c->layers[x->layer];
  if (l.blockDepth >= 1) --l.blockDepth;
  return kActionGoOn;
}

}  // namespace

void InstallBlockCommands(ActionCommandHandler* table) {
  table[kActIf - kActionOpcodeFirst] = &If;
  table[kActElseIf - kActionOpcodeFirst] = &ElseIf;
  table[kActElse - kActionOpcodeFirst] = &Else;
  table[kActSwitch - kActionOpcodeFirst] = &Switch;
  table[kActBreak - kActionOpcodeFirst] = &Break;
  table[kActBlockClose - kActionOpcodeFirst] = &CloseBlock;
}
