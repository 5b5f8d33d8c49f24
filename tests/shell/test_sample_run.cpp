// Whole runs of the program on the sample data, in this process: the
// scripted quit from the title's menu with everything given back, the
// title's model drawn in every frame the title draws, a movie still playing
// at the end, a saved game continued from the title, the camp's system menu
// changing the settings and saving, the last line a run says about itself,
// replays that record the same frames, and a fight with the first sample
// map's monster, the leader's run and dodge, and what play draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/map_objects.h"
#include "core/math/math_constants.h"
#include "core/memory/mem_alloc.h"
#include "core/save/png_writer.h"
#include "core/save/save_slot.h"
#include "effect/debris2d.h"
#include "effect/effect_pools.h"
#include "effect/efx_file.h"
#include "enemy/core/monster.h"
#include "field/ent_base.h"
#include "field/group_obj.h"
#include "field/motion_scr.h"
#include "field/system_dialog.h"
#include "graphics/device/game_window.h"
#include "input/touch_gesture.h"
#include "core/table/text_db.h"
#include "graphics/device/shader.h"
#include "menu/camp_menu.h"
#include "menu/diary_library.h"
#include "menu/inventory_menu.h"
#include "menu/item_list.h"
#include "menu/item_menu.h"
#include "menu/party_menu.h"
#include "menu/skill_menu.h"
#include "model/model_tree.h"
#include "platform/audio/audio.h"
#include "platform/crt.h"
#include "platform/gpu/gpu.h"
#include "platform/input/input.h"
#include "platform/os.h"
#include "platform/window/window.h"
#include "render/font2.h"
#include "render/hud_draw.h"
#include "render/hud_quads.h"
#include "render/scene_targets.h"
#include "script/commands/char_command_rules.h"
#include "script/expr/definitions.h"
#include "script/script_file.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "shell/display.h"
#include "shell/global.h"
#include "game/scene/game_main.h"
#include "game/maps/explored_map_image.h"
#include "shell/movie.h"
#include "game/scene/profile_mark.h"
#include "shell/run_log.h"
#include "shell/save_dialog_host.h"
#include "shell/system_data.h"
#include "shell/title.h"
#include "tests/shell/model_draws.h"
#include "tests/support/arena_check.h"
#include "tests/support/env_var.h"
#include "tests/support/glyph_cell_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/recorded_draws.h"
#include "tests/support/input_script_writer.h"
#include "tests/support/run_fixture.h"
#include "tests/support/efx_writer.h"
#include "tests/support/sample_arena.h"
#include "tests/support/sample_data.h"
#include "tests/support/sample_files.h"
#include "tests/support/sample_folder.h"
#include "tests/support/sample_inputs.h"
#include "tests/support/sample_items.h"
#include "tests/support/saved_slot.h"
#include "ui/head_popup.h"
#include "ui/menu_layout.h"
#include "ui/menu_window.h"
#include "ui/diary_list.h"
#include "ui/ui_pools.h"
#include "ui/window_pool.h"
#include "ui/window_draw.h"
#include "ui/window_tick.h"

namespace {

namespace hl = platform::gpu::headless;

// What menu screens drew while fully shown, by screen: the texts of the
// glyph-cache runs the frame's commands bound as textures, and the words
// each row in view holds (item, skill, diary and list rows, magic-item
// buttons).
struct ScreenTexts {
  std::map<std::string, std::set<std::string>> drawn;
  std::map<std::string, std::set<std::string>> rows;

  // The words of rows that the screen never drew.
  std::set<std::string> Missing(const std::string& screen) {
    std::set<std::string> missing;
    for (const std::string& row : rows[screen])
      if (drawn[screen].count(row) == 0) missing.insert(row);
    return missing;
  }
};

// The words a row in view shows, when it shows an entry.
bool RowWords(const CKrQuiWindowBase& w, std::string* words) {
  const GameMain* scene = GetGlobalObject()->game->gameMain;
  const auto name = [scene](int32_t item) {
    const ItemRecord* record = scene->GetItemRecord(item);
    return std::string(record != nullptr && record->name != nullptr ? record->name : "");
  };
  if (const auto* row = dynamic_cast<const CKrQuiItemListBtn*>(&w)) {
    if (row->rowState != 0 || row->entryId == -1) return false;
    *words = row->entryId == -2 ? GetText(128) : name(row->entryId);
    return true;
  }
  if (const auto* row = dynamic_cast<const CKrQuiSkillListBtn*>(&w)) {
    if (row->rowState != 0) return false;
    const SkillRecord* skill = row->slot >= 0 ? scene->GetSlotSkill(row->member, row->slot) : nullptr;
    *words = row->slot == -2 ? GetText(129) : skill != nullptr ? skill->name : GetText(130);
    return true;
  }
  if (const auto* row = dynamic_cast<const CKrQuiDiaryListBtn*>(&w)) {
    if (row->empty != 0 || row->entryId < 0) return false;
    *words = row->entryText != nullptr ? row->entryText : "";
    return true;
  }
  if (const auto* button = dynamic_cast<const CKrQuiMagicItemBtnMenu*>(&w)) {
    if (button->itemId < 0) return false;
    *words = name(button->itemId);
    return true;
  }
  return false;
}

// The texts of the glyph-cache runs that the cue's commands since the mark
// bound as textures.
void InsertDrawnTexts(const CGLOBAL& g, int cue, int32_t mark, std::set<std::string>* texts) {
  for (const ::CueCommand& command : WaitingCommands(g.kernel, cue, mark)) {
    if (command.code != kCueTextureBind || command.payload == nullptr) continue;
    const auto* view = static_cast<const CueTextureBind*>(command.payload)->view;
    for (int32_t k = 0; k < g.font.capacity; ++k) {
      const Font2Cell& cell = g.font.cells[k];
      if (cell.texture >= 0 && view != nullptr && g.tex_mgr.records_[cell.texture].view == view)
        texts->insert(GlyphCellText(cell));
    }
  }
}

// The placed character of the name, or null.
CCharMgr* NamedChar(const std::string& name) {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i)
    if (CCharMgr* c = AsCharMgr(GetArrangeObject(i)); c != nullptr && c->name == name) return c;
  return nullptr;
}

void CollectRowWords(const CKrQuiWindowBase& w, std::set<std::string>* words) {
  std::string row;
  if (w.IsVisible() != 0 && w.alpha >= 0.75f && RowWords(w, &row)) words->insert(row);
  for (int32_t i = 0; i < w.childCount; ++i)
    if (w.children[i] != nullptr) CollectRowWords(*w.children[i], words);
}


class SampleRunTest : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    ASSERT_FALSE(SampleDataFolder().empty());
    GetRunOptions().data_folder = SampleDataFolder();
    platform::UseManualClock(true, 1000000);
  }
  void TearDown() override {
    platform::UseManualClock(false);
    RunTest::TearDown();
  }

  static std::string Sample(const std::string& relative) { return SampleDataFolder() + "/" + relative; }

  int32_t marks_[2] = {-1, -1};  // the cues' write marks at the frame's start

  // Sets the marks where the cues' writes stand now.
  void MarkCues() {
    for (int c = 0; c < 2; ++c) marks_[c] = GetGlobalObject()->kernel.cues.cue[c].write;
  }

  // The glyph-cache font stays for the whole run and goes with the arena:
  // its file, its 72 cache cells and its palette.
  static std::vector<uint32_t> WithTheFont(std::vector<uint32_t> blocks) {
    const auto file = static_cast<uint32_t>(std::filesystem::file_size(Sample("lang/en/system/font.itf")));
    blocks.insert(blocks.end(), {file, 72 * static_cast<uint32_t>(sizeof(Font2Cell)), 256 * 4});
    return blocks;
  }

  // After each frame, the texts drawn and the row words of the screen that
  // `screenOf` gives for the frame (none: nothing), under its block name.
  void CollectDrawnTexts(std::function<const CKrQuiWindowBase*(const CGLOBAL&)> screenOf, ScreenTexts* texts) {
    At("FrameStep", [this] { MarkCues(); });
    At("FrameEnd", [this, screenOf, texts] {
      const CGLOBAL& g = *GetGlobalObject();
      const CKrQuiWindowBase* shown = g.game->gameMain != nullptr ? screenOf(g) : nullptr;
      if (shown != nullptr) {
        const std::string screen = shown->params.name;
        for (int c = 0; c < 2; ++c) InsertDrawnTexts(g, c, marks_[c], &texts->drawn[screen]);
        CollectRowWords(*shown, &texts->rows[screen]);
      }
      MarkCues();
    });
  }

  // The same for the topmost of the given screens: the last opened of them
  // that is fully shown.
  void RecordScreenTexts(const std::set<std::string>& screens, ScreenTexts* texts) {
    CollectDrawnTexts(
        [screens](const CGLOBAL&) {
          const CKrQuiWindowBase* shown = nullptr;
          for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
            const CKrQuiWindowBase* w = WindowPoolAt(i);
            if (screens.count(w->params.name) != 0 && w->IsFullyShown()) shown = w;
          }
          return shown;
        },
        texts);
  }

  // The keys of a new game from the title: Up to New Game, Enter, and Enter
  // again for the difficulty.
  static InputScript NewGameKeys() {
    InputScript input;
    input.Key(30, "UP", true).Key(31, "UP", false).Key(45, "RETURN", true).Key(46, "RETURN", false);
    input.Key(75, "RETURN", true).Key(76, "RETURN", false);
    return input;
  }

  // "new_game.input": a new game and nothing more.
  void WriteNewGameInput() { dir_.Write("new_game.input", NewGameKeys().Text()); }

  // "explore.input": a new game, the leader north along smp01 short of its
  // exit, then M for the big map.
  void WriteExploreInput() {
    InputScript input = NewGameKeys();
    input.Key(150, "UP", true).Key(330, "UP", false);
    input.Key(360, "M", true).Key(364, "M", false);
    dir_.Write("explore.input", input.Text());
  }

  // A run of at most `frames` frames replaying the input; 0 or the error.
  int RunScript(const std::string& script_path, int32_t frames) {
    std::string error;
    EXPECT_TRUE(platform::input::LoadScript(script_path.c_str(), &error)) << error;
    const int result = Run(frames);
    platform::input::ResetHeadless();
    return result;
  }
};

class SampleRunLogTest : public SampleRunTest {
protected:
  void SetUp() override {
    SampleRunTest::SetUp();
    SetRunLog(true);
  }
  void TearDown() override {
    SetRunLog(false);
    platform::input::ResetHeadless();
    SetQuitRequest(0);
    SampleRunTest::TearDown();
  }
};

// The last line a run says names the frame it quit at and why: the frame
// limit, the closed window, or the title's menu with the scripted input's
// poll that chose it. The line before gives the frame rates of the scenes,
// here the title's alone.
TEST_F(SampleRunLogTest, TheLastLineSaysWhyTheRunEnded) {
  const struct {
    const char* name;
    int32_t frames;    // --frames
    int32_t close_at;  // the frame after which the window is closed; -1 never
    bool script;       // the data's title_quit.input
    std::string ending;
  } cases[] = {
      {"frame limit", 20, -1, false, "quilmarion: frame 20: quit after --frames 20\n"},
      {"window closed", 600, 25, false, "quilmarion: frame 25: quit because the window was closed\n"},
      {"menu", 600, -1, true, ": quit from the menu, poll 45\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    if (c.script) {
      ASSERT_TRUE(platform::input::LoadScript((SampleDataFolder() + "/" + kTitleQuitInput).c_str(), &error)) << error;
    }
    int32_t frame = 0;
    At("FrameEnd", [&] {
      if (++frame == c.close_at) platform::window::PostQuit(0);
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(c.frames), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    platform::input::ResetHeadless();
    SetQuitRequest(0);
    ASSERT_GE(said.size(), c.ending.size()) << said;
    EXPECT_EQ(said.substr(said.size() - c.ending.size()), c.ending) << said;
    const std::regex rates(R"(: frame rates: title [0-9]+\.[0-9] frames/s \(([0-9]+) frames\), game - \(0 frames\)\n)"
                           R"(quilmarion: frame [0-9]+: quit [^\n]*\n$)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(said, found, rates)) << said;
    EXPECT_GE(std::stoi(found[1]), 3) << "the frames since the title came up at frame 17";
    EXPECT_NE(said.find("quilmarion: frame 0: scene boot\n"), std::string::npos) << said;
  }
}

// Every pool of the game object.
const ObjectPool* const kGamePools[] = {
    &ObjectArray,   &MotionScrPool,  &DefListPool,     &DefTablePool,    &CharAtariPool, &StatusMgrPool,
    &GroupObjPool,  &ScriptFileTable, &TargetSightPool, &RipplePool,      &OrbSpritePool, &ParticlePool,
    &NoticePool,    &HeadPopupPool,  &MinimapIconPool, &AniWinPool,      &StrPopupPool,  &EfxContPool,
    &PSEContPool,   &ArgMarkerPool,  &HourZonePool,    &WindowPool,
};

// The quit input reaches the title with its model loaded, moves down to
// quit and confirms: the program ends by itself, long before the frame limit, with every pool
// empty, every block given back and no device object left.
TEST_F(SampleRunTest, QuitsFromTheTitleMenuWithNothingLeft) {
  std::vector<uint32_t> before, after;
  bool on_title = false;
  uint8_t quit = 0;
  int32_t frames = -1;
  bool targets_made = false;
  bool system_pictures = false;
  std::vector<int32_t> diary_counts;
  std::string monster_name;
  std::vector<std::string> monster_names;  // the monster rows' names
  std::vector<std::string> pools_left;
  At("LoadSystemData", [&] { before = UsedBlockSizes(GetMemHeap()); });
  At("FlushCues", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    // The title's model came from "system/title.it3".
    on_title = g.game->title != nullptr && g.game->title->menuCursor == kTitleQuit &&
               g.game->title->model.m_numchild > 0;
    quit = GetQuitRequest();
    frames = g.kernel.display_frames - 3;
    // The scene targets follow the settings file's anti-aliasing setting.
    const SceneTargets& t = g.game->sceneTargets;
    targets_made = t.scene != nullptr && t.final != nullptr && t.lumi[2] != nullptr && t.shadow != nullptr &&
                   (t.msaaFix != nullptr) == (IsMsaaOn() && g.kernel.msaa_count > 1) &&
                   t.sceneWidth == GetScreenWidth() * SuperSampleFactor;
    // The plain black and white pictures loaded from the data folder.
    system_pictures = g.system_textures[kTexBlack] >= 0 && g.system_textures[kTexWhite] >= 0;
    // The diary tables, the monster's code evaluated through their
    // definitions file to the sample status record.
    const DiaryTables& d = g.game->diary;
    diary_counts = {d.storyCount,  d.questCount,  d.monsterCount, d.materialCount,
                    d.manualCount, d.recordCount, d.memoryCount};
    if (d.monsterCount > 1) monster_name = d.monsters[1].name;
    monster_names.clear();
    for (int32_t i = 0; i < d.monsterCount; ++i)
      if (d.monsters[i].id != -1) monster_names.push_back(d.monsters[i].name);
  });
  At("ClearTouchRegions", [&] {
    for (const ObjectPool* pool : kGamePools)
      if (pool->items != nullptr || pool->count != 0) pools_left.push_back(std::to_string(pool->capacity));
  });
  At("DestroyInput", [&] { after = UsedBlockSizes(GetMemHeap()); });
  EXPECT_EQ(RunScript(Sample(kTitleQuitInput), 600), 0);
  EXPECT_TRUE(on_title);
  EXPECT_TRUE(targets_made);
  EXPECT_TRUE(system_pictures);
  EXPECT_EQ(diary_counts, (std::vector<int32_t>{2, 2, 6, 4, 2, 2, 2}));
  EXPECT_EQ(monster_name, "Red Slime");
  // The library lists each monster once, under the name of its own kind.
  EXPECT_EQ(monster_names, (std::vector<std::string>{"Red Slime", "Horn Beetle", "Blue Wisp", "Arena Golem"}));
  EXPECT_EQ(quit, 1);
  EXPECT_GT(frames, 40);
  EXPECT_LT(frames, 60);
  EXPECT_TRUE(pools_left.empty());
  EXPECT_EQ(after, WithTheFont(before));
  EXPECT_EQ(hl::LiveObjectCount(), 0u) << hl::LiveObjectsText();
  SetQuitRequest(0);
}

// Every frame the title draws has its model drawn through the model
// drawing of the 3D pass: each drawable node of "system/title.it3" once over
// the draw and the flushes of passes 0 to 2, in the grey of the fade level
// the frame drew with, from black up to full; frames without the title draw
// none of it. The run quits from the menu with 0.
TEST_F(SampleRunTest, EveryTitleFrameDrawsEachModelNodeOnceInTheFadesGrey) {
  VertexConstantReader reader;
  bool drawn = false;  // the frame under way draws the title
  float grey = 0.0f;   // and in this grey
  std::vector<float> greys;
  std::vector<std::string> faults;
  At("FrameStep", [this] { MarkCues(); });
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    std::vector<ModelDraw> seen;
    for (int c = 0; c < 2; ++c) {
      const std::vector<VertexConstantReader::Draw> draws = reader.Read(g.kernel, c, marks_[c]);
      if (g.game->title == nullptr) continue;
      for (ModelDraw& d : ModelDraws(g.game->title->model, draws)) seen.push_back(std::move(d));
    }
    const std::vector<ModelDraw> want = drawn ? TitleModelDraws(grey) : std::vector<ModelDraw>{};
    if (seen != want) faults.push_back("frame " + std::to_string(g.kernel.display_frames) + ": " +
                                       testing::PrintToString(seen));
    if (drawn) greys.push_back(grey);
    // Drawing comes before the update: the next frame draws what this
    // frame's update left, when it went on.
    drawn = g.game->title != nullptr && g.last_update_result != 0;
    grey = drawn ? static_cast<float>(static_cast<int32_t>(g.game->title->fade)) / 255.0f : 0.0f;
    MarkCues();
  });
  EXPECT_EQ(RunScript(Sample(kTitleQuitInput), 600), 0);
  EXPECT_EQ(GetQuitRequest(), 1);
  EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
  EXPECT_GT(greys.size(), 20u);  // the title comes after the logo movie
  ASSERT_FALSE(greys.empty());
  EXPECT_EQ(greys.front(), 0.0f) << "the first title frame draws the model black";
  EXPECT_EQ(greys.back(), 1.0f);
  SetQuitRequest(0);
}

