// What the script harnesses share: a text store with the definition pools,
// optionally the game's punctuation sets, and a game state with a party
// whose characters answer the character queries.
#pragma once

#include <string>

#include "actor/actor_pools.h"
#include "fuzz/harness.h"
#include "script/expr/definitions.h"
#include "script/expr/expr_compile.h"
#include "script/expr/script_base.h"
#include "tests/support/base_folder.h"
#include "tests/support/fake_char.h"
#include "tests/support/test_game.h"

struct ScriptWorld {
  ScriptBase store;
  ScriptContext ctx{};
  int32_t rszSet = -1;
  int32_t scrSet = -1;
  FakePlayer hero{"hero"};
  FakeChar* npc = nullptr;  // in the object array, where names find it
  MemberBlock block = WearingBlock(1, 2, 3, 4);
  TestGame game;
};

// Included files are read from the fuzz folder.
inline void UseFuzzBaseFolder() { static ScopedBaseFolder folder(kFuzzFolder); }

inline ScriptWorld& GetScriptWorld() {
  static ScriptWorld world;
  return world;
}

// With gameSets, the sets the game loads at start-up, from the test data
// (set-up, not input).
inline ScriptWorld& SetUpScriptWorld(bool gameSets) {
  ScriptWorld& w = GetScriptWorld();
  FuzzCheck(DefListPool.Create(kDefListPoolSize, "CSOC_Def", kPoolBelow) &&
                DefTablePool.Create(kDefTablePoolSize, "CSOC_DefSub", kPoolBack) && w.store.InitScriptBase() == 1,
            "the text store cannot be set up");
  if (gameSets) {
    const std::string data = KESTROVA_TEST_DATA "/inc/";
    LoadOpePunc(w.ctx, (data + "opepunc.txt").c_str(), &w.store, w.game.game->flags.words);
    w.rszSet = w.store.LoadPuncSet((data + "rszpunc.txt").c_str(), "RSZ_PUNC");
    w.scrSet = w.store.LoadPuncSet((data + "scrpunc.txt").c_str(), "SCR_PUNC");
    FuzzCheck(w.ctx.exprSet >= 0 && w.rszSet >= 0 && w.scrSet >= 0, "the game's punctuation sets do not load");
  }
  FuzzCheck(CreateActorPools(1), "the object array cannot be made");
  w.npc = new FakeChar("npc");
  FuzzCheck(w.npc != nullptr, "the object array has no room");
  w.npc->kind = 4;
  w.game.game->ControlledCharacter = &w.hero;
  w.game.main->ActiveParty[0] = 0;
  w.game.main->ActiveParty[kGuestSlot] = 1;
  w.game.game->partyChars.entries[0].character = &w.hero;
  w.game.game->partyChars.entries[1].character = w.npc;
  w.game.game->flags.words[7] = 3;
  w.game.main->scriptValue2 = 11;  // system value 2
  w.hero.kind = 1;
  w.hero.memberBlock = &w.block;
  w.hero.info[1] = ScriptValue{}.SetFloat(1.5f);
  w.hero.info[4] = ScriptValue{}.SetInt(-9);
  return w;
}

// Resolves names as a caller of the compiler does: "z..." is unknown, "f..."
// a float, anything else an integer.
inline int32_t AnyName(const char* name, ScriptValue* out, void*, uint32_t length) {
  if (length == 0 || name[0] == 'z') return 0;
  if (name[0] == 'f') out->SetFloat(0.5f * static_cast<float>(length));
  else out->SetInt(static_cast<int32_t>(length));
  return 1;
}
