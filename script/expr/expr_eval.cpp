/*
 * Runs compiled expression code on a small stack machine and hands back one tagged integer or
 * float. EvalExpr reads a 16-bit operation code and any operand bytes, then lets the operation
 * push, replace or combine entries of an EvalStack that lives for that one call. The helpers above
 * it answer queries about party, items, flags and characters, and those that look up game state
 * return a fixed value when it is absent. Character queries go to the named character if there is
 * one, else to the one passed in. A failing operation just ends the loop, and the top of the stack
 * is still the result.
 */
#include "script/expr/expr_eval.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/table/number.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"

namespace {

// The stack of one evaluation. Entries are zeroed when first pushed, which
// is what zeroing the whole stack at the start would give.
class EvalStack {
public:
  // The new top entry; null when the stack is full.
  ScriptValue* Push() {
    // A 65th push gets null, which every caller in EvalExpr turns into the end of the evaluation.
    if (count_ == kEvalStackSize) return nullptr;
    // fresh_ marks how far the stack has ever grown, so an entry is zeroed once and not again
    // after a drop. Push, push, drop, push hands back entry 1 with its earlier contents, so the
    // caller has to write it.
    if (count_ == fresh_) {
      values_[count_] = ScriptValue{};
      ++fresh_;
    }
    return &values_[count_++];
  }
  // Has no check for an empty stack: it may only follow a Push that succeeded.
  void Drop() { --count_; }
  // T, or null when the stack is empty.
  ScriptValue* Top() { return count_ > 0 ? &values_[count_ - 1] : nullptr; }
  // Applies op(S, T, both integers) to the two top values and drops T;
  // false when there are fewer than two.
  template <class Op>
  bool Binary(Op op) {
    if (count_ < 2) return false;
    // S lies below T and is the left operand: pushing 7, then 2, then kOpSub asks for 7 - 2.
    ScriptValue& s = values_[count_ - 2];
    const ScriptValue& t = values_[count_ - 1];
    op(s, t, !s.isFloat && !t.isFloat);
    --count_;
    return true;
  }
  // Comparisons: two integers as integers, anything else as floats.
  template <class Cmp>
  bool Compare(Cmp cmp) {
    // Two integers are compared exactly, since a float cannot tell 16777217 from 16777216. The
    // result is an integer 0 or 1 even when the operands were floats.
    return Binary([cmp](ScriptValue& s, const ScriptValue& t, bool ints) {
      s.SetInt(ints ? cmp(s.i, t.i) : cmp(s.AsFloat(), t.AsFloat()));
    });
  }
  ScriptValue Result() const { return count_ > 0 ? values_[count_ - 1] : ScriptValue{}; }

private:
  ScriptValue values_[kEvalStackSize];
  int32_t count_ = 0;
  int32_t fresh_ = 0;
};

// A condLayer other than 1 falls back to layer 0. The caller must pass a character.
const AnimLayer& RunningLayer(const CCharMgr* c) { return c->layers[c->condLayer == 1 ? 1 : 0]; }

bool HoldsPartyMember(int32_t member) {
  const GameMain* main = GetGameMain();
  if (main == nullptr || member < 0 || member >= kPartyMemberCount) return false;
  for (int32_t slot : main->ActiveParty)
    if (slot == member) return true;
  return false;
}

// Gives 0 only when guest and leader both exist and the squared distance between them is 400 or
// more; without a guest or either character the answer is 1. Comparing squares spares the root, so
// the limit is 20 units.
int32_t IsGuestOK() {
  const GameMain* main = GetGameMain();
  const int32_t guest = main != nullptr ? main->ActiveParty[kGuestSlot] : -1;
  if (guest < 0 || guest >= kPartyMemberCount) return 1;
  CCharMgr* guestChar = main->game->partyChars.entries[guest].character;
  CCharMgr* leader = GetLeaderChar();
  if (guestChar == nullptr || leader == nullptr) return 1;
  return leader->GetPos()->DistSq3(*guestChar->GetPos()) < 400.0f ? 1 : 0;
}

// Outside play there is no game state: flags and items read 0.
uint32_t ReadFlag(uint32_t id) {
  const CGame* game = GetGame();
  return game != nullptr ? game->flags.GetFlag(id) : 0;
}

int32_t ReadItemCount(int32_t id) {
  const GameMain* main = GetGameMain();
  return main != nullptr ? main->GetItemCount(id) : 0;
}

int32_t ReadItemTotal(int32_t id) {
  const GameMain* main = GetGameMain();
  return main != nullptr ? main->GetItemTotal(id, 1) : 0;
}

int32_t IsEquipped(const CCharMgr* c, int32_t item) {
  // Party characters are players; a kind word of 1 on anything else reads
  // as no member block.
  const auto* player = c != nullptr && c->kind == 1 ? dynamic_cast<const CPlayer*>(c) : nullptr;
  if (player == nullptr || player->memberBlock == nullptr) return 0;
  for (int16_t id : player->memberBlock->equipIds)
    if (id == item) return 1;
  return 0;
}

// A percentage of 0.152 times currentSpeed: with Length2() at 0.38 and currentSpeed at 5 it is 38
// / 0.76, which rounds to 50. The caller has to pass a character.
int32_t SpeedRatio(const CCharMgr* c) {
  return RoundToInt(c->motion.moveVector.Length2() * 100.0f / (c->motion.currentSpeed * 0.152f));
}

}  // namespace

