// The global object's start-up and the run function, watched through the
// start-up hook: what each step leaves behind, on a data folder without
// archive or textures unless a test writes them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/file/archive.h"
#include "core/memory/mem_alloc.h"
#include "core/save/save_system.h"
#include "game/scene/game.h"
#include "graphics/device/graphics_host.h"
#include "platform/crt.h"
#include "platform/gpu/gpu.h"
#include "platform/os.h"
#include "render/text_encoding.h"
#include "shell/display.h"
#include "shell/entry.h"
#include "shell/global.h"
#include "shell/pad_button_map.h"
#include "shell/paths.h"
#include "shell/startup_trace.h"
#include "sound/sound_engine.h"
#include "tests/support/arena_check.h"
#include "tests/support/font_writer.h"
#include "tests/support/pack_writer.h"
#include "tests/support/run_fixture.h"
#include "tests/support/sample_data.h"
#include "tests/support/settings_image.h"
#include "tests/support/shader_writer.h"
#include "tests/support/shell_fixture.h"

namespace {

TEST_F(RunTest, GlobalInitTakesTheKernelValuesFromTheSettings) {
  settings_[kSysFrameRate] = 1;
  settings_[kSysVSync] = 5;
  settings_[kSysWindowMode] = 2;
  bool checked = false;
  At("GameRun", [&] {
    CGLOBAL& g = *GetGlobalObject();
    EXPECT_EQ(g.kernel.frame_rate_code, 2);
    EXPECT_EQ(g.kernel.vsync, 1);
    EXPECT_EQ(g.kernel.borderless, 1);
    EXPECT_EQ(g.kernel.fullscreen, 0);
    EXPECT_FLOAT_EQ(g.tick_decrement, 1.0f);
    for (int32_t slot = 0; slot < kAtodeSlots; ++slot) {
      EXPECT_EQ(static_cast<uint32_t>(g.scratch[slot].remaining), slot < 4 ? 20480u : 307200u) << slot;
      EXPECT_EQ(g.slot_frames[slot], 0u);
    }
    ASSERT_NE(g.game, nullptr);
    EXPECT_EQ(g.game->global, &g);
    EXPECT_EQ(g.game->PendingBgm, -1);
    EXPECT_EQ(MemBlockBytes(g.game), GameObjectBlockBytes());
    EXPECT_EQ(MemBlockBytes(&g), GlobalObjectBlockBytes());
    // Graphics reads the program's values through the installed host.
    EXPECT_EQ(GetGraphicsHost().GetWindowWidth(), 256);
    EXPECT_EQ(GetGraphicsHost().GetSettingByte(kSysVSync), 5);
    g.pixel_coord = 1;
    EXPECT_TRUE(IsPixelCoordMode());
    EXPECT_TRUE(GetGraphicsHost().IsPixelCoordMode());
    g.pixel_coord = 0;
    EXPECT_FALSE(GetGraphicsHost().IsPixelCoordMode());
    // 2D points scale from the 480-wide screen to the render size.
    float x = 480.0f, y = 270.0f;
    GetGraphicsHost().ScalePoint(&x, &y);
    EXPECT_FLOAT_EQ(x, static_cast<float>(GetScreenWidth()));
    EXPECT_FLOAT_EQ(y, static_cast<float>(CalcWideWidth()) * 270.0f / 480.0f);
    checked = true;
  });
  EXPECT_EQ(Run(0), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(GetGraphicsHost().GetWindowWidth(), 0) << "the host goes with the program";
  EXPECT_FALSE(IsPixelCoordMode());
}

// The graphics start-up comes before the run sets its base folder: the
// shaders still come from the data folder the run was given.
TEST_F(RunTest, TheGraphicsStartUpLoadsTheShadersOfTheDataFolder) {
  ASSERT_TRUE(WriteSampleShaders(Data()));
  bool checked = false;
  At("GameRun", [&] {
    const GraphicSystem& kernel = GetGlobalObject()->kernel;
    for (int32_t n : {1, 3, 4, 9, 17}) {
      EXPECT_NE(kernel.shader_cache->GetShaderObject(kernel.shader_sets[n].pixel), nullptr) << n;
      EXPECT_NE(kernel.shader_cache->GetShaderLayout(kernel.shader_sets[n].vertex), nullptr) << n;
    }
    checked = true;
  });
  EXPECT_EQ(Run(0), 0);
  EXPECT_TRUE(checked);
}

// Missing data is no reason to stop: no archive, no textures, and the run
// still plays its frames and shuts down whole.
TEST_F(RunTest, MissingArchiveAndTexturesAreTolerated) {
  bool checked = false;
  At("ShowGameWindow", [&] {
    CGLOBAL& g = *GetGlobalObject();
    EXPECT_FALSE(IsArchiveMounted());
    // "system/white.itp" shares the slot of the graphics layer's own "white"
    // texture by name; every other missing file gives no slot.
    for (int32_t slot = 0; slot < kSystemTextureCount; ++slot) {
      const int32_t expected = slot == kTexWhite ? g.kernel.white_texture : -1;
      EXPECT_EQ(g.system_textures[slot], expected) << slot;
    }
    checked = true;
  });
  uint32_t frames_at_end = 0;
  At("FlushCues", [&] { frames_at_end = static_cast<uint32_t>(GetGlobalObject()->kernel.display_frames); });
  EXPECT_EQ(Run(5), 0);
  EXPECT_TRUE(checked);
  // The start-up's frame, two splash frames and five of the game.
  EXPECT_EQ(frames_at_end, 8u);
}

TEST_F(RunTest, TheArchiveIsOpenedFromTheBaseFolder) {
  ArchiveWriter archive;
  archive.Add("system/readme.txt", std::string("in the archive"));
  archive.Write(dir_, "data");
  bool mounted = false;
  At("SetBaseFolder", [&] { mounted = IsArchiveMounted(); });
  EXPECT_EQ(Run(0), 0);
  EXPECT_TRUE(mounted);
  EXPECT_FALSE(IsArchiveMounted()) << "closed at shut-down";
}

TEST_F(RunTest, StartUpLeavesEachPartReady) {
  // Each console button keeps its own value.
  for (uint8_t n = 0; n < 8; ++n) settings_[146 + n] = n;
  // The font of the language in force (English on a first run).
  dir_.Write("data/lang/en/system/font.itf", WriteFont(SampleFont()));
  bool checked = false;
  At("StartInput", [&] {
    CGLOBAL& g = *GetGlobalObject();
    EXPECT_EQ(std::string(g.base_folder), Data() + "/");
    EXPECT_EQ(std::string(BaseDirectory()), Data() + "/");
    EXPECT_EQ(std::string(GetPathRing().BaseFolder()), Data());
    EXPECT_EQ(std::string(g.paths.JoinDataDir("x")), Data() + "/x");
    // The list key table.
    const std::pair<int, uint32_t> words[] = {{0, 1}, {1, 16}, {2, 0}, {3, 15}, {16, 16}, {17, 0},
                                              {31, 28}, {67, 3}, {77, 0}, {80, 2}, {105, 38}, {106, 0}};
    for (const auto& [index, value] : words) EXPECT_EQ(g.list_keys[index], value) << index;
    // Touch emulation: panel 0 counts taps, holds and drags, panel 1 drags.
    EXPECT_EQ(g.touch.panels[0].enabled, 1);
    EXPECT_EQ(g.touch.panels[1].enabled, 1);
    EXPECT_EQ(g.touch.panels[0].gestureMask, 14u);
    EXPECT_EQ(g.touch.panels[1].gestureMask, 8u);
    EXPECT_EQ(g.touch.panels[0].tapTarget, 1);
    EXPECT_EQ(g.touch.panels[0].holdTime, 1000u);
    EXPECT_FLOAT_EQ(g.touch.panels[0].outX2, static_cast<float>(GetScreenWidth()));
    EXPECT_EQ(g.gesture.panels, &g.touch);
    EXPECT_NE(g.gesture.regionHandler, nullptr);
  });
  At("InitSaveSystem", [&] {
    CGLOBAL& g = *GetGlobalObject();
    EXPECT_EQ(g.text.font, &g.font);
    EXPECT_EQ(g.text.font_pitch, 16);
    EXPECT_NE(g.text.icon_hook, nullptr);
    for (int32_t i = 0; i < kPadButtonMapEntries; ++i) EXPECT_EQ(g.text.pad_button_order[i], i);
    EXPECT_EQ(g.font.capacity, 72);
    EXPECT_EQ(g.font.pitch, 0);
    EXPECT_EQ(g.font.graphics, &g.kernel);
  });
  At("SplashFrames", [&] {
    EXPECT_STREQ(GetSaveTitle(), "Quilmarion");
    checked = true;
  });
  EXPECT_EQ(Run(0), 0);
  EXPECT_TRUE(checked);
}

// The game object's start-up: cancel takes 3 and confirm 0, then logical
// buttons 0 to 7 take the settings' bytes 146 to 153 in the order 0, 3, 2, 1,
// 6, 7, 5, 4, so that a value given twice belongs to the later button; the
// pad-button order follows the assignment.
TEST_F(RunTest, TheSettingsAssignTheConsoleButtons) {
  struct Case {
    const char* what;
    int8_t bytes[8];
    int32_t assigned[14];
    std::vector<std::pair<int32_t, int32_t>> reverse;  // entries off the identity
    int32_t order[16];
  };
  const Case cases[] = {
      {"confirm and cancel swapped, 7 unassigned",
       {3, 1, 2, 0, 4, 5, 6, -1},
       {3, 1, 2, 0, 4, 5, 6, -1, 8, 9, 10, 11, 3, 0},
       {{0, 3}, {3, 0}},
       // Button 7's -1 is found where the order shows no button: position 12.
       {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 12, 11, 12, 13, 14, 15}},
      {"every button on 5",
       {5, 5, 5, 5, 5, 5, 5, 5},
       {5, 5, 5, 5, 5, 5, 5, 5, 8, 9, 10, 11, 3, 0},
       {{5, 4}},
       {8, 8, 8, 8, 4, 5, 6, 7, 8, 8, 8, 8, 12, 13, 14, 15}},
  };
  for (const Case& c : cases) {
    for (int n = 0; n < 8; ++n) settings_[146 + n] = static_cast<uint8_t>(c.bytes[n]);
    bool checked = false;
    At("InitSaveSystem", [&] {
      const CGLOBAL& g = *GetGlobalObject();
      const ButtonAssign& assign = g.game->buttonAssign;
      EXPECT_EQ(assign.owner, &g.touch) << c.what;
      int32_t reverse[14];
      for (int32_t n = 0; n < 14; ++n) reverse[n] = n;
      for (const auto& [value, button] : c.reverse) reverse[value] = button;
      for (int32_t n = 0; n < 14; ++n) {
        EXPECT_EQ(assign.assigned[n], c.assigned[n]) << c.what << ": button " << n;
        EXPECT_EQ(assign.reverse[n], reverse[n]) << c.what << ": value " << n;
      }
      for (int32_t i = 0; i < kPadButtonMapEntries; ++i)
        EXPECT_EQ(g.text.pad_button_order[i], c.order[i]) << c.what << ": position " << i;
      checked = true;
    });
    EXPECT_EQ(Run(0), 0);
    EXPECT_TRUE(checked) << c.what;
  }
}

TEST_F(RunTest, TheDataFolderMayEndWithASeparator) {
  GetRunOptions().data_folder = Data() + "/";
  std::string base;
  At("StartInput", [&] { base = BaseDirectory(); });
  EXPECT_EQ(Run(0), 0);
  EXPECT_EQ(base, Data() + "/");
}

// A headless run on the manual clock runs the sound engine's manual timer
// as its frames move time on: a request queued after the engine starts is
// served before the shut-down.
TEST_F(RunTest, HeadlessFramesRunTheSoundTimer) {
  platform::UseManualClock(true, 1000000);
  bool started = false;
  At("SplashFrames", [&] {
    started = GetSoundEngine().initialised != 0;
    SndQueueListener(0.2f, 7, 8, 9, 0, 1, 0, 0, 0, 1);
  });
  float served_x = 0.0f;
  bool drained = false;
  At("FlushCues", [&] {
    const SoundEngine& e = GetSoundEngine();
    served_x = e.listener_position[0];
    drained = e.head.load() == e.tail.load();
  });
  EXPECT_EQ(Run(3), 0);
  platform::UseManualClock(false);
  EXPECT_TRUE(started);
  EXPECT_EQ(served_x, 7.0f);
  EXPECT_TRUE(drained);
  SoundEngine& e = GetSoundEngine();
  for (int i = 0; i < 3; ++i) e.listener_position[i] = e.listener_front[i] = 0.0f;
}

// On the sample data the first splash frame draws every three-digit number
// 000 to 071 in full-width digits, one glyph-cache cell each.
TEST_F(RunTest, TheFirstSplashFrameFillsTheGlyphCacheWithNumbers) {
  ASSERT_TRUE(WriteSampleData(Data()));
  std::set<int32_t> numbers;
  int32_t capacity = 0;
  At("CGame::LoadResources", [&] {
    const Font2& font = GetGlobalObject()->font;
    capacity = font.capacity;
    for (int32_t i = 0; i < font.capacity; ++i) {
      const uint16_t* key = font.cells[i].key;
      // Full-width digit d is glyph code 361 + d.
      int32_t number = 0;
      for (int32_t k = 0; k < 3; ++k) number = number * 10 + (key[k] - 361);
      if (key[3] == kGlyphCodeEnd && font.cells[i].stamp != 0) numbers.insert(number);
    }
  });
  EXPECT_EQ(Run(0), 0);
  EXPECT_EQ(capacity, 72);
  ASSERT_EQ(numbers.size(), 72u);
  EXPECT_EQ(*numbers.begin(), 0);
  EXPECT_EQ(*numbers.rbegin(), 71);
}

// Each splash frame ends with one draw of the runtime's generator.
TEST_F(RunTest, TwoSplashFramesDrawOneRandomNumberEach) {
  crt::srand(4321);
  crt::rand();
  crt::rand();
  const int third = crt::rand();
  int after_splash = -1;
  At("SplashFrames", [] { crt::srand(4321); });
  At("CGame::LoadResources", [&] { after_splash = crt::rand(); });
  EXPECT_EQ(Run(0), 0);
  EXPECT_EQ(after_splash, third);
}

// Every block taken after the global object is given back before the arena
// goes; no device object outlives the run.
TEST_F(RunTest, ShutDownLeavesOnlyTheGlobalObject) {
  std::vector<uint32_t> before, after;
  At("LoadSystemData", [&] { before = UsedBlockSizes(GetMemHeap()); });
  At("DestroyInput", [&] { after = UsedBlockSizes(GetMemHeap()); });
  EXPECT_EQ(Run(3), 0);
  EXPECT_EQ(after, before);
  EXPECT_EQ(platform::gpu::headless::LiveObjectCount(), 0u) << platform::gpu::headless::LiveObjectsText();
}

// The data tables the game object holds go with its shut-down.
TEST_F(RunTest, TheGameObjectsTablesGoWithIt) {
  std::vector<uint32_t> before, after;
  At("LoadSystemData", [&] { before = UsedBlockSizes(GetMemHeap()); });
  At("PlayMovie", [] {
    CGame& game = *GetGlobalObject()->game;
    ASSERT_TRUE(game.status.Allocate(3, "status"));
    ASSERT_NE(game.mixes.recipes, nullptr) << "the mixing table keeps its recipes without a file";
  });
  At("DestroyInput", [&] { after = UsedBlockSizes(GetMemHeap()); });
  EXPECT_EQ(Run(1), 0);
  EXPECT_EQ(after, before);
}

// The run ends after the frame the switch names; a later frame never starts.
TEST_F(RunTest, FramesSwitchEndsTheRunAfterItsFrame) {
  for (int32_t frames : {0, 1, 4}) {
    int32_t played = -1;
    At("FlushCues", [&] {
      // Three frames come before the game's own: start-up and two splash frames.
      played = GetGlobalObject()->kernel.display_frames - 3;
    });
    EXPECT_EQ(Run(frames), 0);
    EXPECT_EQ(played, frames);
  }
}

}  // namespace
