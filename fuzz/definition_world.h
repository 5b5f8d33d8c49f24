// The world of the definition-file harnesses: the script world with the
// "MTD_PUNC" set of the test data, a definition text of defines in the
// fuzz folder, and the game's object-set table. CheckKinds looks at every
// kind made and frees them all.
#pragma once

#include <cstring>

#include "chardef/object_set.h"
#include "field/motion_scr.h"
#include "fuzz/harness.h"
#include "fuzz/script_world.h"

struct DefinitionWorld {
  ObjectSetTable* table = nullptr;
  ScriptBase* store = nullptr;
  int32_t mtd = -1;
};

inline DefinitionWorld& GetDefinitionWorld() {
  static DefinitionWorld world;
  return world;
}

inline void SetUpDefinitionWorld() {
  ScriptWorld& w = SetUpScriptWorld(true);
  UseFuzzBaseFolder();
  DefinitionWorld& d = GetDefinitionWorld();
  d.mtd = w.store.LoadPuncSet(KESTROVA_TEST_DATA "/inc/mtdpunc.txt", "MTD_PUNC");
  FuzzCheck(d.mtd >= 0, "the definition punctuation set does not load");
  CGame* game = w.game.game.get();
  game->exprContext = w.ctx;
  d.table = &game->objectSets;
  d.table->Init(game);
  d.table->store = &w.store;
  d.store = &w.store;
}

// A file object of the name over the store and table of the world.
inline CMotionScr DefinitionFileOf(const char* name) {
  DefinitionWorld& d = GetDefinitionWorld();
  CMotionScr file{};
  std::strcpy(file.name, name);
  file.game = d.table->owner;
  file.store = d.store;
  file.objectSets = d.table;
  file.puncSet = d.mtd;
  file.state = -1;
  return file;
}

// Every name within its field and every script inside the kind's one
// block; then the table is emptied.
inline void CheckKinds() {
  ObjectSetTable& t = *GetDefinitionWorld().table;
  for (ObjectSet& set : t.sets) {
    if (set.kindName[0] == '\0') continue;
    for (int32_t i = 0; i < set.motionCount; ++i)
      FuzzCheck(std::memchr(set.motions[i].name, 0, sizeof set.motions[i].name) != nullptr, "a motion name past its field");
    const uint8_t* block = nullptr;
    for (int32_t i = 0; i < set.animCount; ++i) {
      const AnimeSet& a = set.anims[i];
      FuzzCheck(std::memchr(a.name, 0, sizeof a.name) != nullptr, "an animation name past its field");
      if (a.script == nullptr) continue;
      if (block == nullptr) block = a.script;
      FuzzCheck(a.script >= block && a.scriptSize >= 0 &&
                    static_cast<uint64_t>(a.script - block) + static_cast<uint64_t>(a.scriptSize) <= MemBlockBytes(block),
                "a script outside the kind's block");
    }
    for (int32_t i = 0; i < set.subHitCount; ++i)
      FuzzCheck(std::memchr(set.subHits[i].nodeName, 0, sizeof set.subHits[i].nodeName) != nullptr,
                "a node name past its field");
  }
  t.FreeAll();
}
