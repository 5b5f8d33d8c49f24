// EvalExpr over any code with its byte limit: nothing is read outside the
// code, the stack or the game state.
//
// Input: the code.
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/script_world.h"
#include "tests/support/expr_code.h"

void FuzzSetUp() { SetUpScriptWorld(true); }

void FuzzSeeds(FuzzSeedList& seeds) {
  ScriptWorld& w = GetScriptWorld();
  // Code as the compiler makes it...
  for (const char* text : {"1 + 2 * 3 - (4 << 2) / 5 % 3", "FLAG[7] && WORK[2] || !ITEMWORK[3] ^ ~1",
                           "hero.CHRWORK[1] + npc.CHRWORK[4] * 2.5", "abs(-3) + INT(2.7) + FLOAT(1) >= 3",
                           "IsPartyIn(0) + IsEquip(2) + IsGuestOK() + IsKey() + GetSpdRatio()",
                           "fx * x + zz + rand() % 3 + randf()", "ACTIONFLAG[1] | ALLITEMWORK[2] | TEMP[0]"}) {
    uint8_t code[512];
    const int32_t n = CompileExpr(w.ctx, code, text, sizeof code, 1, nullptr, &AnyName, nullptr);
    if (n > 0) seeds.Add(std::vector<uint8_t>(code, code + n));
  }
  // ...and the operand forms written directly.
  seeds.Add(ExprCode().Int(5).Float(2.5f).Op(kOpDiv).Named(kOpVariable, "fvar").Op(kOpAdd).End().bytes);
  seeds.Add(ExprCode().Named(kOpNameChar, "npc").Int(4).Op(kOpChrWork).Op(kOpClearChar).Op(kOpIsMoving).End().bytes);
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (size > 65536) return;
  ScriptWorld& w = GetScriptWorld();
  ScriptValue out{};
  EvalExpr(&out, data, &w.hero, &AnyName, nullptr, static_cast<int32_t>(size));
  EvalExpr(&out, data, nullptr, nullptr, nullptr, static_cast<int32_t>(size));
  EvalExprInt(w.ctx, data, w.npc, &AnyName, nullptr, 0, static_cast<int32_t>(size));
}