// A run that ends while the sample's logo movie plays gives its player
// back. Until then the player decodes the movie's frames and, from the
// sixth frame on, draws each into one of its two textures in turn.
TEST_F(SampleRunTest, AMovieStillPlayingAtTheEndIsReleased) {
  std::vector<uint32_t> before, after;
  std::vector<int32_t> next_texture;  // after each frame
  bool playing = false;
  std::string file;
  int32_t width = 0, height = 0;
  At("LoadSystemData", [&] { before = UsedBlockSizes(GetMemHeap()); });
  At("FrameEnd", [&] {
    const SAviMgr* movie = GetGlobalObject()->movie;
    next_texture.push_back(movie != nullptr ? movie->player.current : -1);
  });
  At("FlushCues", [&] {
    const SAviMgr* movie = GetGlobalObject()->movie;
    if (movie == nullptr) return;
    playing = movie->player.playing != 0;
    file = movie->player.file_name;
    width = movie->player.frame_width;
    height = movie->player.frame_height;
  });
  At("DestroyInput", [&] { after = UsedBlockSizes(GetMemHeap()); });
  EXPECT_EQ(Run(8), 0);
  EXPECT_TRUE(playing);
  EXPECT_EQ(file, Sample("movie/logo.wmv"));
  EXPECT_EQ(width, 128);
  EXPECT_EQ(height, 72);
  EXPECT_EQ(next_texture, (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 0, 1}));
  EXPECT_EQ(after, WithTheFont(before));
}

// The generator's data carries the logo as a real movie: the decoding
// movie service plays it through before the title, and the scripted quit
// still reaches the title's menu.
TEST_F(SampleRunTest, TheEncodedLogoPlaysBeforeTheTitle) {
  TempDir dir;
  std::filesystem::copy(SampleDataFolder(), dir.Path(), std::filesystem::copy_options::recursive);
  ASSERT_TRUE(WriteSampleEncodedLogo(dir.Path()));
  GetRunOptions().data_folder = dir.Path();
  EnvVar backend("KESTROVA_MOVIE", "ffmpeg");
  int movie_frames = 0;
  int32_t width = 0, height = 0;
  bool on_title = false;
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    if (g.movie != nullptr && g.movie->player.playing != 0) {
      ++movie_frames;
      width = g.movie->player.frame_width;
      height = g.movie->player.frame_height;
    }
  });
  At("FlushCues", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    on_title = g.game->title != nullptr && g.game->title->menuCursor == kTitleQuit;
  });
  EXPECT_EQ(RunScript(dir / kTitleQuitInput, 600), 0);
  EXPECT_EQ(width, 128);
  EXPECT_EQ(height, 72);
  EXPECT_GE(movie_frames, 8) << "the twelve pictures last about as many frame steps";
  EXPECT_TRUE(on_title);
  EXPECT_EQ(GetQuitRequest(), 1);
  SetQuitRequest(0);
}

// The whole program goes on with a saved game: a game image written into
// slot 1 through the save worker, then the sample's "continue.input"
// (Continue, slot 1, confirm) for a fixed number of frames. The slot dialog
// showed the slot's thumbnail, the game scene starts with the image's play
// time and flags, and no file of the slot changed. The leader was saved
// standing in smp01's grass: the grass it is put back in is cut.
// Member 0 leads alone from the place in the game image.
void LeadAlone(std::vector<uint8_t>* image, const std::array<float, 3>& at) {
  const auto put = [image](uint32_t offset, uint32_t word) {
    for (int i = 0; i < 4; ++i) (*image)[offset + i] = static_cast<uint8_t>(word >> (8 * i));
  };
  put(4164, 2);
  for (uint32_t s = 0; s < 4; ++s) put(4204 + 4 * s, s == 0 ? 0u : 0xFFFFFFFFu);
  const float place[4] = {at[0], at[1], at[2], 1.0f};
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t bits = 0;
    std::memcpy(&bits, &place[k], 4);
    put(4100 + 4 * k, bits);
  }
}

TEST_F(SampleRunTest, ContinueGoesOnWithTheGameSavedInSlotOne) {
  const std::filesystem::path slot = dir_ / "OSTREL/Quilmarion/game/slot0001";
  std::map<std::string, SavedFile> before;
  int32_t saved = 0;
  At("LoadBlackAndWhite", [&] {
    // The save folder and the dialog's host are in place by now.
    std::vector<uint8_t> image = MakeGameImage(123456, 1000, 4242, false, "map/smp01/smp01.arg");
    LeadAlone(&image, {4.0f, -4.0f, 0.0f});  // in the grass
    std::vector<uint8_t> rgb(256 * 144 * 3, 0x40);
    std::vector<uint8_t> png(147456);
    PngWriter writer;
    png.resize(static_cast<size_t>(writer.EncodeRgb(rgb.data(), 256, 144, png.data(), 147456)));
    saved = SaveIntoFirstSlot(&image, "Port", png);
    InstallSaveDialogHost(GetGlobalObject());
    before = SavedFiles(slot);
  });
  // The first frame that ends with the saved game in play.
  struct Restored {
    uint32_t play_time = 0;
    uint32_t flag = 0;
    std::string map;
    int32_t frame = -1;
    int32_t grass = -1;  // live props of the solid (grass) group
  };
  Restored restored;
  const auto note_restored = [&restored] {
    const CGLOBAL& g = *GetGlobalObject();
    const GameMain* scene = g.game->gameMain;
    if (restored.frame >= 0 || scene == nullptr || g.game->flags.words[1000] != 4242) return;
    restored = {scene->PlayTimeTicks, g.game->flags.words[1000],
                std::string(scene->mapRecord.name, strnlen(scene->mapRecord.name, sizeof scene->mapRecord.name)),
                g.kernel.display_frames};
    for (uint32_t i = 0; i < GroupObjPool.count; ++i) {
      const auto* group = static_cast<const GroupObj*>(GroupObjPool.items[i]);
      if (group->mode != 1 || group->solid == 0) continue;
      restored.grass = 0;
      for (int32_t p = 0; p < group->partCount; ++p)
        for (int32_t n = 0; n < group->parts[p].instanceCount; ++n) restored.grass += group->parts[p].instances[n].alive;
    }
  };
  int thumbnail_frames = 0;
  int thumbnails_outside = 0;  // drawn where the frame does not show them
  // What each frame recorded, from where the frame before left each cue.
  At("FrameStep", [this] { MarkCues(); });
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    const int32_t icon = g.tex_mgr.FindByName("slot0001");
    bool drawn = false;
    for (int c = 0; c < 2; ++c)
      for (bool in_pass : DrawsInClosedPasses(g.kernel, g.tex_mgr, icon, c, marks_[c])) {
        drawn = drawn || in_pass;
        if (!in_pass) ++thumbnails_outside;
      }
    if (drawn) ++thumbnail_frames;
    MarkCues();
    note_restored();
  });
  bool playing = false;
  At("FlushCues", [&] { playing = GetGlobalObject()->game->gameMain != nullptr; });
  EXPECT_EQ(RunScript(Sample(kContinueInput), 150), 0);

  EXPECT_EQ(saved, kSaveDone);
  EXPECT_EQ(before.size(), 3u) << "SAVEDATA.DAT, info.txt and icon0.png";
  EXPECT_GT(thumbnail_frames, 5) << "the dialog showed over the title";
  EXPECT_EQ(thumbnails_outside, 0);
  EXPECT_TRUE(playing);
  EXPECT_GE(restored.play_time, 123456u) << "the read save";
  EXPECT_LT(restored.play_time, 123456u + 30u) << "counted on from the save";
  EXPECT_EQ(restored.map, "smp01") << "the saved map is loaded";
  EXPECT_GE(restored.grass, 0) << "smp01's grass is there";
  EXPECT_LT(restored.grass, 9) << "the leader put back in the grass cut some";
  EXPECT_EQ(restored.flag, 4242u);
  EXPECT_LT(restored.frame, 140) << "well before the run's end";
  EXPECT_EQ(SavedFiles(slot), before);
}

// A game saved in the arena after its golem fell goes on without it: the
// arena's arrival takes the golem out of play (parked far west, neither
// updated nor drawn) on every load; saved before the fall, the golem
// stands at the centre again with its life whole.
TEST_F(SampleRunTest, AGameSavedAfterTheGolemFellLoadsTheArenaWithoutIt) {
  for (const bool fallen : {true, false}) {
    SCOPED_TRACE(fallen ? "the golem fell" : "the golem stands");
    At("LoadBlackAndWhite", [&] {
      std::vector<uint8_t> image = MakeGameImage(1000, 610, fallen ? 1 : 0, false, "map/smp03/smp03.arg");
      if (fallen) image[4452 + 4 * 611] = 1;
      LeadAlone(&image, {kSampleArenaArrival[0], kSampleArenaArrival[1], kSampleArenaArrival[2]});
      EXPECT_EQ(SaveIntoFirstSlot(&image, "Arena", {}), kSaveDone);
      InstallSaveDialogHost(GetGlobalObject());
    });
    struct Golem {
      bool found = false;
      float x = 0.0f;
      float hp = 0.0f;
      float maxHp = 0.0f;
      int32_t inPlayFrames = 0;
    };
    Golem golem;
    int32_t arenaFrames = 0;
    At("FrameEnd", [&] {
      const CGLOBAL& g = *GetGlobalObject();
      const GameMain* scene = g.game != nullptr ? g.game->gameMain : nullptr;
      if (scene == nullptr || std::string(scene->mapRecord.name) != "smp03") return;
      ++arenaFrames;
      if (CCharMgr* c = NamedChar("golem")) {
        golem = {true, c->GetPos()->x, c->status.hp, c->status.maxHp, golem.inPlayFrames};
        if (c->GetPos()->x >= -50000.0f) ++golem.inPlayFrames;
      }
    });
    EXPECT_EQ(RunScript(Sample(kContinueInput), 200), 0);
    SetQuitRequest(0);
    At("LoadBlackAndWhite", [] {});
    At("FrameEnd", [] {});
    std::filesystem::remove_all(dir_ / "OSTREL/Quilmarion/game");

    ASSERT_GT(arenaFrames, 30) << "the saved arena was loaded";
    ASSERT_TRUE(golem.found);
    if (fallen) {
      EXPECT_LT(golem.x, -50000.0f) << "parked out of play";
      EXPECT_LE(golem.inPlayFrames, 1) << "at most the load's first frame before the arrival";
    } else {
      EXPECT_FLOAT_EQ(golem.x, 162.42f) << "at the centre";
      EXPECT_GT(golem.hp, 0.0f);
      EXPECT_EQ(golem.hp, golem.maxHp);
      EXPECT_GT(golem.inPlayFrames, 30);
    }
  }
}

// The boss fight of the sample ends: the golem falls as the current boss
// (its gauge up), the fall gives the leader experience, and its event
// fades the screen out, under which the golem stops being the boss (the
// gauge goes) and its body leaves play; the reward of 500 G comes, the
// screen comes back and "Victory!" stands over the leader.
TEST_F(SampleRunTest, TheGolemsFallEndsTheBossFightWithItsRewardAndVictory) {
  struct Frame {
    bool bossIsGolem = false;
    bool noBoss = false;
    float golemHp = 1.0f;
    float golemX = 0.0f;
    float leaderExp = 0.0f;
    uint32_t money = 0;
    bool victory = false;
  };
  std::vector<Frame> frames;
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    GameMain* scene = g.game != nullptr ? g.game->gameMain : nullptr;
    if (scene == nullptr || g.game->ControlledCharacter == nullptr || std::string(scene->mapRecord.name) != "smp03")
      return;
    Frame f;
    if (CCharMgr* c = NamedChar("golem")) {
      f.golemHp = c->status.hp;
      f.golemX = c->GetPos()->x;
      f.bossIsGolem = g.game->currentBoss == c;
    }
    f.noBoss = g.game->currentBoss == nullptr;
    f.leaderExp = g.game->ControlledCharacter->status.experience;
    f.money = scene->PartyMoney;
    for (uint32_t i = 0; i < HeadPopupPool.count; ++i) {
      const auto* p = static_cast<const HeadPopup*>(HeadPopupPool.items[i]);
      if (p->owner == g.game->ControlledCharacter && std::string(p->line1) == "Victory!") f.victory = true;
    }
    frames.push_back(f);
  });
  EXPECT_EQ(RunScript(Sample(kBossFightInput), kBossFightFrames), 0);
  SetQuitRequest(0);
  At("FrameEnd", [] {});

  ASSERT_GT(frames.size(), 300u);
  const auto fell = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.golemHp < 1.0f; });
  ASSERT_NE(fell, frames.end()) << "the golem fell";
  ASSERT_GT(fell - frames.begin(), 1);
  const Frame& before = *(fell - 1);
  EXPECT_TRUE(before.bossIsGolem) << "the golem was the boss while it fought";
  EXPECT_GT(fell->leaderExp, before.leaderExp) << "the fall gave experience";
  const auto gone = std::find_if(fell, frames.end(), [](const Frame& f) { return f.noBoss; });
  ASSERT_NE(gone, frames.end()) << "the golem stopped being the boss: its gauge went";
  EXPECT_LT(gone - fell, 10) << "as its death event took the field, long before the boss's own pose ran out";
  const auto away = std::find_if(fell, frames.end(), [](const Frame& f) { return f.golemX < -50000.0f; });
  ASSERT_NE(away, frames.end());
  EXPECT_GT(away - fell, 60) << "the body lay while the fall played";
  const Frame& last = frames.back();
  EXPECT_TRUE(last.noBoss);
  EXPECT_LT(last.golemX, -50000.0f) << "the body left play";
  EXPECT_EQ(last.money, before.money + 500u) << "the reward";
  EXPECT_TRUE(std::any_of(gone, frames.end(), [](const Frame& f) { return f.victory; })) << "the victory";
}

// The game scene's 2D pass names itself to the profiling sink at its start,
// inside the frame's open scene: a test's own drawing goes there.
std::function<void()>* g_on_game_2d = nullptr;
// Every mark, by its label.
std::function<void(const char*)>* g_on_mark = nullptr;
void OnProfileMark(const char* label) {
  if (g_on_game_2d != nullptr && std::strcmp(label, "DRAW_GAME2D") == 0) (*g_on_game_2d)();
  if (g_on_mark != nullptr) (*g_on_mark)(label);
}

// What the arena tells of itself.
struct ArenaFigures {
  uint32_t free_bytes = 0;
  uint32_t largest_free = 0;
  std::vector<uint32_t> used;
  bool operator==(const ArenaFigures&) const = default;
};
ArenaFigures TakeArenaFigures() {
  const MemHeap& heap = GetMemHeap();
  return {heap.FreeBytes(), heap.LargestFree(), UsedBlockSizes(heap)};
}

