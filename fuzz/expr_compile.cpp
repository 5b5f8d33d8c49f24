// CompileExpr over any text: the code stays within the capacity given, what
// was read within the text, and the code it makes evaluates within itself.
//
// Input: the expression text.
#include <cstring>
#include <string>

#include "fuzz/harness.h"
#include "fuzz/script_world.h"

void FuzzSetUp() { SetUpScriptWorld(true); }

void FuzzSeeds(FuzzSeedList& seeds) {
  for (const char* text :
       {"1 + 2 * 3 - (4 << 2) / 5 % 3", "FLAG[7] && WORK[2] || !ITEMWORK[3] ^ ~1 != 0x1F",
        "hero.CHRWORK[1] + \"npc\".CHRWORK[ 4 ] * 2.5", "abs(-3) + INT(2.7) + FLOAT((1)) >= 3 <= 4 > 1 < 2 == 1",
        "IsPartyIn(0) + IsEquip(2) + IsGuestOK() + IsKey() + IsChange() + IsPlayer() + IsMoving() + IsWalking()",
        "fx * x + zz + \"quoted\" + rand() % 3 + randf() | GetNo() & GetPlayerType()",
        "ACTIONFLAG[1] | ALLITEMWORK[2] | TEMP[0] + SETFLAG_TIME + GetMoveSpd() - NextAnimation() - PrevAnimation()",
        "((((1)))) // comment\r\n+ /* block */ 2", "-1 - -2\x81\x40+\t3"})
    seeds.Add(text);
}

void FuzzInput(const uint8_t* data, size_t size) {
  ScriptWorld& w = GetScriptWorld();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int32_t length = static_cast<int32_t>(std::strlen(text.c_str()));
  int32_t capacity = 4096;
  for (int pass = 0; pass < 2 && capacity >= 0; ++pass) {
    FuzzRoom code(static_cast<uint32_t>(capacity));
    int32_t consumed = -1;
    const int32_t n = CompileExpr(w.ctx, code.Data(), text.c_str(), capacity, 1, &consumed, &AnyName, nullptr);
    FuzzCheck(n <= capacity, "code past the capacity");
    FuzzCheck(n < 0 || (consumed >= 0 && consumed <= length), "consumed more than the text");
    if (n < 0) break;
    ScriptValue value{};
    EvalExpr(&value, code.Data(), &w.hero, &AnyName, nullptr, n);
    // The same text with one byte less room must fail or fit.
    capacity = n - 1;
  }
  if (text.size() <= 4098) EvalExprInt(w.ctx, text.c_str(), &w.hero, &AnyName, nullptr, 1, 0);
}
