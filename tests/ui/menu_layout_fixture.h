// A menu layout table on disk in both language folders with the game scene
// and the window pool running: named definitions for the evaluated cells,
// a texture manager that hands out handles 100, 101, ... by load and logs the
// paths asked for (a path with "missing" fails), and deferred-release scratch
// for the layout's release. Arena balance is checked at the end.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "core/table/table_symbols.h"
#include "core/table/number.h"
#include "graphics/texture/tex_mgr.h"
#include "render/text_renderer.h"
#include "shell/paths.h"
#include "tests/support/frame_scratch.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/menu_layout_writer.h"
#include "tests/support/temp_dir.h"
#include "ui/menu_factory.h"
#include "ui/menu_layout.h"

class LayoutSymbols final : public TableSymbols {
public:
  int32_t LoadHeader(const char* path) override {
    loaded.push_back(path);
    return ++held == 1 ? 7 : -1;
  }
  void ReleaseHeader(int32_t header) override {
    if (header == 7) --held;
  }
  int32_t EvalInt(int32_t header, const char* text) override {
    for (const auto& [name, value] : ints) {
      if (header == 7 && name == text) return value;
    }
    return StrToIntChecked(text);
  }
  float EvalFloat(int32_t, const char* text) override { return StrToFloat(text); }

  std::vector<std::pair<std::string, int32_t>> ints;
  std::vector<std::string> loaded;
  int32_t held = 0;
};

class RecordingTexMgr final : public CTexMgr {
public:
  TexSlot LoadFile(const char* path, int32_t, int32_t) override {
    paths.emplace_back(path);
    return std::string(path).find("missing") != std::string::npos ? -1 : next++;
  }
  std::vector<std::string> paths;
  TexSlot next = 100;
};

class MenuLayoutTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    FileSystemInit();
    previousBase_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(dir_.Path().c_str()));
    SetTableSymbols(&symbols);
    scratch_.emplace(*game.global);
    ASSERT_TRUE(scratch_->Made());
    tex = std::make_unique<RecordingTexMgr>();
  }
  void TearDown() override {
    layout.Release();
    for (int32_t type = 0; type < kMenuTypeIds; ++type) RegisterMenuClass(type, nullptr);
    WindowDestroyAll();
    scratch_.reset();
    SetTableSymbols(nullptr);
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    FileSystemExit();
    GameSceneTest::TearDown();
  }

  // Writes the table into both language folders and loads it.
  void Load(const MenuLayoutWriter& writer) {
    const std::vector<uint8_t> bytes = writer.Image().Bytes();
    dir_.Write("lang/ja/text/menudef.tbb", bytes);
    dir_.Write("lang/en/text/menudef.tbb", bytes);
    ASSERT_TRUE(layout.Load(GetPathRing().MakeLangPath("text/menudef.csv"), game.global, tex.get()));
  }
  const WndInfo& Block(const char* name) {
    const WndInfo* info = FindWndInfo(&layout, name);
    EXPECT_NE(info, nullptr) << name;
    static WndInfo none{};
    return info != nullptr ? *info : none;
  }
  // Part i of the only block "M".
  const WndInfoItem& Item(int32_t i) {
    const WndInfo& b = Block("M");
    EXPECT_LT(i, b.itemCount);
    static WndInfoItem none{};
    return i < b.itemCount ? b.items[i] : none;
  }
  CKrQuiWindowBase* Open(const char* name, float x = 0.0f, float y = 0.0f) {
    return CreateMenuWindow(&layout, name, x, y, &text, nullptr);
  }

  LayoutSymbols symbols;
  std::unique_ptr<RecordingTexMgr> tex;
  MenuLayout layout{};
  TextRenderer text{};
  TempDir dir_;

private:
  std::optional<FrameScratchScope> scratch_;
  std::string previousBase_;
};