// After the title's new game, 60 frames of the game scene's 2D pass each
// build the HUD's quads and draw the HUD on the sample's sheets. Nothing of
// the tick built them before (the new game has nobody to lead yet), the
// first build sets the HUD-ready word, every frame draws the lower-right
// plate that the HUD always shows, and no frame takes or gives back arena
// memory.
TEST_F(SampleRunTest, SixtyHudFramesAfterTheNewGameKeepTheArenasFigures) {
  // Up from continue is new game; the difficulty menu is up well before
  // the second confirm.
  WriteNewGameInput();

  constexpr int32_t kHudFrames = 60;
  int32_t frames = 0, ready_before = -1, ready_after = 0, plates = 0, sheets = 0;
  std::vector<std::string> faults;
  std::string arena_check = "not reached";
  std::function<void()> hud_frame = [&] {
    const CGLOBAL& g = *GetGlobalObject();
    GameMain* scene = g.game->gameMain;
    if (scene == nullptr || frames >= kHudFrames) return;
    if (frames == 0) {
      ready_before = scene->hudReady;
      for (const int32_t which :
           {kBattleHudSheet, kMessageHudSheet, kSkillIconSheet, kItemIconSheet, kItemIconSheet2, kAsciiDigitSheet})
        sheets += g.system_textures[which] >= 0 ? 1 : 0;
      sheets += g.game->gameTextures[kWindowFrameSheet] >= 0 ? 1 : 0;
    }
    int32_t marks[2];
    for (int c = 0; c < 2; ++c) marks[c] = g.kernel.cues.cue[c].write;
    const ArenaFigures before = TakeArenaFigures();
    BuildHudQuads(scene);
    EXPECT_EQ(DrawHud(g.game, 0, scene), 1);
    if (TakeArenaFigures() != before) faults.push_back("frame " + std::to_string(frames) + " moved the arena");
    if (scene->hudReady == 1) ++ready_after;
    // The plate: sheet texels (0, 320)-(80, 400) of 512 at (873, 458)-(953,
    // 538) of the 960 x 540 layout, as two triangles.
    const int32_t battle = g.system_textures[kBattleHudSheet];
    bool plate = false;
    for (int c = 0; c < 2; ++c) {
      for (const RecordedDraw& d : RecordedDraws(g.kernel, g.tex_mgr, c, marks[c])) {
        if (d.slot != battle || battle < 0) continue;
        for (size_t i = 0; i + 6 <= d.vertices.size(); i += 6) {
          const RecordedVertex& a = d.vertices[i];
          const RecordedVertex& b = d.vertices[i + 4];
          if (a.u != 0.0f || a.v != 0.625f || b.u != 0.15625f || b.v != 0.78125f) continue;
          plate = plate || (std::abs(a.x - (873.0f / 480 - 1)) < 1e-4f && std::abs(a.y - (1 - 458.0f / 270)) < 1e-4f &&
                            std::abs(b.x - (953.0f / 480 - 1)) < 1e-4f && std::abs(b.y - (1 - 538.0f / 270)) < 1e-4f);
        }
      }
    }
    if (plate) ++plates;
    if (++frames == kHudFrames) arena_check = CheckArena(GetMemHeap());
  };
  g_on_game_2d = &hud_frame;
  ProfileSink() = &OnProfileMark;
  EXPECT_EQ(RunScript(dir_ / "new_game.input", 250), 0);
  ProfileSink() = nullptr;
  g_on_game_2d = nullptr;

  EXPECT_EQ(frames, kHudFrames);
  EXPECT_EQ(sheets, 7) << "every sheet the HUD draws from is in the sample data";
  EXPECT_EQ(ready_before, 0);
  EXPECT_EQ(ready_after, kHudFrames);
  EXPECT_EQ(plates, kHudFrames);
  EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
  EXPECT_EQ(arena_check, "");
  SetQuitRequest(0);
}

// In play on smp01, the lower-right plates that the HUD draws from the
// battle sheet (its texels (0, 320)-(144, 432)) are rings with something
// to show, and leave the right skill slot, the EX gauge's well and its
// "EX" label clear: no texel they put over those is opaque.
TEST_F(SampleRunTest, TheLowerRightPlatesLeaveTheSkillSlotAndTheExLabelClear) {
  InputScript input = NewGameKeys();
  dir_.Write("hud_plates.input", input.Text());
  struct Rect {
    float x0, y0, x1, y1;
  };
  // In the 960 x 540 layout: the right slot, and the EX well with its label.
  const Rect kept[] = {{811, 440, 859, 488}, {855, 423, 891, 473}};
  int32_t marks[2] = {-1, -1};
  int32_t frames = 0, opaque = 0, over = 0;
  At("FrameStep", [&] {
    for (int c = 0; c < 2; ++c) marks[c] = GetGlobalObject()->kernel.cues.cue[c].write;
  });
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    const int32_t battle = g.system_textures[kBattleHudSheet];
    if (g.game->gameMain == nullptr || g.game->ControlledCharacter == nullptr || battle < 0) return;
    const std::vector<uint8_t> texels = platform::gpu::headless::Contents(g.tex_mgr.records_[battle].texture);
    ASSERT_EQ(texels.size(), 512u * 512 * 4) << "the sheet's texels, four bytes each";
    const auto alpha = [&texels](int u, int v) { return texels[static_cast<size_t>((v * 512 + u) * 4 + 3)]; };
    bool drawn = false;
    for (int c = 0; c < 2; ++c)
      for (const RecordedDraw& d : RecordedDraws(g.kernel, g.tex_mgr, c, marks[c])) {
        if (d.slot != battle) continue;
        for (size_t i = 0; i + 6 <= d.vertices.size(); i += 6) {
          Rect at{1e9f, 1e9f, -1e9f, -1e9f}, tex{1e9f, 1e9f, -1e9f, -1e9f};
          for (size_t k = i; k < i + 6; ++k) {
            const RecordedVertex& p = d.vertices[k];
            const float x = (p.x + 1) * 480, y = (1 - p.y) * 270;
            at = {std::min(at.x0, x), std::min(at.y0, y), std::max(at.x1, x), std::max(at.y1, y)};
            tex = {std::min(tex.x0, p.u * 512), std::min(tex.y0, p.v * 512), std::max(tex.x1, p.u * 512),
                   std::max(tex.y1, p.v * 512)};
          }
          if (tex.x1 > 144.5f || tex.y0 < 319.5f || tex.y1 > 432.5f || at.x1 <= at.x0 || at.y1 <= at.y0) continue;
          drawn = true;
          // Each layout unit's centre inside the plate, read back to its texel.
          for (int y = static_cast<int>(at.y0); y < static_cast<int>(at.y1); ++y)
            for (int x = static_cast<int>(at.x0); x < static_cast<int>(at.x1); ++x) {
              const float cx = x + 0.5f, cy = y + 0.5f;
              const int u = static_cast<int>(tex.x0 + (cx - at.x0) / (at.x1 - at.x0) * (tex.x1 - tex.x0));
              const int v = static_cast<int>(tex.y0 + (cy - at.y0) / (at.y1 - at.y0) * (tex.y1 - tex.y0));
              if (alpha(u, v) == 0) continue;
              ++opaque;
              for (const Rect& r : kept) over += cx > r.x0 && cx < r.x1 && cy > r.y0 && cy < r.y1 ? 1 : 0;
            }
        }
      }
    if (drawn) ++frames;
    for (int c = 0; c < 2; ++c) marks[c] = g.kernel.cues.cue[c].write;
  });
  EXPECT_EQ(RunScript(dir_ / "hud_plates.input", 200), 0);
  SetQuitRequest(0);
  EXPECT_GT(frames, 30);
  EXPECT_GT(opaque, 0) << "the plates show a ring";
  EXPECT_EQ(over, 0) << "units of the slot or the EX label under a plate's opaque texel";
}

// After the title's new game, the sample's test block opens by name from
// the layout table of the data folder: a plain menu of six parts whose
// textures come from the language folder, with its nested menu of two rows.
// The test runs the window pool's pass and draw walk each frame (the new
// game has nobody to lead, so its tick and draw stop before them): the menu
// fades in with every part, closes, and once the pass has deleted its
// windows the arena is as it was before the menu opened.
TEST_F(SampleRunTest, TheSampleMenuOpensFromTheLayoutTableAndClosesWithTheArenaBalanced) {
  WriteNewGameInput();

  constexpr int32_t kCloseAt = 20;  // frames after the opening
  int32_t frame = -1, closed_after = -1, settle = 0;
  uint32_t pool_before = 0;
  ArenaFigures before;
  std::vector<int32_t> textures;
  struct Part {
    std::string name;
    int32_t drawKind, appearEffect, texture, children;
  };
  std::vector<Part> parts;
  std::vector<std::string> rows;
  std::vector<int32_t> row_textures;
  int32_t partId = 0;
  uint32_t focusEffects = 0;
  bool opened = false, shown = false, arena_back = false;
  std::string arena_check = "not reached";
  std::function<void()> menu_frame = [&] {
    const CGLOBAL& g = *GetGlobalObject();
    GameMain* scene = g.game->gameMain;
    if (scene == nullptr || closed_after >= 0) return;
    // The new game's leader stands on the first map a few frames first.
    if (frame < 0 && (g.game->ControlledCharacter == nullptr || std::strcmp(scene->mapRecord.name, "smp01") != 0 ||
                      ++settle < 10))
      return;
    ++frame;
    if (frame == 0) {
      const MenuLayout& layout = g.game->menuLayout;
      textures.assign(layout.textures, layout.textures + layout.textureCount);
      pool_before = WindowPoolCount();
      before = TakeArenaFigures();
      CKrQuiWindowBase* menu = scene->OpenMenuWindow(kSampleMenuBlock, 0.0f, 0.0f, 0, nullptr, 0);
      opened = menu != nullptr && scene->window == menu;
      for (int32_t i = 0; menu != nullptr && i < menu->ChildCount(); ++i) {
        const CKrQuiWindowBase* part = menu->GetChild(i);
        parts.push_back({part->params.name, part->params.drawKind, part->params.appearEffect, part->GetTexture(),
                         part->ChildCount()});
        if (std::string(part->params.name) == "ok") {
          partId = part->params.partId;
          focusEffects = part->params.focusEffects;
        }
        for (int32_t k = 0; k < part->ChildCount(); ++k) {
          rows.push_back(part->GetChild(k)->params.name);
          row_textures.push_back(part->GetChild(k)->GetTexture());
        }
      }
      return;
    }
    // The game's tick and draw walk the window pool: somebody leads.
    const auto* menu = static_cast<const CKrQuiWindowBase*>(scene->window);
    if (frame == kCloseAt) {
      // Every window of the tree fully shown.
      shown = menu != nullptr && menu->IsFullyShown();
      for (uint32_t i = pool_before; shown && i < WindowPoolCount(); ++i)
        shown = WindowPoolAt(i)->visibleFade == kWindowFadeOn;
      scene->CloseMenuWindow();
    } else if (frame > kCloseAt && WindowPoolCount() == pool_before) {
      closed_after = frame - kCloseAt;
      arena_back = TakeArenaFigures() == before;
      arena_check = CheckArena(GetMemHeap());
    }
  };
  g_on_game_2d = &menu_frame;
  ProfileSink() = &OnProfileMark;
  EXPECT_EQ(RunScript(dir_ / "new_game.input", 250), 0);
  ProfileSink() = nullptr;
  g_on_game_2d = nullptr;

  // The test block's five sheets, then the other screens' sheet and the
  // gallery's two atlases.
  ASSERT_EQ(textures.size(), 8u);
  for (size_t i = 0; i < textures.size(); ++i) EXPECT_GE(textures[i], 0) << "menu texture " << i;
  EXPECT_TRUE(opened);
  ASSERT_EQ(parts.size(), 6u);
  // Name, draw kind (frame style 2 is the nine-piece frame), appear effect,
  // the "TEX" row's texture, nested windows.
  const Part expected[] = {
      {"frame", kWindowDrawFrame9, 0, textures[0], 0}, {"plate", kWindowDrawImage, 2, textures[1], 0},
      {"caption", kWindowDrawNone, 1, -1, 0},           {"rows", kWindowDrawNone, 0, -1, 2},
      {"ok", kWindowDrawImage, 0, textures[2], 0},      {"band", kWindowDrawBand, 0, -1, 0},
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(parts[i].name);
    EXPECT_EQ(parts[i].name, expected[i].name);
    EXPECT_EQ(parts[i].drawKind, expected[i].drawKind);
    EXPECT_EQ(parts[i].appearEffect, expected[i].appearEffect);
    EXPECT_EQ(parts[i].texture, expected[i].texture);
    EXPECT_EQ(parts[i].children, expected[i].children);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"row1", "row2"}));
  EXPECT_EQ(row_textures, (std::vector<int32_t>{textures[3], textures[4]}));
  EXPECT_EQ(partId, 1);
  EXPECT_EQ(focusEffects, 1u);
  EXPECT_TRUE(shown) << "the menu and every part fully shown " << kCloseAt << " frames after opening";
  EXPECT_GT(closed_after, 0) << "the closed menu's windows are deleted";
  EXPECT_TRUE(arena_back);
  EXPECT_EQ(arena_check, "");
  SetQuitRequest(0);
}

// What one run did, frame by frame: a hash of the device calls, the 2D
// draws with their vertices and constants, and the sound mixed; then the
// exit state (result, quit flag, scene state, frames, the generator's next
// number).
struct RunRecord {
  std::vector<uint64_t> frames;
  std::vector<int64_t> exit;
  size_t draws = 0;  // 2D draws with their vertices
  bool operator==(const RunRecord&) const = default;
};

class Fnv {
public:
  void Add(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001B3ull;
  }
  void Add(const std::string& text) { Add(text.data(), text.size()); }
  template <class T>
  void AddValue(const T& value) {
    Add(&value, sizeof(value));
  }
  uint64_t Value() const { return hash_; }

private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

class ReplayTest : public SampleRunTest {
protected:
  static constexpr int32_t kReplayFrames = 90;

  RunRecord Replay(const std::string& script_path, uint32_t seed, int32_t frames = kReplayFrames) {
    hl::Reset();
    hl::SetTracing(true);
    platform::audio::HeadlessCapture(true);
    platform::UseManualClock(true, 1000000);
    RunRecord record;
    int32_t cue_marks[2] = {-1, -1};
    // The graphics start-up seeds the generator from the clock; the seed
    // given takes over after it.
    At("SplashFrames", [seed] { crt::srand(seed); });
    At("FrameStep", [&] {
      const GraphicSystem& gs = GetGlobalObject()->kernel;
      for (int c = 0; c < 2; ++c) cue_marks[c] = gs.cues.cue[c].write;
      hl::ClearTrace();
      platform::audio::HeadlessTakeCapture();
    });
    At("FrameEnd", [&] {
      const CGLOBAL& g = *GetGlobalObject();
      Fnv h;
      for (const hl::TraceEntry& e : hl::Trace()) {
        h.Add(e.call);
        h.Add(e.detail);
      }
      hl::ClearTrace();
      for (int c = 0; c < 2; ++c) {
        for (const RecordedDraw& d : RecordedDraws(g.kernel, g.tex_mgr, c, cue_marks[c])) {
          h.AddValue(d.slot);
          h.AddValue(d.primitive);
          h.AddValue(d.count);
          h.Add(d.bytes.data(), d.bytes.size());
          if (!d.bytes.empty()) ++record.draws;
          for (const auto& stage : d.constants)
            for (const std::vector<float>& words : stage) h.Add(words.data(), words.size() * sizeof(float));
        }
        cue_marks[c] = g.kernel.cues.cue[c].write;
      }
      const std::vector<int16_t> sound = platform::audio::HeadlessTakeCapture();
      h.Add(sound.data(), sound.size() * sizeof(int16_t));
      record.frames.push_back(h.Value());
    });
    At("FlushCues", [&] {
      const CGLOBAL& g = *GetGlobalObject();
      record.exit = {GetQuitRequest(), g.game->sceneState, g.kernel.display_frames, crt::rand()};
    });
    const int result = RunScript(script_path, frames);
    record.exit.insert(record.exit.begin(), result);
    platform::audio::HeadlessCapture(false);
    hl::SetTracing(false);
    SetQuitRequest(0);
    return record;
  }
};

// Started in a 256 x 144 window with the display modes 256 x 144 and
// 1920 x 1080 besides the standard ones from 640 x 480: the music goes from
// 4 to 2, the window to the next mode by width (640 x 480), the
// file is written on leaving the options, a save fills slot 1, the title
// comes back and the program quits from its menu.
TEST_F(SampleRunTest, TheSystemMenuChangesTheSettingsSavesAndReturnsToTheTitle) {
  struct Seen {
    int32_t musicLevel = -1, musicAttenuation = -1;
    int32_t windowWidth = 0, windowHeight = 0, clientWidth = 0, clientHeight = 0;
  } inPlay;
  bool titleAfterPlay = false;
  uint8_t quit = 0;
  int32_t frames = 0;
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    if (g.game->gameMain == nullptr) {
      titleAfterPlay = titleAfterPlay || (inPlay.musicLevel >= 0 && g.game->title != nullptr);
      return;
    }
    const platform::window::HeadlessWindowState window = platform::window::HeadlessWindow(GameWindow().handle);
    inPlay.clientWidth = window.client_width;
    inPlay.clientHeight = window.client_height;
    inPlay.musicLevel = g.game->bgm.GetBGMVolumeLevel();
    inPlay.musicAttenuation = g.game->bgm.base_;
    inPlay.windowWidth = GetWindowWidth();
    inPlay.windowHeight = GetWindowHeight();
  });
  At("FlushCues", [&] {
    quit = GetQuitRequest();
    frames = GetGlobalObject()->kernel.display_frames;
  });
  EXPECT_EQ(RunScript(Sample(kCampOptionSaveInput), 1200), 0);

  EXPECT_EQ(inPlay.musicLevel, 2);
  EXPECT_EQ(inPlay.musicAttenuation, 7777) << "(9 - 2) x 10000 / 9";
  EXPECT_EQ(inPlay.windowWidth, 640);
  EXPECT_EQ(inPlay.windowHeight, 480);
  EXPECT_EQ(inPlay.clientWidth, 640) << "the headless window resized through the mode change";
  EXPECT_EQ(inPlay.clientHeight, 480);
  EXPECT_TRUE(titleAfterPlay);
  EXPECT_NE(quit, 0);
  EXPECT_LT(frames, 1000) << "quit from the title's menu, not at the frame limit";

  const std::vector<uint8_t> settings = dir_.Read(kSettings);
  ASSERT_EQ(settings.size(), 972u);
  EXPECT_EQ(settings[5], 2);
  const auto word = [&settings](size_t at) {
    return static_cast<int32_t>(settings[at] | settings[at + 1] << 8 | settings[at + 2] << 16 |
                                static_cast<uint32_t>(settings[at + 3]) << 24);
  };
  EXPECT_EQ(word(356), 640);
  EXPECT_EQ(word(360), 480);

  // A second start reads them back: the window and the music as left.
  settings_ = settings;
  SetQuitRequest(0);
  At("FrameEnd", [] {});
  int32_t restartedLevel = -1, restartedWidth = 0, restartedClient = 0;
  At("FlushCues", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    restartedLevel = g.game->bgm.GetBGMVolumeLevel();
    restartedWidth = GetWindowWidth();
    restartedClient = platform::window::HeadlessWindow(GameWindow().handle).client_width;
  });
  EXPECT_EQ(Run(10), 0);
  EXPECT_EQ(restartedLevel, 2);
  EXPECT_EQ(restartedWidth, 640);
  EXPECT_EQ(restartedClient, 640);

  const std::vector<uint8_t> save = dir_.Read("OSTREL/Quilmarion/game/slot0001/SAVEDATA.DAT");
  ASSERT_EQ(save.size(), 819200u);
  EXPECT_TRUE(SaveSumsMatch(save.data(), static_cast<uint32_t>(save.size())));
}

