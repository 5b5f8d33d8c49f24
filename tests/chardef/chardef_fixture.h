// The script fixture's store with the game's expression set "OPEPUNC" and
// the definition set "MTD_PUNC" of the test data, serving a game object and
// its object-set table, and a definition file whose text includes a header
// of defines from the temporary folder. Every kind is freed at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chardef/object_set.h"
#include "field/motion_scr.h"
#include "tests/script/expr/script_fixture.h"

class CharDefTest : public ScriptFolderTest {
protected:
  void SetUp() override {
    ScriptFolderTest::SetUp();
    LoadGameSets();
    mtd = store->LoadPuncSet(DataPath("inc/mtdpunc.txt").c_str(), "MTD_PUNC");
    ASSERT_GE(mtd, 0);
    game.exprContext = ctx;
    ASSERT_EQ(table.Init(&game), 1);
    table.store = store.get();
  }
  void TearDown() override {
    table.FreeAll();
    ScriptFolderTest::TearDown();
  }

  // The definition file "chr" whose text includes "defs.h" with these lines.
  CMotionScr& DefinitionFile(const std::string& defines) {
    Write("defs.h", defines);
    file = CMotionScr{};
    std::strcpy(file.name, "chr");
    file.store = store.get();
    file.state = store->LoadScriptBase(Write("chr.txt", "#include \"defs.h\"\r\n").c_str(), mtd);
    EXPECT_GT(file.state, 0);
    return file;
  }

  // The script compiled with the definition file into `capacity` bytes.
  std::vector<uint8_t> Compile(const std::string& text, uint32_t capacity = 8192) {
    std::vector<uint8_t> out(capacity);
    const int32_t n =
        table.CompileAnimeScript(&file, mtd, out.data(), capacity, text.c_str(), static_cast<uint32_t>(text.size()));
    out.resize(static_cast<size_t>(n > 0 ? n : 0));
    return out;
  }

  CGame& game = *world.game;
  ObjectSetTable& table = game.objectSets;
  CMotionScr file{};
  int32_t mtd = -1;
};