ScriptValue EvalExpr(ScriptValue* out, const void* codeBytes, CCharMgr* chr, ExprVarCallback callback, void* user,
                     int32_t byteLimit) {
  const uint8_t* code = static_cast<const uint8_t*>(codeBytes);
  // Only -1 lifts the limit; any other negative length allows nothing.
  const size_t limit = byteLimit == -1 ? std::numeric_limits<size_t>::max()
                       : byteLimit < 0  ? 0
                                        : static_cast<size_t>(byteLimit);
  EvalStack stack;
  // A named character stays in force for later operations until another kOpNameChar or
  // kOpClearChar, or the end of this call.
  CCharMgr* named = nullptr;
  size_t pos = 0;
  // Reads an operand; false when it would run past the limit.
  auto operand = [&](void* dst, size_t size) {
    // pos never passes limit, so this unsigned subtraction cannot wrap round to a huge remainder.
    if (limit - pos < size) return false;
    std::memcpy(dst, code + pos, size);
    pos += size;
    return true;
  };

  // A first byte of 0 counts as no code at all, and the limit is tested before that byte is read.
  bool run = code != nullptr && limit > 0 && code[0] != 0;
  while (run && limit - pos >= 2) {
    // Put together from bytes, low one first, so alignment does not matter: 26 followed by 0 is
    // kOpPushInt.
    const uint16_t op = static_cast<uint16_t>(code[pos] | code[pos + 1] << 8);
    pos += 2;
    CCharMgr* const subject = named != nullptr ? named : chr;
    switch (op) {
      // Binary operations take S and T, write S and drop T.
      case kOpNotEqual: run = stack.Compare([](auto a, auto b) { return a != b; }); break;
      case kOpGreaterEqual: run = stack.Compare([](auto a, auto b) { return a >= b; }); break;
      case kOpGreater: run = stack.Compare([](auto a, auto b) { return a > b; }); break;
      case kOpLessEqual: run = stack.Compare([](auto a, auto b) { return a <= b; }); break;
      case kOpLess: run = stack.Compare([](auto a, auto b) { return a < b; }); break;
      case kOpEqual: run = stack.Compare([](auto a, auto b) { return a == b; }); break;
      case kOpMul: run = stack.Binary([](ScriptValue& s, const ScriptValue& t, bool) { s = s.Mul(t); }); break;
      case kOpDiv: run = stack.Binary([](ScriptValue& s, const ScriptValue& t, bool) { s = s.Div(t); }); break;
      case kOpAdd: run = stack.Binary([](ScriptValue& s, const ScriptValue& t, bool) { s = s.Add(t); }); break;
      case kOpSub: run = stack.Binary([](ScriptValue& s, const ScriptValue& t, bool) { s = s.Sub(t); }); break;
      case kOpMod:
        // Integer remainder by zero, and of the most negative integer by -1,
        // give 0.
        run = stack.Binary([](ScriptValue& s, const ScriptValue& t, bool ints) {
          // Any integer leaves 0 when divided by -1, so testing t.i alone covers the overflowing
          // case without changing another. The remainder takes the sign of s: -7 by 3 gives -1.
          s.SetInt(ints && t.i != 0 && t.i != -1 ? s.i % t.i : 0);
        });
        break;
      case kOpShr:
        // The mask keeps the shift count within 0 to 31, as C++ leaves wider shifts undefined; a
        // count of 33 shifts by 1. Negative values keep their sign: -8 by 1 gives -4.
        run = stack.Binary(
            [](ScriptValue& s, const ScriptValue& t, bool ints) { s.SetInt(ints ? s.i >> (t.i & 31) : 0); });
        break;
      case kOpShl:
        run = stack.Binary([](ScriptValue& s, const ScriptValue& t, bool ints) {
          s.SetInt(ints ? static_cast<int32_t>(static_cast<uint32_t>(s.i) << (t.i & 31)) : 0);
        });
        break;
      // Both operands were evaluated before this point, so nothing is short-circuited. A float on
      // either side gives 0, even for 1.0 and 1.
      case kOpLogicAnd:
        run = stack.Binary(
            [](ScriptValue& s, const ScriptValue& t, bool ints) { s.SetInt(ints && s.i != 0 && t.i != 0); });
        break;
      case kOpLogicOr:
        run = stack.Binary(
            [](ScriptValue& s, const ScriptValue& t, bool ints) { s.SetInt(ints && (s.i != 0 || t.i != 0)); });
        break;
      case kOpBitAnd:
        run = stack.Binary([](ScriptValue& s, const ScriptValue& t, bool ints) { s.SetInt(ints ? s.i & t.i : 0); });
        break;
      case kOpBitOr:
        run = stack.Binary([](ScriptValue& s, const ScriptValue& t, bool ints) { s.SetInt(ints ? s.i | t.i : 0); });
        break;
      case kOpBitXor:
        run = stack.Binary([](ScriptValue& s, const ScriptValue& t, bool ints) { s.SetInt(ints ? s.i ^ t.i : 0); });
        break;

      case kOpPushInt:
      case kOpPushFloat: {
        uint32_t bits;
        ScriptValue* e = operand(&bits, 4) ? stack.Push() : nullptr;
        if (e == nullptr) {
          run = false;
        } else if (op == kOpPushInt) {
          e->SetInt(static_cast<int32_t>(bits));
        } else {
          float f;
          std::memcpy(&f, &bits, 4);
          e->SetFloat(f);
        }
        break;
      }
      case kOpVariable: {
        uint32_t n;
        if (!operand(&n, 4) || limit - pos < n) {
          run = false;
          break;
        }
        const char* name = reinterpret_cast<const char*>(code + pos);
        pos += n;
        if (callback != nullptr) {
          // The callback writes straight into a pushed entry, which is dropped again for an
          // unknown name. The name then adds no value, and a later binary operation may stop for
          // want of one.
          ScriptValue* e = stack.Push();
          if (e == nullptr)
            run = false;
          else if (callback(name, e, user, n) == 0)
            stack.Drop();
        }
        break;
      }
      case kOpNameChar: {
        uint32_t n;
        if (!operand(&n, 4) || limit - pos < n) {
          run = false;
          break;
        }
        // Cleared first, so a name that is too long or not found also ends the previous choice;
        // the subject is then the default character again.
        named = nullptr;
        if (n < kEvalNameBuffer) {
          char name[kEvalNameBuffer];
          std::memcpy(name, code + pos, n);
          name[n] = '\0';
          named = FindChar(name, chr, 0);
        }
        pos += n;
        break;
      }
      case kOpClearChar: named = nullptr; break;

      // Unary operations and queries on the index in T replace T.
      case kOpNot:
      case kOpComplement:
      case kOpAbs:
      case kOpInt:
      case kOpFloat:
      case kOpFlag:
      case kOpWork:
      case kOpChrWork:
      case kOpItemWork:
      case kOpAllItemWork:
      case kOpTemp:
      case kOpActionFlag:
      case kOpIsPartyIn:
      case kOpIsEquip: {
        ScriptValue* t = stack.Top();
        if (t == nullptr) {
          run = false;
          break;
        }
        const int32_t index = GetArgInt(*t);
        switch (op) {
          // Tests the value in its own type, since a fraction such as 0.5 could be lost in the
          // integer index.
          case kOpNot: t->SetInt(t->isFloat ? (t->f == 0.0f) : (t->i == 0)); break;
          case kOpComplement: t->SetInt(t->isFloat ? 0 : ~t->i); break;
          // The most negative integer has no positive counterpart in 32 bits and stays as it is.
          case kOpAbs:
            if (t->isFloat)
              t->SetFloat(std::fabs(t->f));
            else if (t->i < 0 && t->i != std::numeric_limits<int32_t>::min())
              t->SetInt(-t->i);
            break;
          case kOpInt: t->SetInt(index); break;
          case kOpFloat: t->SetFloat(GetArgFloat(*t)); break;
          case kOpFlag: t->SetInt(static_cast<int32_t>(ReadFlag(static_cast<uint32_t>(index)))); break;
          case kOpWork:
            // Without a game T keeps the index itself, unlike flags and items, which read 0.
            if (CGame* game = GetGame()) game->GetScriptSystemValue(index, t);
            break;
          case kOpChrWork:
            if (subject != nullptr) subject->GetInfo(t, index);
            break;
          case kOpItemWork: t->SetInt(ReadItemCount(index)); break;
          case kOpAllItemWork: t->SetInt(ReadItemTotal(index)); break;
          // Gives the masked bits, not 0 or 1: flags 6 with index 2 give 2.
          case kOpActionFlag:
            if (subject != nullptr)
              t->SetInt(static_cast<int32_t>(subject->GetActFlags() & static_cast<uint32_t>(index)));
            break;
          case kOpIsPartyIn: t->SetInt(HoldsPartyMember(index)); break;
          case kOpIsEquip: t->SetInt(IsEquipped(subject, index)); break;
          default: break;  // kOpTemp: T stays
        }
        break;
      }

      // Queries that push.
      case kOpRand:
      case kOpRandF:
      case kOpSetFlagTime:
      case kOpGetPlayerType:
      case kOpGetNo:
      case kOpIsGuestOK:
      case kOpGetMoveSpd:
      case kOpIsChange:
      case kOpIsKey:
      case kOpIsMoving:
      case kOpIsPlayer:
      case kOpNextAnimation:
      case kOpPrevAnimation:
      case kOpIsWalking:
      case kOpGetSpdRatio: {
        ScriptValue* e = stack.Push();
        if (e == nullptr) {
          run = false;
          break;
        }
        switch (op) {
          case kOpRand: e->SetInt(crt::rand()); break;
          case kOpRandF: e->SetFloat(RandFloat()); break;
          case kOpSetFlagTime: {
            const CGame* game = GetGame();
            e->SetInt(game != nullptr ? TruncToInt(game->time.GameTicks) : 0);
            break;
          }
          case kOpGetPlayerType: {
            const CCharMgr* leader = GetLeaderChar();
            e->SetInt(leader != nullptr ? leader->typeCode : 0);
            break;
          }
          // Asks the default character even while another is named, unlike the queries in the
          // default branch.
          case kOpGetNo: e->SetInt(chr != nullptr ? chr->condLayer : 0); break;
          case kOpIsGuestOK: e->SetInt(IsGuestOK()); break;
          default:
            // Character queries: 0 without a character.
            if (subject == nullptr) e->SetInt(0);
            else if (op == kOpGetMoveSpd) e->SetFloat(subject->motion.currentSpeed);
            else if (op == kOpIsChange) e->SetInt(RunningLayer(subject).requestAnim >= 0);
            else if (op == kOpIsKey) e->SetInt(subject->IsKey(subject->condLayer));
            else if (op == kOpIsMoving) e->SetInt(subject->IsMoving());
            else if (op == kOpIsPlayer) e->SetInt(subject == GetLeaderChar());
            else if (op == kOpNextAnimation) e->SetInt(RunningLayer(subject).requestAnim);
            else if (op == kOpPrevAnimation) e->SetInt(RunningLayer(subject).prevAnim);
            else if (op == kOpIsWalking) e->SetInt(subject->IsWalking());
            else e->SetInt(SpeedRatio(subject));
        }
        break;
      }

      default: run = false;  // 0, 15, 22 to 25, kOpEnd, 30 and every code above 59
    }
    if (pos >= limit) break;
  }

  // Reached from normal ends and from stopped evaluations alike; an early stop is not reported to
  // the caller.
  const ScriptValue result = stack.Result();
  if (out != nullptr) *out = result;
  return result;
}