// Every text is words: something besides blanks, and no placeholder.
void ExpectWords(const std::set<std::string>& texts) {
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("Option text"), std::string::npos) << text;
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](char c) { return c != ' '; })) << "[" << text << "]";
  }
}

// The texts the camp's system menu and its extra options drew, read from the
// frames' commands (each glyph-cache run bound as a texture) while the
// screen was fully shown: in both languages, words, and none a placeholder
// "Option text N".
TEST_F(SampleRunTest, TheCampsSystemMenuAndExtraOptionsDrawWordsInBothLanguages) {
  for (const uint8_t language : {0, 1}) {
    SCOPED_TRACE(language == 1 ? "ja" : "en");
    ScreenTexts texts;
    RecordScreenTexts({"SYSTEMMENU", "SOUNDOPTMENU", "EXOPTIONMENU"}, &texts);
    settings_[kSysLanguage] = language;
    EXPECT_EQ(RunScript(Sample(kCampOptionSaveInput), 1200), 0);
    SetQuitRequest(0);
    for (const char* screen : {"SYSTEMMENU", "SOUNDOPTMENU", "EXOPTIONMENU"}) {
      SCOPED_TRACE(screen);
      // The help line at least, and on the extra options their names and
      // values.
      EXPECT_GE(texts.drawn[screen].size(), std::string(screen) == "EXOPTIONMENU" ? 8u : 1u);
      ExpectWords(texts.drawn[screen]);
      ExpectWords(texts.rows[screen]);
      EXPECT_EQ(texts.Missing(screen), std::set<std::string>{});
    }
    // The sound options say which key leads on to the extra options.
    EXPECT_TRUE(texts.drawn["SOUNDOPTMENU"].count("E: display options"))
        << ::testing::PrintToString(texts.drawn["SOUNDOPTMENU"]);
  }
}

// The camp's item menu (its use page, magic items and whole inventory), the
// equipment, the skills and the system menu, on
// "camp_item_equip.input": each row in view shows words, drawn in the same
// frame, and each screen its own labels.
TEST_F(SampleRunTest, TheCampsScreensAndTheItemMenuDrawWordsInEachRow) {
  ScreenTexts texts;
  RecordScreenTexts({"CAMPMENU", "ITEMMENUTOP", "EQUIPMENU", "SKILLMENU", "SYSTEMMENU"}, &texts);
  EXPECT_EQ(RunScript(Sample(kCampItemEquipInput), kCampItemEquipFrames), 0);
  SetQuitRequest(0);
  const struct {
    const char* screen;
    std::vector<std::string> rows;    // row words seen at least
    std::vector<std::string> labels;  // other texts drawn at least
  } cases[] = {
      {"ITEMMENUTOP", {"Potion", "Lantern"}, {"Heals one member by 60.", "Consumables", "Armour"}},
      {"EQUIPMENU", {"Short Sword", "Leather Armour"}, {"Weapon", "Armour", "Ring 1", "Ring 2"}},
      {"SKILLMENU", {"(nothing)"}, {"No skill on this button."}},
      {"SYSTEMMENU", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    const std::set<std::string>& drawn = texts.drawn[c.screen];
    const std::set<std::string>& rows = texts.rows[c.screen];
    EXPECT_FALSE(drawn.empty());
    ExpectWords(drawn);
    ExpectWords(rows);
    EXPECT_EQ(texts.Missing(c.screen), std::set<std::string>{});
    for (const std::string& row : c.rows) EXPECT_EQ(rows.count(row), 1u) << row;
    for (const std::string& label : c.labels) EXPECT_EQ(drawn.count(label), 1u) << label;
  }
}

// A new game arms the leader: the short sword is worn from the start, so the
// equipment names it and the shop's sword is a second one.
TEST_F(SampleRunTest, ANewGameArmsTheLeaderWithTheShortSword) {
  int16_t worn = -2;
  int32_t owned = -1;
  At("FrameEnd", [&] {
    const GameMain* scene = GetGlobalObject()->game->gameMain;
    if (scene == nullptr || worn != -2) return;
    worn = scene->members[0].equipIds[0];
    owned = scene->GetItemCount(kSampleSword);
  });
  EXPECT_EQ(RunScript(Sample(kCampItemEquipInput), 200), 0);
  SetQuitRequest(0);
  EXPECT_EQ(worn, 0) << "the short sword, item 0";
  EXPECT_EQ(owned, 0) << "the one worn is not in the bag";
}

// "camp_item_equip.input" moves the whole inventory's cursor three rows
// down, past the grid's first screen: the grid scrolls and the cell that
// shows the cursor's item holds the focus, marked, so the cursor is drawn
// on it.
TEST_F(SampleRunTest, TheInventoryCursorStaysOnItsCellPastTheFirstScreen) {
  struct Seen {
    int32_t topRow = 0;
    bool focusOnCursorCell = false, marked = false;
  } last;
  At("FrameEnd", [&] {
    const GameMain* scene = GetGlobalObject()->game->gameMain;
    for (uint32_t i = 0; scene != nullptr && i < WindowPoolCount(); ++i) {
      const auto* grid = dynamic_cast<const CKrQuiInventoryMenu*>(WindowPoolAt(i));
      if (grid == nullptr || !grid->IsFullyShown() || grid->IsVisible() == 0) continue;
      const auto* cell = dynamic_cast<const CKrQuiInventoryListBtnMenu*>(grid->focus);
      last.topRow = grid->topRow;
      last.focusOnCursorCell = cell != nullptr && grid->cursorCell >= 0 && grid->cursorCell < grid->cellCount &&
                               cell->value == grid->cells[grid->cursorCell] && cell->value >= 0;
      last.marked = cell != nullptr && cell->GetFocusCount() > 0;
    }
  });
  EXPECT_EQ(RunScript(Sample(kCampItemEquipInput), 300), 0);
  SetQuitRequest(0);
  EXPECT_GT(last.topRow, 0) << "the grid scrolled";
  EXPECT_TRUE(last.focusOnCursorCell);
  EXPECT_TRUE(last.marked);
}

// A new game whose leader walks into the shrine (which gives Map, Diary
// and Memories), opens the camp and presses the keys given (poll, key),
// written as the input file of the name; its path.
std::string ShrineCampInput(const std::string& name, const std::vector<std::pair<uint32_t, const char*>>& keys) {
  InputScript input;
  const auto press = [&input](uint32_t poll, const char* key, uint32_t hold = 1) {
    input.Key(poll, key, true).Key(poll + hold, key, false);
  };
  press(30, "UP");
  press(45, "RETURN");
  press(75, "RETURN");
  press(150, "LEFT", 125);
  press(300, "V");
  for (const auto& [poll, key] : keys) press(poll, key);
  const std::string folder = ::testing::TempDir();
  EXPECT_TRUE(WriteSampleFile(folder, name, std::vector<uint8_t>(input.Text().begin(), input.Text().end())));
  return folder + "/" + name;
}

// The camp after the shrine, with the leader alone: Party takes no input
// and looks it, darker than Equip; Right from Skills passes over it to
// System, along the row, and Right again to Items.
TEST_F(SampleRunTest, TheCampsCursorGoesAlongItsRowPastTheButtonThatTakesNoInput) {
  const std::string path = ShrineCampInput("camp_row.input", {{340, "RIGHT"}, {360, "RIGHT"}, {380, "RIGHT"}});
  std::vector<std::string> focused;
  uint32_t equip = 0, party = 0;
  At("FrameEnd", [&] {
    for (uint32_t i = 0; GetGlobalObject()->game->gameMain != nullptr && i < WindowPoolCount(); ++i) {
      const CKrQuiWindowBase* camp = WindowPoolAt(i);
      if (std::string(camp->params.name) != "CAMPMENU" || !camp->IsFullyShown()) continue;
      const std::string now = camp->focus != nullptr ? camp->focus->params.name : "";
      if (!now.empty() && (focused.empty() || focused.back() != now)) focused.push_back(now);
      for (int32_t k = 0; k < camp->childCount; ++k) {
        const CKrQuiWindowBase* b = camp->children[k];
        if (b == nullptr) continue;
        if (std::string(b->params.name) == "EQUIPBTN") equip = b->colour;
        if (std::string(b->params.name) == "PARTYBTN") party = b->colour;
      }
    }
  });
  EXPECT_EQ(RunScript(path, 400), 0);
  SetQuitRequest(0);
  EXPECT_EQ(focused, (std::vector<std::string>{"EQUIPBTN", "SKILLBTN", "SYSTEMBTN", "ITEMBTN"}));
  EXPECT_EQ(equip & 0xFFu, 0xFFu);
  EXPECT_LT(party & 0xFFu, 0xC0u) << "darkened while it takes no input";
}

// The camp after the shrine, with its two rows, and System: while the
// camp's buttons fade out behind the system menu, each still shown lies
// under a pane of the system menu, so the two menus' buttons never stand
// side by side.
TEST_F(SampleRunTest, TheSystemMenuCoversTheCampsButtonsAsTheyFade) {
  const std::string path = ShrineCampInput("camp_system.input", {{330, "LEFT"}, {345, "LEFT"}, {365, "RETURN"}});
  struct Box {
    float left, top, right, bottom;
  };
  const auto box = [](const CKrQuiWindowBase& w) {
    const float left = w.params.x + w.screenX + w.params.scrollX, top = w.params.y + w.screenY + w.params.scrollY;
    return Box{left, top, left + w.params.width, top + w.params.height};
  };
  int32_t overlapped = 0, systemFrames = 0;
  std::set<std::string> uncovered;
  At("FrameEnd", [&] {
    if (GetGlobalObject()->game->gameMain == nullptr) return;
    const CKrQuiWindowBase *camp = nullptr, *system = nullptr;
    for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
      const std::string name = WindowPoolAt(i)->params.name;
      if (name == "CAMPMENU") camp = WindowPoolAt(i);
      if (name == "SYSTEMMENU") system = WindowPoolAt(i);
    }
    if (camp == nullptr || system == nullptr || system->IsVisible() == 0) return;
    ++systemFrames;
    for (int32_t k = 0; k < camp->childCount; ++k) {
      const CKrQuiWindowBase* b = camp->children[k];
      if (b == nullptr || b->params.partId <= 0 || b->alpha <= 0.01f) continue;
      ++overlapped;
      const Box at = box(*b);
      bool covered = false;
      for (int32_t j = 0; j < system->childCount; ++j) {
        const CKrQuiWindowBase* pane = system->children[j];
        if (pane == nullptr || pane->params.partId > 0 || pane->IsVisible() == 0) continue;
        const Box p = box(*pane);
        covered = covered || (p.left <= at.left && p.top <= at.top && p.right >= at.right && p.bottom >= at.bottom);
      }
      if (!covered) uncovered.insert(b->params.name);
    }
  });
  EXPECT_EQ(RunScript(path, 420), 0);
  SetQuitRequest(0);
  EXPECT_GT(systemFrames, 10);
  EXPECT_GT(overlapped, 0) << "the camp's buttons fade while the system menu shows";
  EXPECT_EQ(uncovered, std::set<std::string>{});
}

// The item menu fades out as it closes, back to play (I, then X) and back
// to the camp (its Items button, then X): its Back buttons go with it and
// never come back over what lies under it.
TEST_F(SampleRunTest, TheItemMenusBackButtonsLeaveWithTheClosingMenu) {
  InputScript input;
  const auto press = [&input](uint32_t poll, const char* key) { input.Key(poll, key, true).Key(poll + 1, key, false); };
  press(30, "UP");
  press(45, "RETURN");
  press(75, "RETURN");
  press(150, "I");
  press(200, "X");
  press(260, "V");
  press(300, "LEFT");
  press(320, "RETURN");
  press(380, "X");
  const std::string folder = ::testing::TempDir();
  ASSERT_TRUE(WriteSampleFile(folder, "item_back.input", std::vector<uint8_t>(input.Text().begin(), input.Text().end())));
  int closingToPlay = 0, closingToCamp = 0;
  std::set<std::string> shownWhileClosing;
  At("FrameEnd", [&] {
    const GameMain* scene = GetGlobalObject()->game->gameMain;
    for (uint32_t i = 0; scene != nullptr && i < WindowPoolCount(); ++i) {
      CKrQuiWindowBase* menu = WindowPoolAt(i);
      if (std::string(menu->params.name) != "ITEMMENUTOP" || menu->deleteMark == 0 || !menu->IsShowing()) continue;
      const auto* under = static_cast<const CKrQuiWindowBase*>(scene->window);
      ++(under != nullptr && under != menu && std::string(under->params.name) == "CAMPMENU" ? closingToCamp : closingToPlay);
      for (const char* name : {"EXITBTN1", "EXITBTN2"}) {
        const CKrQuiWindowBase* exit = menu->FindByName(name, 0);
        if (exit != nullptr && exit->IsVisible() != 0) shownWhileClosing.insert(name);
      }
    }
  });
  EXPECT_EQ(RunScript(folder + "/item_back.input", 440), 0);
  SetQuitRequest(0);
  EXPECT_GT(closingToPlay, 0);
  EXPECT_GT(closingToCamp, 0);
  EXPECT_EQ(shownWhileClosing, std::set<std::string>{});
}

// The skills' information pane, open on a button's skill list: its four
// rating bars (112 to 224 across, 134 down and 24 apart, 8 high) lie on
// its plate, and the plate lies above the caption and inside the screen.
TEST_F(SampleRunTest, TheSkillPaneHoldsItsRatingBarsOnItsPlate) {
  InputScript input;
  const auto press = [&input](uint32_t poll, const char* key) { input.Key(poll, key, true).Key(poll + 1, key, false); };
  press(30, "UP");
  press(45, "RETURN");
  press(75, "RETURN");
  press(150, "V");
  press(180, "RIGHT");
  press(195, "RETURN");  // the skills
  press(250, "RETURN");  // the first button's list
  const std::string folder = ::testing::TempDir();
  ASSERT_TRUE(WriteSampleFile(folder, "skill_pane.input", std::vector<uint8_t>(input.Text().begin(), input.Text().end())));
  struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
  } bars, plate, caption;
  bool seen = false;
  const auto box = [](const CKrQuiWindowBase& w) {
    const float left = w.params.x + w.screenX + w.params.scrollX, top = w.params.y + w.screenY + w.params.scrollY;
    return Box{left, top, left + w.params.width, top + w.params.height};
  };
  At("FrameEnd", [&] {
    for (uint32_t i = 0; GetGlobalObject()->game->gameMain != nullptr && i < WindowPoolCount(); ++i) {
      CKrQuiWindowBase* menu = WindowPoolAt(i);
      if (std::string(menu->params.name) != "SKILLMENU" || !menu->IsFullyShown()) continue;
      CKrQuiWindowBase* info = menu->FindByName("SKILLINFO", 0);
      const CKrQuiWindowBase* pane = info != nullptr ? info->FindByName("PANE", 0) : nullptr;
      const CKrQuiWindowBase* below = menu->FindByName("ITEMCAPTION", 0);
      if (pane == nullptr || below == nullptr || !info->IsFullyShown()) continue;
      const Box at = box(*info);
      bars = {at.left + 112, at.top + 134, at.left + 224, at.top + 134 + 3 * 24 + 8};
      plate = box(*pane);
      caption = box(*below);
      seen = true;
    }
  });
  EXPECT_EQ(RunScript(folder + "/skill_pane.input", 300), 0);
  SetQuitRequest(0);
  ASSERT_TRUE(seen);
  EXPECT_GE(bars.left, plate.left);
  EXPECT_LE(bars.right, plate.right);
  EXPECT_GE(bars.top, plate.top);
  EXPECT_LE(bars.bottom, plate.bottom);
  EXPECT_LE(plate.bottom, caption.top);
  EXPECT_LE(plate.bottom, 540.0f);
}

