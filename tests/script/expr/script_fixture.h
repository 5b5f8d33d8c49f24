// A started core and file layer with a temporary folder, the definition
// pools, an initialised text store and a clean game state; the arena must be
// back as it was at the end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "script/expr/definitions.h"
#include "script/expr/expr_compile.h"
#include "script/expr/script_base.h"
#include "tests/support/actor_world.h"
#include "tests/support/arena_check.h"
#include "tests/support/base_folder.h"
#include "tests/support/file_fixture.h"
#include "tests/support/test_game.h"

inline std::string DataPath(const char* relative) { return std::string(KESTROVA_TEST_DATA) + "/" + relative; }

class ScriptTest : public FileTest {
protected:
  void SetUp() override {
    FileTest::SetUp();
    freeAtStart_ = GetMemHeap().FreeBytes();
    ASSERT_TRUE(DefListPool.Create(kDefListPoolSize, "CSOC_Def", kPoolBelow));
    ASSERT_TRUE(DefTablePool.Create(kDefTablePoolSize, "CSOC_DefSub", kPoolBack));
    store = std::make_unique<ScriptBase>();
    ASSERT_EQ(store->InitScriptBase(), 1);
    actors = std::make_unique<ActorPools>();
    ASSERT_TRUE(actors->Made());
  }

  void TearDown() override {
    actors.reset();
    store->ClearScriptBase();
    DefListPool.Clear();
    DefTablePool.Clear();
    EXPECT_EQ(GetMemHeap().FreeBytes(), freeAtStart_) << "arena blocks left behind";
    EXPECT_EQ(CheckArena(GetMemHeap()), "");
    FileTest::TearDown();
  }

  // The sets the game loads at start-up, in its order.
  void LoadGameSets() {
    LoadOpePunc(ctx, DataPath("inc/opepunc.txt").c_str(), store.get(), world.game->flags.words);
    ASSERT_GE(ctx.exprSet, 0);
    rszSet = store->LoadPuncSet(DataPath("inc/rszpunc.txt").c_str(), "RSZ_PUNC");
    scrSet = store->LoadPuncSet(DataPath("inc/scrpunc.txt").c_str(), "SCR_PUNC");
    ASSERT_GE(rszSet, 0);
    ASSERT_GE(scrSet, 0);
  }

  // Writes a file below the temporary folder; its full path.
  std::string Write(const std::string& relative, const std::string& text) {
    dir_.Write(relative, text);
    return dir_ / relative;
  }

  TestGame world;
  std::unique_ptr<ScriptBase> store;
  // Characters that scripts find by name are made with new in the object
  // array; whatever a test leaves there goes at its end.
  std::unique_ptr<ActorPools> actors;
  ScriptContext ctx{};
  int32_t rszSet = -1;
  int32_t scrSet = -1;

private:
  uint32_t freeAtStart_ = 0;
};

// As ScriptTest, with the temporary folder as the base directory that
// definition files and includes are read from.
class ScriptFolderTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    base_.emplace(dir_.Path() + "/");
  }
  void TearDown() override {
    base_.reset();
    ScriptTest::TearDown();
  }

private:
  std::optional<ScopedBaseFolder> base_;
};

// The tokens of a text in punctuation set `set`, read one at a time into a
// slot of `slotSize` bytes.
inline std::vector<std::string> TokenList(const ScriptBase& store, int32_t set, const char* text, uint32_t flags,
                                          uint32_t slotSize = 64) {
  std::vector<std::string> tokens;
  std::vector<char> slot(slotSize);
  const char* const end = text + std::strlen(text);
  for (const char* p = text; p != nullptr;) {
    const char* start = nullptr;
    p = store.TokenizeToBuffer(set, p, static_cast<uint32_t>(end - p), flags, slot.data(), slotSize, 1, &start);
    if (start == nullptr) break;
    tokens.emplace_back(slot.data());
  }
  return tokens;
}
