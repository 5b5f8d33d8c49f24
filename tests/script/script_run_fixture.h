// A script test that loads and runs event scripts: the game's punctuation
// sets in a text store that the interpreter uses, the table of loaded
// files, files handed to the loader through the file cache, command
// handlers of the test's own, and a display of 30 frames a second. The
// temporary folder is the base directory, so text scripts may include
// definition files written there. Everything goes back at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/file/file_cache.h"
#include "core/memory/mem_alloc.h"
#include "script/event_words.h"
#include "script/script_file.h"
#include "script/statement.h"
#include "shell/frame_step.h"
#include "tests/script/expr/script_fixture.h"
#include "tests/support/script_asm.h"
#include "tests/support/text_script.h"

class ScriptRunTest : public ScriptFolderTest {
protected:
  void SetUp() override {
    ScriptFolderTest::SetUp();
    LoadGameSets();
    ASSERT_TRUE(ScriptFileTable.Create(32, "CScript", kPoolBack));
    previous_ = SetScriptSystem(ScriptSystem{store.get(), &ctx, scrSet});
    SetMeasuredFrameRate(30.0f);
    for (int32_t n = 0; n < kEventCommandCount; ++n) saved_[n] = EventCommandTable[n];
  }

  void TearDown() override {
    for (int32_t n = 0; n < kEventCommandCount; ++n) EventCommandTable[n] = saved_[n];
    FreeAllScripts();
    ScriptFileTable.Clear();
    FileCache::ClearAll();
    SetScriptSystem(previous_);
    SetMeasuredFrameRate(0.0f);
    ScriptFolderTest::TearDown();
  }

  // The file assembled from the functions; fails the test when it does not
  // assemble.
  std::vector<uint8_t> Assemble(const std::vector<AsmFunction>& functions, const ScriptAsmOptions& options = {}) {
    AssembledScript script = AssembleScript(ctx, functions, options);
    EXPECT_TRUE(script.Ok()) << script.error;
    return script.bytes;
  }

  // One function's compiled statements.
  std::vector<uint8_t> Statements(const std::string& text) {
    std::string error;
    std::vector<uint8_t> bytes = AssembleStatements(ctx, text, &error);
    EXPECT_EQ(error, "");
    return bytes;
  }

  // Hands the bytes to the loader as "script/<name>.bin".
  void Offer(const std::string& name, const std::vector<uint8_t>& bytes) {
    auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(bytes.size() + 1), "test"));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, bytes.data(), bytes.size());
    ASSERT_EQ(FileCache::Add((name + ".bin").c_str(), block, static_cast<uint32_t>(bytes.size())), 0);
  }

  // Assembles the functions, offers them under the name and loads them.
  int32_t Load(const std::string& name, const std::vector<AsmFunction>& functions,
               const ScriptAsmOptions& options = {}) {
    Offer(name, Assemble(functions, options));
    return LoadScript(name.c_str());
  }

  // A text script written below the temporary folder, stored and made a
  // text-kind file; its id, or -1.
  int32_t LoadText(const std::string& name, const std::string& text) {
    const int32_t textId = store->LoadScriptBase(Write(name + ".scp", text).c_str(), scrSet);
    if (textId < 0) return -1;
    const int32_t id = AddTextScriptFile(*store, scrSet, textId, name.c_str());
    if (id < 0) store->ReleaseScriptBase(textId, 1);
    return id;
  }

  static ScriptFile* FileOf(int32_t id) {
    for (uint32_t i = 0; i < ScriptFileTable.count; ++i) {
      auto* file = static_cast<ScriptFile*>(ScriptFileTable.items[i]);
      if (file->id == id) return file;
    }
    return nullptr;
  }

  static void Handle(uint16_t opcode, ScriptCommandHandler handler) {
    EventCommandTable[opcode - kOpEndOfBlock] = handler;
  }

private:
  ScriptSystem previous_{};
  ScriptCommandHandler saved_[kEventCommandCount] = {};
};

// A fresh context, as a running function starts with.
inline StatementContext FreshContext() {
  StatementContext context{};
  context.opcode = -1;
  return context;
}

// What the tests' own script commands note, in order.
inline std::vector<int32_t>& Log() {
  static std::vector<int32_t> log;
  return log;
}