// "camp_item_equip.input" opens the equipment, whose slot rows show each
// piece's eight attribute values: each beside its icon, from the second
// condition sheet ("system/cond2.itp"), which the frames bind.
TEST_F(SampleRunTest, TheEquipmentMarksTheAttributeValuesWithTheirIcons) {
  int32_t marks[2] = {-1, -1};
  bool bound = false;
  At("FrameStep", [&] {
    for (int c = 0; c < 2; ++c) marks[c] = GetGlobalObject()->kernel.cues.cue[c].write;
  });
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    if (g.game->gameMain == nullptr) return;
    bool equipment = false;
    for (uint32_t i = 0; i < WindowPoolCount(); ++i)
      equipment = equipment || (std::string(WindowPoolAt(i)->params.name) == "EQUIPMENU" && WindowPoolAt(i)->IsFullyShown());
    const TexSlot sheet = g.game->gameTextures[kCondIconSheet2];
    for (int c = 0; equipment && sheet >= 0 && c < 2; ++c)
      for (const ::CueCommand& command : WaitingCommands(g.kernel, c, marks[c]))
        if (command.code == kCueTextureBind && command.payload != nullptr &&
            static_cast<const CueTextureBind*>(command.payload)->view == g.tex_mgr.records_[sheet].view)
          bound = true;
  });
  EXPECT_EQ(RunScript(Sample(kCampItemEquipInput), 520), 0);
  SetQuitRequest(0);
  EXPECT_TRUE(bound);
}

// The key configuration on "key_config.input": its heading names the column
// and the slot, every row in view names its action, the help line the one
// under the cursor.
TEST_F(SampleRunTest, TheKeyConfigurationNamesEveryActionInItsRows) {
  ScreenTexts texts;
  RecordScreenTexts({"KEYCONFIGMENU"}, &texts);
  EXPECT_EQ(RunScript(Sample(kKeyConfigInput), kKeyConfigFrames), 0);
  SetQuitRequest(0);
  const std::set<std::string>& rows = texts.rows["KEYCONFIGMENU"];
  const std::set<std::string>& drawn = texts.drawn["KEYCONFIGMENU"];
  EXPECT_GE(rows.size(), 7u) << "a screenful of actions";
  ExpectWords(rows);
  ExpectWords(drawn);
  EXPECT_EQ(texts.Missing("KEYCONFIGMENU"), std::set<std::string>{});
  for (const char* row : {"Up", "Confirm", "Camp menu"}) EXPECT_EQ(rows.count(row), 1u) << row;
  for (const char* label : {"Keyboard and mouse: binding 1 of 3", "Moves up, and the cursor up.", "Opens the camp."})
    EXPECT_EQ(drawn.count(label), 1u) << label;
}

// Back from the camp to play, the screen captured when the camp opened
// fades out over the whole screen: each frame that draws it reads the
// screen's own texels of the capture, which is as large as the square
// back buffer (256 texels a side for this run's 256 x 144 screen), not the
// whole texture that would squeeze the picture into its top-left corner.
TEST_F(SampleRunTest, TheCapturedBackdropCoversTheScreenAsThePlayComesBack) {
  InputScript input = NewGameKeys();
  input.Key(150, "V", true).Key(151, "V", false).Key(200, "X", true).Key(201, "X", false);
  dir_.Write("camp_back.input", input.Text());
  int32_t marks[2] = {-1, -1};
  std::set<std::pair<float, float>> corners;  // the drawn texels' far corners
  int32_t screen[2] = {}, side[2] = {};
  At("FrameStep", [&] {
    for (int c = 0; c < 2; ++c) marks[c] = GetGlobalObject()->kernel.cues.cue[c].write;
  });
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    const int32_t capture = g.game->thumbnailTexture;
    if (g.game->gameMain != nullptr && capture >= 0 && g.game->gameMain->window == nullptr) {
      screen[0] = GetScreenWidth();
      screen[1] = GetScreenHeight();
      side[0] = g.tex_mgr.GetWidth(capture);
      side[1] = g.tex_mgr.GetHeight(capture);
      for (int c = 0; c < 2; ++c)
        for (const RecordedDraw& d : RecordedDraws(g.kernel, g.tex_mgr, c, marks[c])) {
          if (d.slot != capture || d.vertices.empty()) continue;
          float u = 0.0f, v = 0.0f;
          for (const RecordedVertex& vertex : d.vertices) u = std::max(u, vertex.u), v = std::max(v, vertex.v);
          corners.insert({u, v});
        }
    }
    for (int c = 0; c < 2; ++c) marks[c] = g.kernel.cues.cue[c].write;
  });
  EXPECT_EQ(RunScript(dir_ / "camp_back.input", 260), 0);
  SetQuitRequest(0);
  EXPECT_EQ(screen[0], 256);
  EXPECT_EQ(screen[1], 144);
  EXPECT_EQ(side[0], 256);
  EXPECT_EQ(side[1], 256);
  // 256 / 256 and 144 / 256, each half a texel on to sample texel centres.
  EXPECT_EQ(corners, (std::set<std::pair<float, float>>{{1.001953125f, 0.564453125f}}));
}

// A question shows which key gives each answer: while the system menu's
// "To title" asks (camp_option_save.input), each frame draws a key's cap
// from the button sheet in the band of the two answers, one on the left
// ("No") and one on the right ("Yes"), each tinted so that it is seen, and
// the message on its framed pane.
TEST_F(SampleRunTest, AQuestionShowsTheKeyOfEachAnswer) {
  int32_t marks[2] = {-1, -1};  // at the 2D pass of a frame that asks
  int32_t frames = 0, seenLeft = 0, seenRight = 0, panes = 0;
  std::function<void(const char*)> onMark = [&](const char* label) {
    const CGLOBAL& g = *GetGlobalObject();
    // The frame drawn after the 2D pass's mark has ended when the next one
    // starts its 3D pass.
    if (std::strcmp(label, "DRAW_GAME3D") == 0 && marks[0] >= 0) {
      ++frames;
      bool left = false, right = false, pane = false;
      for (int c = 0; c < 2; ++c) {
        for (const RecordedDraw& d : RecordedDraws(g.kernel, g.tex_mgr, c, marks[c])) {
          if (d.slot >= 0 && d.slot == g.game->gameTextures[kMessageFrameTexture]) pane = true;
          if (d.slot < 0 || d.slot != g.system_textures[kButtonGlyphSheet] || d.vertices.empty()) continue;
          float tint = 0.0f;  // the alpha of the multiplied colour
          for (const std::vector<float>& words : d.constants[kStageVertex])
            if (words.size() == 8) tint = words[3];
          // The answers' band: y 368 to 464 of the 960 x 540 layout (the
          // sprites' y runs down, flipped by their view).
          const bool inBand = std::all_of(d.vertices.begin(), d.vertices.end(), [](const RecordedVertex& v) {
            return v.y >= 368.0f / 270 - 1 - 1e-4f && v.y <= 464.0f / 270 - 1 + 1e-4f && v.a > 0;
          });
          if (!inBand || tint <= 0.0f) continue;
          (d.vertices[0].x < 0.0f ? left : right) = true;
        }
      }
      seenLeft += left ? 1 : 0;
      seenRight += right ? 1 : 0;
      panes += pane ? 1 : 0;
      marks[0] = marks[1] = -1;
    }
    const GameMain* scene = g.game->gameMain;
    if (std::strcmp(label, "DRAW_GAME2D") == 0 && scene != nullptr && scene->systemDialog != nullptr &&
        scene->systemDialog->phase == 1 && scene->systemDialog->mode == 0)
      for (int c = 0; c < 2; ++c) marks[c] = g.kernel.cues.cue[c].write;
  };
  g_on_mark = &onMark;
  ProfileSink() = &OnProfileMark;
  EXPECT_EQ(RunScript(Sample(kCampOptionSaveInput), 1200), 0);
  ProfileSink() = nullptr;
  g_on_mark = nullptr;
  SetQuitRequest(0);
  EXPECT_GT(frames, 5) << "the question waited for its answer";
  EXPECT_EQ(seenLeft, frames);
  EXPECT_EQ(seenRight, frames);
  EXPECT_EQ(panes, frames);
}

// The diary's pages through "diary_and_gallery.input", read as the system
// menu's are: every page draws words, the foes' card names each value once
// (its own name with the number, no second label before it), and the
// record page gives the play time in hours, minutes and seconds and the
// most money held.
//
// The memory gallery that follows shows its open tiles from the atlas of
// 168-texel tiles (1024 x 512), a whole tile each, not from a menu sheet.
TEST_F(SampleRunTest, TheDiarysPagesDrawTheirWords) {
  // Whether the input's slime falls before the diary opens is the dice's,
  // which the clock's start seeds: this start gives a run where it falls.
  platform::UseManualClock(true, 2500000);
  ScreenTexts texts;  // by page
  std::set<int32_t> thumbWidths;  // the widths of the gallery tiles' textures
  std::set<float> thumbSpans;     // the texels across each tile
  CollectDrawnTexts(
      [&thumbWidths, &thumbSpans](const CGLOBAL& g) {
        // The one page shown: none while two cross.
        const CKrQuiWindowBase* page = nullptr;
        int shown = 0;
        for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
          const CKrQuiWindowBase* w = WindowPoolAt(i);
          if (std::string(w->params.name) == "THUMB" && w->IsVisible() != 0 && w->GetTexture() >= 0) {
            thumbWidths.insert(g.tex_mgr.GetWidth(w->GetTexture()));
            if (w->params.texRight > w->params.texLeft) thumbSpans.insert(w->params.texRight - w->params.texLeft);
          }
          const CKrQuiWindowBase* top = w->parent;
          const std::string name = w->params.name;
          if (top != nullptr && std::string(top->params.name) == "DIARYTOPMENU" && top->IsFullyShown() &&
              w->IsVisible() != 0 && w->ChildCount() > 0 && name != "TAB" && name != "EXITBTN") {
            page = w;
            ++shown;
          }
        }
        return shown == 1 ? page : nullptr;
      },
      &texts);
  EXPECT_EQ(RunScript(Sample(kDiaryGalleryInput), kDiaryGalleryFrames), 0);
  SetQuitRequest(0);
  for (const char* page : {"STORY", "QUEST", "MONSTER", "MATERIAL", "MANUAL", "RECORD"}) {
    SCOPED_TRACE(page);
    const std::set<std::string>& drawn = texts.drawn[page];
    EXPECT_FALSE(drawn.empty());
    ExpectWords(drawn);
    for (const std::string& text : drawn) EXPECT_NE(text, "???") << "a missing text";
  }
  const auto any = [](const std::set<std::string>& drawn, const char* pattern) {
    const std::regex re(pattern);
    return std::any_of(drawn.begin(), drawn.end(), [&](const std::string& t) { return std::regex_match(t, re); });
  };
  const std::set<std::string>& foes = texts.drawn["MONSTER"];
  EXPECT_TRUE(any(foes, "BaseLV +3")) << ::testing::PrintToString(foes);
  EXPECT_TRUE(any(foes, "GOLD +12")) << ::testing::PrintToString(foes);
  for (const char* label : {"Level", "Attack", "Guard", "Exp", "Money"})
    EXPECT_FALSE(foes.count(label)) << label << " stands before a value that names itself";
  const std::set<std::string>& records = texts.drawn["RECORD"];
  EXPECT_TRUE(any(records, "[0-9]+:[0-5][0-9]:[0-5][0-9]")) << ::testing::PrintToString(records);
  EXPECT_TRUE(any(records, "[1-9][0-9]* G")) << ::testing::PrintToString(records);
  EXPECT_EQ(thumbWidths, std::set<int32_t>{1024});
  ASSERT_FALSE(thumbSpans.empty());
  EXPECT_GE(*thumbSpans.begin(), 160.0f) << "a whole tile, not a corner of a sheet";
  EXPECT_LE(*thumbSpans.rbegin(), 168.0f);
}

// "alchemist_and_board.input" opens the alchemist's four mixing screens:
// each lists a recipe of its own (the sun lantern, the charm, the potion,
// the robe), and the first screen's preview of adding, which shows magic
// items only, lists the sun lantern rather than "No items.".
TEST_F(SampleRunTest, TheAlchemistsMixingServicesEachOfferTheirOwnRecipe) {
  std::map<std::string, std::set<int32_t>> listed;  // by screen, or screen/preview
  int emptyPreviews = 0;                           // frames with a shown preview listing nothing
  At("FrameEnd", [&] {
    if (GetGlobalObject()->game->gameMain == nullptr) return;
    for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
      const auto* list = dynamic_cast<const CKrQuiItemListMenu*>(WindowPoolAt(i));
      if (list == nullptr || list->IsVisible() == 0) continue;
      const CKrQuiWindowBase* part = list;
      while (part->parent != nullptr && std::string(part->parent->params.name).rfind("SHOP", 0) != 0)
        part = part->parent;
      const CKrQuiWindowBase* screen = part->parent;
      if (screen == nullptr || screen->IsFullyShown() == 0 || part->alpha < 0.75f) continue;
      std::string key = screen->params.name;
      if (key == "SHOPTOPMENU") {
        key += "/" + std::string(part->params.name);
        emptyPreviews += list->entryCount == 0 ? 1 : 0;
      }
      for (int32_t e = 0; e < list->entryCount; ++e) listed[key].insert(list->ids[e]);
    }
  });
  EXPECT_EQ(RunScript(Sample(kAlchemistBoardInput), kAlchemistBoardFrames), 0);
  SetQuitRequest(0);
  At("FrameEnd", [] {});
  EXPECT_EQ(listed["SHOPMMIXMENU"], std::set<int32_t>{10}) << "adding: the sun lantern";
  EXPECT_EQ(listed["SHOPDMIXMENU"], std::set<int32_t>{4}) << "compounding: the charm";
  EXPECT_EQ(listed["SHOPRMIXMENU"], std::set<int32_t>{1}) << "refining: a potion";
  EXPECT_EQ(listed["SHOPEMIXMENU"], std::set<int32_t>{9}) << "exchange: the robe";
  EXPECT_EQ(listed["SHOPTOPMENU/MMIXMENU"], std::set<int32_t>{10});
  EXPECT_EQ(emptyPreviews, 0) << "a preview said there was nothing";
}

// The diary's foes card of a foe weak to no attack kind says so in black
// words (system text 120) at the weakness's place, 126 right of its part
// and 40 back in English: the sample's card puts its parchment plate under
// them, not the card's dark pane, and has the words to say.
TEST_F(SampleRunTest, TheDiarysFoeCardHasWordsAndAPlateForNoWeakness) {
  bool cardSeen = false, plateUnderWords = false;
  std::string words;
  At("FrameEnd", [&] {
    if (GetGlobalObject()->game->gameMain == nullptr) return;
    words = GetText(120);
    for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
      CKrQuiWindowBase* card = WindowPoolAt(i);
      if (std::string(card->params.name) != "MCONTENTS" || dynamic_cast<CKrQuiMonsterContents*>(card) == nullptr)
        continue;
      cardSeen = true;
      const CKrQuiWindowBase* weak = card->FindByName("WEAK", 0);
      const CKrQuiWindowBase* plate = card->FindByName("WEAKPLATE", 0);
      if (weak == nullptr || plate == nullptr) continue;
      const float x = weak->params.x + 126.0f - 40.0f, y = weak->params.y;
      plateUnderWords = plate->params.x <= x && x + 40.0f <= plate->params.x + plate->params.width &&
                        plate->params.y <= y && y + 18.0f <= plate->params.y + plate->params.height;
    }
  });
  EXPECT_EQ(RunScript(Sample(kDiaryGalleryInput), 1100), 0);
  SetQuitRequest(0);
  EXPECT_TRUE(cardSeen);
  EXPECT_TRUE(plateUnderWords);
  EXPECT_EQ(words, "None");
}

// Two runs of "walk.input" on one seed, through the map load and the map
// change, record the same frames and end alike.
TEST_F(ReplayTest, TwoWalkRunsRecordTheSameFrames) {
  const RunRecord first = Replay(Sample(kWalkInput), 1, 500);
  const RunRecord second = Replay(Sample(kWalkInput), 1, 500);
  ASSERT_EQ(first.frames.size(), 500u);
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.exit, second.exit);
}

// Two runs of "camp_option_save.input" on one seed, through the menus, the
// window-size change, the save and the way back to the title, record the
// same frames and end alike.
TEST_F(ReplayTest, TwoCampOptionRunsRecordTheSameFrames) {
  const RunRecord first = Replay(Sample(kCampOptionSaveInput), 1, 1200);
  // The second run starts from the same save folder: none.
  std::filesystem::remove_all(dir_ / "OSTREL");
  const RunRecord second = Replay(Sample(kCampOptionSaveInput), 1, 1200);
  EXPECT_GT(first.frames.size(), 700u);
  EXPECT_LT(first.frames.size(), 1200u) << "quit from the title's menu";
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.exit, second.exit);
}

// Two runs of "camp.input" on one seed, through the member's join, the camp,
// the party menu's swap and the way back to play, record the same frames.
TEST_F(ReplayTest, TwoCampRunsRecordTheSameFrames) {
  const RunRecord first = Replay(Sample(kCampInput), 1, 1100);
  const RunRecord second = Replay(Sample(kCampInput), 1, 1100);
  ASSERT_EQ(first.frames.size(), 1100u);
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.exit, second.exit);
}

// The same input and seed give the same frames and the same end; another
// seed or another input does not.
TEST_F(ReplayTest, TheSameInputRecordsTheSameFrames) {
  const RunRecord first = Replay(Sample(kTitleQuitInput), 1);
  const RunRecord second = Replay(Sample(kTitleQuitInput), 1);
  ASSERT_GT(first.frames.size(), 40u);
  EXPECT_LT(first.frames.size(), size_t(kReplayFrames)) << "quit from the menu";
  EXPECT_GT(first.draws, 15u * 25u) << "the title's sprites are in the record, after the logo movie";
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.exit, second.exit);

  const RunRecord reseeded = Replay(Sample(kTitleQuitInput), 2);
  EXPECT_NE(reseeded, first);

  // Up instead of down: new game, then the difficulty menu; no quit.
  InputScript other;
  other.Key(30, "UP", true).Key(31, "UP", false).Key(45, "RETURN", true).Key(46, "RETURN", false);
  dir_.Write("other.input", other.Text());
  const RunRecord changed = Replay(dir_ / "other.input", 1);
  EXPECT_NE(changed.frames, first.frames);
  EXPECT_EQ(changed.exit[2], kTitleDifficulty);
  size_t same = 0;
  while (same < first.frames.size() && first.frames[same] == changed.frames[same]) ++same;
  EXPECT_GT(same, 20u) << "the runs agree until the inputs differ";
}

// The sample's "walk.input": the new game loads smp01 from the system
// script's "gamestart" before the scene's first frame, and smp01's arrival
// event has enabled its exit. Every frame draws the map's "MAP0" nodes on
// the headless recording; the leader runs north into the exit, smp02 loads
// with the leader at its entry 0 and its arrival event hides the pillar.
// Nothing is left in the arena after the shut-down.
TEST_F(SampleRunTest, WalkInputWalksTheLeaderFromTheFirstSampleMapToTheSecond) {
  struct Frame {
    std::string map;
    bool exitOn = false;
    bool leader = false;
    Vec4 at{};
    size_t mapDraws = 0;
    bool pillarHidden = false;
    bool pathEvent = false;  // flag 300, which the event box's event sets
    std::vector<int32_t> groupInstances;  // the live instances of each group object
    int32_t lights = 0;
    std::vector<std::string> placed;  // the names of display numbers 1, 2, 3 ... up to the first gap
    int32_t popGroups = 0;
    int32_t popsInPlay = 0;  // pop monsters placed on the map (not parked far away)
    int32_t popAliveLimit = 0;
    bool probe = false;  // the texture made while smp01 was shown is there
    // Where the sign in the north-east corner and the leader land across
    // the screen (clip x) by the matrices the sign's draw was recorded with.
    bool signDrawn = false;
    float signX = 0.0f, leaderX = 0.0f;
    std::string monsterOut;  // a monster in play off the floor or outside the walls
  };
  std::vector<Frame> frames;
  VertexConstantReader reader;
  std::string drawnMap;  // the map the frame under way draws
  std::vector<uint32_t> before, after;
  At("LoadSystemData", [&] { before = UsedBlockSizes(GetMemHeap()); });
  At("DestroyInput", [&] { after = UsedBlockSizes(GetMemHeap()); });
  At("FrameStep", [this] { MarkCues(); });
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    GameMain* scene = g.game != nullptr ? g.game->gameMain : nullptr;
    if (scene == nullptr) {
      MarkCues();
      return;
    }
    Frame f;
    f.map = scene->mapRecord.name;
    if (const EntryPoint* exit = scene->entryPoints.GetEntry(1)) f.exitOn = exit->enabled != 0;
    if (const CCharMgr* leader = g.game->ControlledCharacter) {
      f.leader = true;
      f.at = leader->motion.position;
    }
    if (ModelNode* map = scene->mapRecord.models[0]; map != nullptr && drawnMap == f.map) {
      const auto nodes = NodesByVertexBuffer(*map);
      for (int c = 0; c < 2; ++c) {
        const std::vector<VertexConstantReader::Draw> draws = reader.Read(g.kernel, c, marks_[c]);
        f.mapDraws += ModelDraws(*map, draws).size();
        for (const VertexConstantReader::Draw& d : draws) {
          const auto node = nodes.find(d.vertex_buffer);
          if (node == nodes.end() || std::strcmp(node->second->m_name, "sign") != 0 || d.reg[0].size() != 48) continue;
          f.signDrawn = true;
          f.signX = ClipX(d.reg[0], {5.5f, 16.5f, 0.5f, 1.0f});
          f.leaderX = ClipX(d.reg[0], f.at);
        }
      }
      if (const ModelNode* pillar = FindModelNode(map, "pillar", 0)) f.pillarHidden = (pillar->m_attr & 0x20) != 0;
    }
    f.pathEvent = g.game->flags.GetFlag(300) != 0;
    f.lights = scene->pointLights.Count();
    for (uint32_t i = 0; i < GroupObjPool.count; ++i) {
      const auto* group = static_cast<const GroupObj*>(GroupObjPool.items[i]);
      int32_t live = 0;
      for (int32_t p = 0; p < group->partCount; ++p)
        for (int32_t n = 0; n < group->parts[p].instanceCount; ++n) live += group->parts[p].instances[n].alive;
      f.groupInstances.push_back(live);
    }
    for (int32_t id = 1; const CArrangeBase* o = FindObjectByDisplayId(id); ++id) f.placed.emplace_back(o->name);
    // A texture made while smp01 is shown and marked for no level, as a
    // script's picture is: the change to smp02 releases it.
    if (f.map == "smp01" && g.tex_mgr.FindByName("probe") < 0 && frames.size() == 5)
      GetGlobalObject()->tex_mgr.Create("probe", 4, 4, nullptr, nullptr, 0, 0);
    f.probe = g.tex_mgr.FindByName("probe") >= 0;
    f.popGroups = scene->pops.groupCount;
    f.popAliveLimit = scene->pops.aliveLimit[0];
    for (int32_t p = 0; p < scene->pops.groupCount; ++p)
      for (int32_t k = 0; k < scene->pops.groups[p].size; ++k)
        if (const CCharMgr* c = scene->pops.groups[p].characters[k]; c != nullptr && c->motion.position.x > -20000.0f)
          ++f.popsInPlay;
    // The sample's rooms: the floor at height 0 from x -6 to 6 and y -6 to
    // 18, walled round.
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
      const CCharMgr* c = AsCharMgr(GetArrangeObject(i));
      if (c == nullptr || c->kind != 4 || c->motion.position.x < -20000.0f) continue;
      const Vec4& p = c->motion.position;
      if (std::fabs(p.x) > 6.0f || p.y < -6.0f || p.y > 18.0f || std::fabs(p.z) > 0.3f)
        f.monsterOut = std::string(c->name) + " at " + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                       std::to_string(p.z);
    }
    drawnMap = f.map;
    frames.push_back(f);
    MarkCues();
  });
  EXPECT_EQ(RunScript(Sample(kWalkInput), 600), 0);
  SetQuitRequest(0);

  ASSERT_FALSE(frames.empty());
  size_t arrived = 0;
  while (arrived < frames.size() && frames[arrived].map == "smp01") ++arrived;
  ASSERT_GT(arrived, 1u);
  ASSERT_LT(arrived, frames.size()) << "the leader walked into the exit and smp02 loaded";
  for (size_t i = 0; i < arrived; ++i) {
    EXPECT_TRUE(frames[i].exitOn) << "the arrival event enabled the exit, frame " << i;
    EXPECT_TRUE(frames[i].leader) << "a new game has a leader, frame " << i;
    EXPECT_EQ(frames[i].placed, (std::vector<std::string>{"chest", "gate", "lever", "warp", "path", "walker", "slime", "shrine"}))
        << "smp01's objects by display number, frame " << i;
    EXPECT_EQ(frames[i].lights, 1) << "frame " << i;
    // The bush group's one placed part, and the grass cells' props (a
    // floor of 2 by 2 sampled every unit: 3 by 3 hits).
    EXPECT_EQ(frames[i].groupInstances, (std::vector<int32_t>{1, 9})) << "frame " << i;
  }
  // The event box across the path north queues its event (which sets a
  // flag and hides the sign) as the leader walks in.
  size_t walkedIn = 0;
  while (walkedIn < arrived && !frames[walkedIn].pathEvent) ++walkedIn;
  ASSERT_LT(walkedIn, arrived) << "the event box's event ran before the exit";
  EXPECT_GT(frames[walkedIn].at.y, 4.0f) << "once the leader reached the box at y 5, frame " << walkedIn;
  EXPECT_LT(frames[walkedIn].at.y, 8.0f) << "frame " << walkedIn;
  for (size_t i = walkedIn; i < arrived; ++i) EXPECT_TRUE(frames[i].pathEvent) << "frame " << i;
  // Looking north the sign, east of the leader's way, stands right of the
  // middle, and the leader at it: the view is no mirror image.
  size_t signFrames = 0;
  for (size_t i = 1; i < walkedIn; ++i) {
    if (!frames[i].signDrawn) continue;
    ++signFrames;
    EXPECT_GT(frames[i].signX, 0.2f) << "frame " << i;
    EXPECT_NEAR(frames[i].leaderX, 0.0f, 0.1f) << "frame " << i;
  }
  EXPECT_GT(signFrames, 0u) << "the sign is drawn until the event hides it";
  // From the second frame on each frame draws the map it had loaded; the
  // draw list of the frame after the change was made before the load, in
  // the black of the fade.
  for (size_t i = 1; i < frames.size(); ++i)
    if (i != arrived && i != arrived + 1) { EXPECT_GT(frames[i].mapDraws, 0u) << frames[i].map << " drawn, frame " << i; }
  EXPECT_FLOAT_EQ(frames[0].at.y, 0.0f) << "the leader starts at the origin";
  EXPECT_GT(frames[arrived - 1].at.y, 10.0f) << "and ran north toward the exit at y 13";
  for (size_t i = arrived; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].map, "smp02") << "frame " << i;
    if (i > arrived) { EXPECT_TRUE(frames[i].pillarHidden) << "frame " << i; }
  }
  // Placed at smp02's entry 0, at the origin, less than two units away.
  EXPECT_LT(std::hypot(frames[arrived].at.x, frames[arrived].at.y), 2.0f);
  EXPECT_TRUE(frames[arrived - 1].probe) << "made on smp01";
  EXPECT_FALSE(frames[arrived].probe) << "a new map releases every texture no level keeps";
  // "UP" is still held: the leader goes on north from the entry.
  ASSERT_LT(arrived + 30, frames.size());
  for (size_t i = arrived + 1; i <= arrived + 30; ++i)
    EXPECT_GE(frames[i].at.y, frames[i - 1].at.y) << "north, as the key says, frame " << i;
  EXPECT_GT(frames[arrived + 30].at.y, frames[arrived].at.y + 0.5f);
  // smp02 gives no pop limits of its own: its slimes pop with the default
  // ones, one in play within a spawn pass or two of the arrival.
  EXPECT_EQ(frames[arrived].popGroups, 1);
  EXPECT_EQ(frames[arrived].popAliveLimit, 4);
  size_t popped = arrived;
  while (popped < frames.size() && frames[popped].popsInPlay == 0) ++popped;
  ASSERT_LT(popped, frames.size()) << "a random monster popped on smp02";
  EXPECT_LT(popped, arrived + 90);
  for (size_t i = 0; i < arrived; ++i) EXPECT_EQ(frames[i].popsInPlay, 0) << "smp01 has no pops, frame " << i;
  for (size_t i = 0; i < frames.size(); ++i)
    ASSERT_EQ(frames[i].monsterOut, "") << "monsters stay on the floor inside the walls, frame " << i;
  EXPECT_EQ(after, WithTheFont(before)) << "no block of play left after the shut-down";
}


// The sample's "camp.input": the second member joins on smp02; the camp
// opens from play on the CampMenu key, the cursor reaches its party
// button, the party menu swaps the two members (the second now leads),
// "Back" closes the party menu onto the camp and the camp onto play.
TEST_F(SampleRunTest, TheCampOpensFromPlayAndItsPartyMenuSwapsTheTwoMembers) {
  struct Frame {
    std::string window;  // the current menu window's block, by its class
    int32_t list[2] = {};
    int32_t leader = -1;
    bool member = false;  // the second member's character exists
  };
  std::vector<Frame> frames;
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    GameMain* scene = g.game->gameMain;
    if (scene == nullptr) return;
    Frame f;
    if (scene->windowKind == kWindowKindMenu && scene->window != nullptr) {
      const auto* window = static_cast<const CKrQuiWindowBase*>(scene->window);
      f.window = dynamic_cast<const CKrQuiCampMenu*>(window) != nullptr    ? "CAMPMENU"
                 : dynamic_cast<const CKrQuiPartyMenu*>(window) != nullptr ? "PARTYCHARAMENU"
                                                                           : "other";
    }
    f.list[0] = scene->PartyOrder[0];
    f.list[1] = scene->PartyOrder[1];
    f.leader = scene->ActiveParty[0];
    f.member = g.game->partyChars.entries[1].character != nullptr;
    frames.push_back(f);
  });
  EXPECT_EQ(RunScript(Sample(kCampInput), 1100), 0);

  const auto first = [&](const std::function<bool(const Frame&)>& test) {
    return std::find_if(frames.begin(), frames.end(), test);
  };
  const auto joined = first([](const Frame& f) { return f.member; });
  ASSERT_NE(joined, frames.end()) << "the second member joined on smp02";
  const auto camp = first([](const Frame& f) { return f.window == "CAMPMENU"; });
  ASSERT_NE(camp, frames.end()) << "the camp opened from play";
  EXPECT_LT(joined, camp);
  EXPECT_EQ(camp->list[0], 1);
  EXPECT_EQ(camp->list[1], 2);
  EXPECT_EQ(camp->leader, 0);
  const auto party = std::find_if(camp, frames.end(), [](const Frame& f) { return f.window == "PARTYCHARAMENU"; });
  ASSERT_NE(party, frames.end()) << "the party button opened the party menu";
  const auto swapped = std::find_if(party, frames.end(), [](const Frame& f) { return f.list[0] == 2; });
  ASSERT_NE(swapped, frames.end()) << "the party menu swapped the two";
  EXPECT_EQ(swapped->list[1], 1);
  EXPECT_EQ(swapped->leader, 1) << "the second member leads";
  const auto back = std::find_if(swapped, frames.end(), [](const Frame& f) { return f.window == "CAMPMENU"; });
  ASSERT_NE(back, frames.end()) << "Back closed the party menu onto the camp";
  const auto play = std::find_if(back, frames.end(), [](const Frame& f) { return f.window.empty(); });
  ASSERT_NE(play, frames.end()) << "Back closed the camp";
  for (auto f = play; f != frames.end(); ++f) {
    EXPECT_TRUE(f->window.empty()) << "play went on, frame " << (f - frames.begin());
    EXPECT_EQ(f->list[0], 2);
    EXPECT_EQ(f->leader, 1);
  }
}

// Hit hooks that give every effect's hits a negative power before the game's
// own hooks resolve them.
constexpr float kNegativePower = -500.0f;
EfxHitHook gameHitA = nullptr;
EfxHitHook gameHitB = nullptr;
int32_t NegativeHitA(float x, float y, float z, float radius, EfxSlot* slot, Vec4* hit) {
  if (slot != nullptr && slot->object != nullptr) slot->object->hitInfo.valueA = kNegativePower;
  return gameHitA(x, y, z, radius, slot, hit);
}
int32_t NegativeHitB(float x, float y, float z, float radius, EfxSlot* slot, Vec4* hit) {
  if (slot != nullptr && slot->object != nullptr) slot->object->hitInfo.valueA = kNegativePower;
  return gameHitB(x, y, z, radius, slot, hit);
}

// The sample's "fight_one_monster.input": smp01's monster ("slime", display
// number 7) wakes on the new game's leader and runs its rule table: it
// comes near and attacks by "ANI_ATK1", which starts the rule's cool-down
// and chains into the retreat. The leader's attacks fell it once: the
// defeated-monster counter (flag 528) goes up by one, coins drop, the
// party gains experience, and it lies dead at the end. With flag 546 and
// tool 735 the leader's attack presses are refused and the monster lives;
// hits of negative power make bare hits and leave every HP a number.
TEST_F(SampleRunTest, TheLeaderFellsTheMonsterOfTheFirstSampleMap) {
  enum class Run { Plain, Restricted, NegativePower };
  struct Frame {
    bool monster = false;
    bool engaged = false;        // woken and engaged with the leader
    bool attackCooling = false;  // the attack rule's cool-down runs
    bool chained = false;        // a chained rule is current
    float hp = 0.0f;
    float deathTimer = 0.0f;
    uint32_t defeated = 0;  // flag 528
    float experience = 0.0f;
    int32_t coins = 0;  // dropped coin pieces, items 660 to 667
    int32_t restricted = 0;
    bool finite = true;  // every character's HP
  };
  const struct {
    const char* what;
    Run run;
  } rows[] = {{"plain", Run::Plain}, {"restricted", Run::Restricted}, {"negative power", Run::NegativePower}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<Frame> frames;
    int32_t sparkTexture = -1;  // the attack's effect found its texture through the effect list
    At("FrameEnd", [&] {
      const CGLOBAL& g = *GetGlobalObject();
      GameMain* scene = g.game != nullptr ? g.game->gameMain : nullptr;
      if (scene == nullptr || std::string(scene->mapRecord.name) != "smp01") return;
      if (const EfxDef* spark = EfxFindDef(&g.game->efx, kSampleEfxIds[0])) sparkTexture = spark->textureSlot;
      Frame f;
      if (auto* m = dynamic_cast<CMonster*>(FindObjectByDisplayId(7))) {
        f.monster = std::string(m->name) == "slime";
        f.engaged = m->thinkState.alertState == kAlertEngaged;
        f.attackCooling = m->work.mainCooldowns[1] > 0.0f;
        f.chained = m->chainRule != nullptr;
        f.hp = m->status.hp;
        f.deathTimer = m->motion.deathTimer;
      }
      f.defeated = g.game->flags.words[528];
      if (const CCharMgr* leader = g.game->ControlledCharacter) f.experience = leader->status.experience;
      for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
        if (auto* piece = dynamic_cast<CDebris2D*>(GetArrangeObject(i)))
          f.coins += piece->GetItemId() >= 660 && piece->GetItemId() <= 667 ? 1 : 0;
        if (const CCharMgr* c = AsCharMgr(GetArrangeObject(i))) f.finite = f.finite && std::isfinite(c->status.hp);
      }
      f.restricted = scene->restrictedMode;
      frames.push_back(f);
      if (row.run == Run::Restricted) {
        g.game->flags.words[546] = 1;
        scene->ActiveFieldItem = 735;
      } else if (row.run == Run::NegativePower && g.game->efx.hooks.HitTestHookA != &NegativeHitA) {
        gameHitA = g.game->efx.hooks.HitTestHookA;
        gameHitB = g.game->efx.hooks.HitTestHookB;
        g.game->efx.hooks.HitTestHookA = &NegativeHitA;
        g.game->efx.hooks.HitTestHookB = &NegativeHitB;
      }
    });
    EXPECT_EQ(RunScript(Sample(kFightInput), 1200), 0);
    SetQuitRequest(0);

    ASSERT_FALSE(frames.empty());
    for (size_t i = 0; i < frames.size(); ++i) ASSERT_TRUE(frames[i].monster) << "frame " << i;
    const Frame& first = frames.front();
    const Frame& last = frames.back();
    const auto any = [&frames](auto test) { return std::any_of(frames.begin(), frames.end(), test); };
    const auto all = [&frames](auto test) { return std::all_of(frames.begin() + 1, frames.end(), test); };
    EXPECT_GT(first.hp, 0.0f);
    EXPECT_EQ(first.coins, 0);
    EXPECT_FALSE(first.engaged);
    EXPECT_TRUE(any([](const Frame& f) { return f.engaged; })) << "the monster woke";
    EXPECT_TRUE(all([](const Frame& f) { return f.finite; })) << "every HP is a number";
    EXPECT_GE(sparkTexture, 0);
    switch (row.run) {
      case Run::Plain:
        EXPECT_TRUE(any([](const Frame& f) { return f.attackCooling; })) << "its attack rule fired";
        EXPECT_TRUE(any([](const Frame& f) { return f.chained; })) << "and chained into the retreat";
        EXPECT_EQ(last.defeated, first.defeated + 1) << "felled once";
        EXPECT_LE(last.hp, 0.0f);
        EXPECT_GT(last.deathTimer, 0.0f) << "lies dead at the end";
        EXPECT_GT(last.experience, first.experience);
        EXPECT_TRUE(any([](const Frame& f) { return f.coins > 0; })) << "its money dropped";
        EXPECT_FALSE(any([](const Frame& f) { return f.restricted != 0; }));
        break;
      case Run::Restricted:
        EXPECT_TRUE(all([](const Frame& f) { return f.restricted == 1; })) << "set on every tick";
        EXPECT_EQ(last.defeated, first.defeated) << "the leader's attacks were refused";
        EXPECT_EQ(last.hp, first.hp);
        break;
      case Run::NegativePower: {
        // The bare hit: the first one that lands takes a part of its HP.
        const auto hit = std::find_if(frames.begin(), frames.end(), [&](const Frame& f) { return f.hp < first.hp; });
        ASSERT_NE(hit, frames.end()) << "the hits landed";
        EXPECT_GT(hit->hp, 0.0f);
        break;
      }
    }
  }
  At("FrameEnd", [] {});
}

// A click on the monster of the first sample map, where it is drawn, makes
// it the tap target: its touch region follows its box on screen each tick.
TEST_F(SampleRunTest, AClickOnTheMonsterOfTheFirstSampleMapMakesItTheTapTarget) {
  // A new game, and then the leader stands.
  InputScript input = NewGameKeys();
  TempDir dir;
  dir.Write("stand.input", input.Text());

  enum class Step { Waiting, Pressed, Released } step = Step::Waiting;
  int32_t inPlay = 0;
  int32_t released = 0;
  TouchRegion region{};
  CArrangeBase* slime = nullptr;
  CArrangeBase* target = nullptr;
  At("FrameEnd", [&] {
    CGLOBAL& g = *GetGlobalObject();
    GameMain* scene = g.game != nullptr ? g.game->gameMain : nullptr;
    if (scene == nullptr || std::string(scene->mapRecord.name) != "smp01") return;
    auto& mouse = platform::input::Headless().mouse_buttons[0];
    switch (step) {
      case Step::Waiting: {
        // Once play has settled, the region over the monster takes the click.
        slime = FindObjectByDisplayId(7);
        if (++inPlay < 30 || slime == nullptr) return;
        const TouchRegion* r = g.gesture.FindTouchRegion(slime->arrangeId + kTouchRegionIdBase);
        if (r == nullptr || r->enabled == 0 || r->x1 < 0.0f) return;
        region = *r;
        const platform::window::Rect client = platform::window::GetClientRect(GameWindow().handle);
        const float toClient = static_cast<float>(client.Width()) / 480.0f;
        const platform::window::Point at{static_cast<int32_t>((r->x1 + r->x2) * 0.5f * toClient),
                                         static_cast<int32_t>((r->y1 + r->y2) * 0.5f * toClient)};
        platform::window::HeadlessSetCursorPos(platform::window::ClientToScreen(GameWindow().handle, at));
        mouse = 0x80;
        step = Step::Pressed;
        break;
      }
      case Step::Pressed:
        mouse = 0;
        step = Step::Released;
        break;
      case Step::Released:
        if (++released == 3) target = scene->fieldTouch.tapTarget;
        break;
    }
  });
  EXPECT_EQ(RunScript(dir.Path() + "/stand.input", 200), 0);
  SetQuitRequest(0);
  At("FrameEnd", [] {});

  ASSERT_NE(slime, nullptr);
  ASSERT_EQ(step, Step::Released) << "the monster's region never came on screen";
  EXPECT_GT(region.x2 - region.x1, 0.0f);
  EXPECT_GT(region.y2 - region.y1, 0.0f);
  EXPECT_EQ(target, slime) << "the click targeted the monster";
}

// The sample's "leader_moves.input": the new game's leader stands in
// "ANI_WAIT" on layer 0, runs east ("ANI_RUN") while "Right" is held and,
// once "Avoid" is pressed with the stick centred, steps forward
// ("ANI_STEP_F"), which holds the layer for its 30 frames.
TEST_F(SampleRunTest, TheLeaderWaitsRunsAndStepsForward) {
  struct Frame {
    std::string anim;  // layer 0's animation
    float x = 0.0f;
  };
  std::vector<Frame> frames;
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    if (g.game == nullptr || g.game->gameMain == nullptr || g.game->ControlledCharacter == nullptr) return;
    CCharMgr& leader = *g.game->ControlledCharacter;
    const char* anim = leader.GetAnimationName(0);
    frames.push_back({anim != nullptr ? anim : "", leader.motion.position.x});
  });
  EXPECT_EQ(RunScript(Sample(kLeaderMovesInput), kMovesAvoidPoll + 60), 0);
  SetQuitRequest(0);

  // Layer 0's animations in turn, each with the frames it played.
  std::vector<std::pair<std::string, size_t>> runs;
  std::vector<size_t> starts;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].anim.empty()) continue;  // before the first tick
    if (runs.empty() || runs.back().first != frames[i].anim) {
      runs.emplace_back(frames[i].anim, 0);
      starts.push_back(i);
    }
    ++runs.back().second;
  }
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[0].first, "ANI_WAIT");
  EXPECT_EQ(runs[1].first, "ANI_RUN");
  EXPECT_EQ(runs[2].first, "ANI_STEP_F");
  EXPECT_EQ(runs[1].second, 30u) << "it ran while the key was held";
  EXPECT_GE(runs[2].second, 29u) << "the step held its layer";
  // What comes later (the slime may wander up and strike) is the dice's.
  ASSERT_GE(runs.size(), 4u);
  EXPECT_EQ(runs[3].first, "ANI_WAIT") << "and stood after it";
  EXPECT_GT(frames[starts[2]].x, frames[starts[1]].x + 0.5f) << "east";
}


// A new game on the sample data: the leader and smp01's monster run the
// action scripts of their kinds' animations. Each starts in its waiting
// animation, whose script starts the motion, sets label 1 and act flag
// 0x10000000 on both layers, waits its 30 frames while the motion plays
// up to its last frame (29, 59, ... of the sample's 30-frame motions), and
// takes the flag off again. The leader's kind has no model, so there is no
// layer node to carry the flag. No script position ever leaves its script,
// and the run gives back all it took.
TEST_F(SampleRunTest, TheNewGamesCharactersRunTheirKindsScripts) {
  WriteNewGameInput();

  struct Seen {
    int32_t frames = 0;
    bool label = false;           // layer 0's label 1
    bool flagBoth = false;        // the act flag on both layers
    bool flagOff = false;         // the flag gone again after it was seen
    float lastFrame = -1.0f;      // layer 0's motion frame in the frame before
    bool rose = false;            // the motion frame went up from one frame to the next
    bool held = false;            // and stood on a motion's last frame
    std::vector<std::string> outside;  // frames a script position left its script
  };
  std::map<std::string, Seen> seen;
  std::vector<uint32_t> before, after;
  const auto inside = [](const AnimLayer& l) {
    if (l.scriptBase == nullptr) return l.scriptPos == nullptr;
    // The last statement a script may stand on is its end word.
    return l.scriptPos >= l.scriptBase && l.scriptPos + 2 <= l.scriptBase + l.scriptSize;
  };
  const auto look = [&](const std::string& who, const CCharMgr& c) {
    Seen& s = seen[who];
    const AnimLayer& l0 = c.layers[0];
    const AnimLayer& l1 = c.layers[1];
    const bool flag0 = (l0.actFlags & 0x10000000u) != 0, flag1 = (l1.actFlags & 0x10000000u) != 0;
    if (s.flagBoth && !flag0) s.flagOff = true;
    s.flagBoth = s.flagBoth || (flag0 && flag1);
    s.label = s.label || l0.label == 1;
    s.rose = s.rose || (s.lastFrame >= 0.0f && l0.motionFrame > s.lastFrame);
    s.held = s.held || (l0.motionFrame >= 29.0f && std::fmod(l0.motionFrame + 1.0f, 30.0f) == 0.0f);
    s.lastFrame = l0.motionFrame;
    if (!inside(l0) || !inside(l1)) s.outside.push_back(std::to_string(s.frames));
    ++s.frames;
  };
  At("LoadSystemData", [&] { before = UsedBlockSizes(GetMemHeap()); });
  At("DestroyInput", [&] { after = UsedBlockSizes(GetMemHeap()); });
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    GameMain* scene = g.game != nullptr ? g.game->gameMain : nullptr;
    if (scene == nullptr || std::string(scene->mapRecord.name) != "smp01") return;
    if (const CCharMgr* leader = g.game->ControlledCharacter) look("leader", *leader);
    for (int32_t id = 1; CArrangeBase* o = FindObjectByDisplayId(id); ++id)
      if (const auto* c = dynamic_cast<const CCharMgr*>(o)) look(o->name, *c);
  });
  EXPECT_EQ(RunScript(dir_ / "new_game.input", 300), 0);
  SetQuitRequest(0);

  const struct {
    const char* who;
    bool flag;  // a model whose node carries the act flag
  } rows[] = {{"leader", true}, {"slime", true}, {"walker", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.who);
    const Seen& s = seen[row.who];
    ASSERT_GT(s.frames, 60);
    EXPECT_TRUE(s.label) << "the waiting script set its label";
    EXPECT_EQ(s.flagBoth, row.flag) << "the act flag on both layers";
    EXPECT_EQ(s.flagOff, row.flag) << "the flag off after the wait";
    EXPECT_TRUE(s.rose) << "the script's motion plays";
    EXPECT_TRUE(s.held) << "up to its last frame";
  }
  for (const auto& [who, s] : seen) EXPECT_TRUE(s.outside.empty()) << who << ": " << testing::PrintToString(s.outside);
  EXPECT_EQ(after, WithTheFont(before)) << "no block of play left after the shut-down";
}

// A new game on the sample data, drawn as the run draws it: the minimap
// draws the explored-area image from its three textures in turn, the walker's
// and the warp point's lights are drawn as volumes, and smp01's models
// animate by the scene's clock.
TEST_F(SampleRunTest, PlayShowsTheExploredAreaTheWalkersLightAndTheMapsMotion) {
  WriteNewGameInput();

  struct Frame {
    int32_t explored = -1;       // the slot the minimap draws
    int32_t uploaded = -1;       // the texture written last
    int32_t lightDraws = 0;      // draws of the light-volume texture
    // The depth writes and the depth function (render states 5 and 8, as
    // the executor gets them) at each light-volume draw and when the pass
    // ends, putting the stencil back to always (state 13 {4, 4}).
    std::vector<std::pair<int32_t, int32_t>> lightDepth;
    std::pair<int32_t, int32_t> afterLightDepth{-1, -1};
    float mapTime = -1.0f;       // smp01's model time
  };
  std::vector<Frame> frames;
  At("FrameStep", [this] { MarkCues(); });
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    const CGame& game = *g.game;
    GameMain* scene = game.gameMain;
    if (scene != nullptr && std::string(scene->mapRecord.name) == "smp01" && scene->mapRecord.models[0] != nullptr) {
      Frame f;
      f.explored = scene->exploredImageSlot;
      const RotatingTexture& r = scene->rotatingTexture;
      f.uploaded = r.slots[r.lastUploaded];
      for (int c = 0; c < 2; ++c)
        for (const RecordedDraw& d : RecordedDraws(g.kernel, g.tex_mgr, c, marks_[c]))
          if (d.slot >= 0 && d.slot == game.lightVolumeTexture) ++f.lightDraws;
      std::pair<int32_t, int32_t> depth{-1, -1};
      bool light = false, drawn = false;  // drawn: a light volume since the last stencil reset
      for (const ::CueCommand& command : WaitingCommands(g.kernel, 0, marks_[0])) {
        if (command.payload == nullptr) continue;
        if (command.code == kCueRenderState) {
          const auto& rs = *static_cast<const CueRenderState*>(command.payload);
          if (rs.state == 5) depth.first = rs.value1;
          if (rs.state == 8) depth.second = rs.value1;
          // The next light's first pass resets the stencil too; the reset
          // after the last light's draws is where the whole pass ends.
          if (rs.state == 13 && rs.value1 == 4 && drawn) {
            f.afterLightDepth = depth;
            drawn = false;
          }
        } else if (command.code == kCueShaderSet) {
          light = static_cast<const CueShaderSet*>(command.payload)->set == game.lightVolumeShader;
        } else if (command.code == kCueDraw && light) {
          f.lightDepth.push_back(depth);
          drawn = true;
        }
      }
      f.mapTime = scene->mapRecord.models[0]->m_time;
      frames.push_back(f);
    }
    MarkCues();
  });
  EXPECT_EQ(RunScript(dir_ / "new_game.input", 200), 0);
  SetQuitRequest(0);

  ASSERT_GT(frames.size(), 60u);
  const Frame& last = frames.back();
  ASSERT_GE(last.explored, 0) << "the minimap draws the uploaded image";
  EXPECT_EQ(last.explored, last.uploaded);
  // The three textures in turn, one a frame.
  const size_t n = frames.size();
  EXPECT_NE(frames[n - 2].explored, last.explored);
  EXPECT_NE(frames[n - 3].explored, last.explored);
  EXPECT_EQ(frames[n - 4].explored, last.explored);

  // Each light volume is two draws of the sphere; the walker and the warp
  // point's crystal carry one each.
  EXPECT_EQ(last.lightDraws, 4);
  // The sphere marks the surfaces behind its faces (depth function 2,
  // greater) without writing its own depth, then brightens them with no
  // depth test (function 4); the pass leaves the scene's depth test and
  // writes on (less-or-equal, 0) for the effects and models drawn next.
  using Depth = std::pair<int32_t, int32_t>;
  EXPECT_EQ(last.lightDepth, (std::vector<Depth>{{0, 2}, {0, 4}, {0, 2}, {0, 4}}));
  EXPECT_EQ(last.afterLightDepth, (Depth{1, 0}));

  // The map's models follow the scene's clock, a tick a frame.
  EXPECT_NEAR(last.mapTime - frames[frames.size() - 31].mapTime, 30.0f, 0.01f);
}


// A new game on the sample data: smp01's warp point, a field object whose
// crystal carries a light, stands in the scene's light list at its plate,
// one unit above the floor it was set up on, with its reach and its cold
// blue colour; the walker's light, a villager's, is no part of the list.
TEST_F(SampleRunTest, TheWarpPointsCrystalStandsInTheLightListAtItsPlate) {
  WriteNewGameInput();

  struct Frame {
    int32_t count = -1;
    std::array<Vec4, GameMain::kCharLights> positions{}, colours{};
    Vec4 warp{};             // where the warp point stands
    float brightness = 0.0f;  // and its light's, this frame
  };
  std::vector<Frame> frames;
  At("FrameEnd", [&] {
    const CGame& game = *GetGlobalObject()->game;
    const GameMain* scene = game.gameMain;
    if (scene == nullptr || game.ControlledCharacter == nullptr || std::string(scene->mapRecord.name) != "smp01")
      return;
    Frame f;
    f.count = scene->charLightCount;
    std::copy(std::begin(scene->charLightPositions), std::end(scene->charLightPositions), f.positions.begin());
    std::copy(std::begin(scene->charLightColours), std::end(scene->charLightColours), f.colours.begin());
    if (const CCharMgr* c = NamedChar("warp")) {
      f.warp = c->motion.position;
      if (c->motion.lights != nullptr) f.brightness = c->motion.lights[0].brightness;
    }
    frames.push_back(f);
  });
  EXPECT_EQ(RunScript(dir_ / "new_game.input", 200), 0);
  SetQuitRequest(0);
  At("FrameEnd", [] {});

  ASSERT_GT(frames.size(), 60u);
  for (size_t i = frames.size() - 60; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    ASSERT_EQ(f.count, 1) << "the warp point's light alone, frame " << i;
    const Vec4& p = f.positions[0];
    EXPECT_NEAR(f.warp.x, -4.0f, 0.001f);
    EXPECT_NEAR(f.warp.y, 9.0f, 0.001f);
    EXPECT_NEAR(p.x, f.warp.x, 0.001f) << "over the plate, frame " << i;
    EXPECT_NEAR(p.y, f.warp.y, 0.001f) << "over the plate, frame " << i;
    // The arrangement sets it up on the floor at z 0.
    EXPECT_NEAR(p.z, 1.0f, 0.0001f) << "a unit over the floor, frame " << i;
    // The reach, 4 give or take 0.1 as it breathes.
    EXPECT_NEAR(p.w, 4.0f, 0.1001f) << "frame " << i;
    // Colour (90, 170, 255) at half strength by the light's brightness,
    // 1.2 give or take 0.2.
    EXPECT_GE(f.brightness, 1.0f - 0.001f) << "frame " << i;
    EXPECT_LE(f.brightness, 1.4f + 0.001f) << "frame " << i;
    // The list was built before the frame's pose update moved the flicker
    // on by a tick or two, at most 0.2 x 0.05 of brightness each.
    const Vec4& c = f.colours[0];
    EXPECT_NEAR(c.z, 0.5f * f.brightness, 0.5f * 0.02f) << "frame " << i;
    EXPECT_NEAR(c.x / c.z, 90.0f / 255.0f, 0.001f) << "frame " << i;
    EXPECT_NEAR(c.y / c.z, 170.0f / 255.0f, 0.001f) << "frame " << i;
    for (int32_t k = 1; k < GameMain::kCharLights; ++k)
      EXPECT_EQ(f.colours[k].x + f.colours[k].y + f.colours[k].z, 0.0f) << "place " << k << ", frame " << i;
  }
}


// A new game on the sample data: smp01 keeps its explored area under its
// map number, the cells round the leader are explored from the start, the
// area grows as the leader walks north and the minimap's image shows it;
// M opens the big map, whose wider image shows it too.
TEST_F(SampleRunTest, TheMinimapAndTheBigMapShowTheAreaExploredAsTheLeaderWalks) {
  WriteExploreInput();

  struct Frame {
    int32_t index = -2;      // the map record's exploration index
    float y = 0.0f;          // the leader's
    int64_t bits = 0;        // explored cells of smp01's grid
    int32_t imageSize = 0;   // the used n x n of the image
    int32_t pixels = 0;      // explored pixels in it
    int32_t farPixels = 0;   // of those, outside the minimap's 128 x 128
    bool drawsUploaded = false;
  };
  std::vector<Frame> frames;
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    GameMain* scene = g.game != nullptr ? g.game->gameMain : nullptr;
    if (scene == nullptr || g.game->ControlledCharacter == nullptr || std::string(scene->mapRecord.name) != "smp01")
      return;
    Frame f;
    f.index = scene->mapRecord.exploreIndex;
    f.y = g.game->ControlledCharacter->motion.position.y;
    if (ExploreRegion grid{}; GetExploreRegion(scene->mapRecord, &grid))
      for (int64_t b = 0; b < int64_t{grid.width} * grid.height; ++b) f.bits += ExploredBit(scene->ExploreMask, grid.start + b);
    f.imageSize = g.game->flags.words[434] == 1 ? 512 : 128;
    for (int32_t row = 0; row < f.imageSize; ++row)
      for (int32_t col = 0; col < f.imageSize; ++col)
        if (scene->rotatingTexture.image[row * 512 + col] == 1) {
          ++f.pixels;
          f.farPixels += row >= 128 || col >= 128 ? 1 : 0;
        }
    const RotatingTexture& r = scene->rotatingTexture;
    f.drawsUploaded = scene->exploredImageSlot >= 0 && scene->exploredImageSlot == r.slots[r.lastUploaded];
    frames.push_back(f);
  });
  EXPECT_EQ(RunScript(dir_ / "explore.input", 420), 0);
  SetQuitRequest(0);
  At("FrameEnd", [] {});

  ASSERT_GT(frames.size(), 300u);
  for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i].index, 1) << "smp01 is map 1, frame " << i;
  // The frame the leader stands still before the walk, and the last one
  // before the big map.
  size_t walk = 0;
  while (walk < frames.size() && frames[walk].y < 0.5f) ++walk;
  size_t big = walk;
  while (big < frames.size() && frames[big].imageSize == 128) ++big;
  ASSERT_GT(walk, 2u);
  ASSERT_LT(big, frames.size()) << "M opened the big map";
  const Frame& start = frames[walk - 1];
  const Frame& walked = frames[big - 1];
  EXPECT_LT(walked.y, 13.0f) << "short of the exit";
  EXPECT_GT(walked.y, start.y + 4.0f);
  EXPECT_GT(start.bits, 0) << "the cells round the start are explored";
  EXPECT_GT(walked.bits, start.bits) << "walking north explores more";
  EXPECT_GT(start.pixels, 0) << "the minimap's image shows the explored area";
  EXPECT_GT(walked.pixels, start.pixels) << "and its growth";
  EXPECT_TRUE(walked.drawsUploaded);
  const Frame& bigMap = frames.back();
  EXPECT_EQ(bigMap.imageSize, 512);
  EXPECT_GT(bigMap.farPixels, 0) << "the big map's image spreads the explored area wider";
  EXPECT_TRUE(bigMap.drawsUploaded);
}


// The same walk through the program's own path: smp01's minimap picture
// reaches past its floor by the round map's 45 units on every side, so
// that wherever the leader stands no part of the field shows through it;
// over the big map the 2D pass draws the leader's green arrow, the map's
// name from the names table and the names of its places.
TEST_F(SampleRunTest, TheBigMapMarksTheLeaderAndNamesTheMapAndItsPlaces) {
  WriteExploreInput();

  int32_t roundFrames = 0, bigFrames = 0, arrows = 0;
  float shortest = 1e9f;  // the least reach of the picture past its floor
  std::set<std::string> texts;
  At("FrameStep", [this] { MarkCues(); });
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    GameMain* scene = g.game != nullptr ? g.game->gameMain : nullptr;
    if (scene != nullptr && g.game->ControlledCharacter != nullptr && std::string(scene->mapRecord.name) == "smp01") {
      if (g.game->minimapMode == 1) {
        ++roundFrames;
        // The picture's reach past its floor: the boxes of the minimap
        // model's meshes, and of the floor's alone.
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f}, floorLo[2] = {0, 0}, floorHi[2] = {0, 0};
        std::function<void(const ModelNode&)> reach = [&](const ModelNode& node) {
          for (int32_t i = 0; i < node.m_numchild; ++i) {
            const ModelNode* child = node.m_child != nullptr ? node.m_child[i] : nullptr;
            if (child == nullptr) continue;
            if (child->m_mesh != nullptr) {
              const MeshCorners& box = child->m_mesh->corners[0];
              for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], box.min[k]), hi[k] = std::max(hi[k], box.max[k]);
              if (std::strstr(child->m_name, "mm_floor") != nullptr)
                for (int k = 0; k < 2; ++k) floorLo[k] = box.min[k], floorHi[k] = box.max[k];
            }
            reach(*child);
          }
        };
        reach(*scene->mapRecord.models[2]);
        for (int k = 0; k < 2; ++k) shortest = std::min({shortest, floorLo[k] - lo[k], hi[k] - floorHi[k]});
      } else if (g.game->minimapMode == 2 && g.game->flags.words[434] == 1) {
        ++bigFrames;
        for (int c = 0; c < 2; ++c) {
          for (const RecordedDraw& d : RecordedDraws(g.kernel, g.tex_mgr, c, marks_[c]))
            if (d.stride == 16 && d.vertices.size() == 3 && d.vertices[0].r == 0 && d.vertices[0].g == 255 &&
                d.vertices[0].b == 0)
              ++arrows;
          InsertDrawnTexts(g, c, marks_[c], &texts);
        }
      }
    }
    MarkCues();
  });
  EXPECT_EQ(RunScript(dir_ / "explore.input", 420), 0);
  SetQuitRequest(0);
  At("FrameStep", [] {});
  At("FrameEnd", [] {});

  ASSERT_GT(roundFrames, 200);
  EXPECT_GE(shortest, 45.0f) << "the minimap's picture covers the round map";
  ASSERT_GT(bigFrames, 30);
  EXPECT_EQ(arrows, bigFrames) << "the leader's arrow on every frame of the big map";
  for (const char* name : {"Green Hall", "Shrine", "Pillar Hall", "High", "Low"})
    EXPECT_EQ(texts.count(name), 1u) << name;
}

// The sample's "chest_and_talk.input" through the program's own path: the
// slime's attack hurts the standing leader, the slime falls and its coins
// slide to the leader and add their money; Enter before the chest opens it
// (the elixir, item 134, gained and flag 600 set) and the attack button
// before the walker, with no monster left near, shows its words in the
// talk window under its name, which Enter closes. The walker stands all the
// while.
TEST_F(SampleRunTest, TheLeaderIsHurtPicksUpCoinsOpensTheChestAndTalks) {
  struct Frame {
    float leaderHp = 0.0f;
    uint32_t money = 0;
    int32_t elixirs = 0;
    uint32_t chestFlag = 0;
    std::string talk;      // the talk window's text while it is open
    std::string speaker;   // and the name over it
    float walkerHead = 0;  // the height of the walker's head
    std::set<std::string> drawn;  // the field objects whose models the frame drew
    float lidTurn = 0.0f;         // how far the chest's lid stands open: its local z axis off upright
    // The walker's drawn yaw and the heading from it to the leader, and
    // the leader's drawn yaw and its heading to the walker.
    float walkerYaw = 0, towardsLeader = 0, leaderYaw = 0, towardsWalker = 0;
  };
  std::vector<Frame> frames;
  VertexConstantReader reader;
  At("FrameStep", [this] { MarkCues(); });
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    GameMain* scene = g.game != nullptr ? g.game->gameMain : nullptr;
    if (scene == nullptr || g.game->ControlledCharacter == nullptr || std::string(scene->mapRecord.name) != "smp01")
      return;
    Frame f;
    std::vector<VertexConstantReader::Draw> draws;
    for (int c = 0; c < 2; ++c)
      for (VertexConstantReader::Draw& d : reader.Read(g.kernel, c, marks_[c])) draws.push_back(std::move(d));
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
      const CCharMgr* c = AsCharMgr(GetArrangeObject(i));
      if (c == nullptr || c->motion.model == nullptr) continue;
      const std::string name = c->name;
      if (name != "chest" && name != "gate" && name != "lever" && name != "warp") continue;
      if (!ModelDraws(*c->motion.model, draws).empty()) f.drawn.insert(name);
      if (name != "chest") continue;
      if (const ModelNode* lid = FindModelNode(c->motion.model, "lid", 0)) {
        const ModelNode* chest = FindModelNode(c->motion.model, "chest", 0);
        const float* l = lid->m_world.m;
        const float* b = chest != nullptr ? chest->m_world.m : l;
        // The cosine between the lid's up axis and the chest's.
        const float up = (l[8] * b[8] + l[9] * b[9] + l[10] * b[10]) /
                         std::sqrt((l[8] * l[8] + l[9] * l[9] + l[10] * l[10]) * (b[8] * b[8] + b[9] * b[9] + b[10] * b[10]));
        f.lidTurn = std::acos(std::clamp(up, -1.0f, 1.0f)) * 57.29578f;
      }
    }
    f.leaderHp = g.game->ControlledCharacter->GetParam(2);
    f.money = scene->PartyMoney;
    f.elixirs = scene->GetItemCount(134);
    f.chestFlag = g.game->flags.words[600];
    if (scene->messageWindows[0].active != 0) {
      f.talk = scene->messageWindows[0].text;
      f.speaker = scene->messageWindows[0].name;
    }
    if (const CCharMgr* c = NamedChar("walker")) {
      if (const ModelNode* head = FindModelNode(c->motion.model, "Null_head", 0)) f.walkerHead = head->m_world.m[14];
      const Vec4& w = c->motion.position;
      const Vec4& l = g.game->ControlledCharacter->motion.position;
      f.walkerYaw = c->motion.drawYaw;
      f.towardsLeader = ScriptHeading(l.x - w.x, l.y - w.y);
      f.leaderYaw = g.game->ControlledCharacter->motion.drawYaw;
      f.towardsWalker = ScriptHeading(w.x - l.x, w.y - l.y);
    }
    frames.push_back(f);
  });
  EXPECT_EQ(RunScript(Sample(kChestTalkInput), kChestTalkFrames), 0);
  SetQuitRequest(0);
  At("FrameEnd", [] {});

  ASSERT_GT(frames.size(), 1000u);
  const Frame& first = frames.front();
  const Frame& last = frames.back();
  const auto any = [&frames](auto test) { return std::any_of(frames.begin(), frames.end(), test); };
  EXPECT_EQ(first.leaderHp, 120.0f);
  EXPECT_LT(last.leaderHp, 120.0f) << "the slime's attack hurt the leader";
  EXPECT_GT(last.leaderHp, 0.0f);
  EXPECT_EQ(first.money, 500u);
  EXPECT_GT(last.money, first.money) << "the fallen slime's coins were picked up";
  EXPECT_EQ(first.elixirs, 0);
  // The chest's flag: item 134 with its count 1 (bit 10) and bit 30 before;
  // opened (bit 20), tried (bit 21) and emptied after.
  EXPECT_EQ(first.chestFlag, 0x40000486u);
  EXPECT_EQ(last.chestFlag, 0x40300086u) << "the chest's flag as opening it writes";
  // The slime may drop elixirs too, picked up before the chest is reached.
  const auto opened = std::find_if(frames.begin(), frames.end(),
                                   [&first](const Frame& f) { return f.chestFlag != first.chestFlag; });
  ASSERT_GT(opened - frames.begin(), 30);
  // The slime's drop may bring another after the chest.
  EXPECT_GE(last.elixirs, (opened - 30)->elixirs + 1) << "the chest gave its elixir";
  EXPECT_TRUE(any([](const Frame& f) {
    return f.talk.find("Welcome to the Green Hall!") != std::string::npos && f.speaker == "Walker";
  })) << "the walker's words under its name";
  // While it speaks, the walker has turned to the leader and the leader to
  // the walker.
  const auto talking = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return !f.talk.empty(); });
  ASSERT_NE(talking, frames.end());
  EXPECT_NEAR(WrapAngle(talking->walkerYaw - talking->towardsLeader), 0.0f, 0.05f);
  EXPECT_NEAR(WrapAngle(talking->leaderYaw - talking->towardsWalker), 0.0f, 0.05f);
  EXPECT_TRUE(last.talk.empty()) << "Enter closed them";
  for (size_t i = 30; i < frames.size(); ++i) ASSERT_GT(frames[i].walkerHead, 1.2f) << "the walker stands, frame " << i;
  // The field objects stand drawn: the chest wherever the leader is near
  // it, closed before it is opened and open after.
  for (const char* name : {"chest", "gate", "lever", "warp"})
    EXPECT_TRUE(any([name](const Frame& f) { return f.drawn.count(name) != 0; })) << name << " drawn";
  // (A frame may draw nothing of the scene.)
  EXPECT_GE(std::count_if(opened - 30, opened, [](const Frame& f) { return f.drawn.count("chest") != 0; }), 25)
      << "the chest drawn as the leader opens it";
  for (auto f = opened - 30; f != opened; ++f) EXPECT_LT(f->lidTurn, 1.0f) << "its lid shut";
  EXPECT_EQ(last.drawn.count("chest"), 1u);
  EXPECT_GT(last.lidTurn, 100.0f) << "its lid open";
}

}  // namespace

