// Save requests and the autosave: when the autosave starts and what holds
// it, its states through the frames, the play-time count and its limit,
// the slot text with its play-time format, the thumbnail of a small
// texture, and the buffers of finished requests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "core/save/save_dialog.h"
#include "core/save/save_slot.h"
#include "graphics/texture/render_target.h"
#include "core/sys/byte_order.h"
#include "core/table/text_db.h"
#include "game/saves/save_requests.h"
#include "platform/image/image.h"
#include "tests/support/global_fixture.h"
#include "tests/support/save_dialog_host_fake.h"
#include "tests/support/table_writer.h"
#include "tests/support/test_lang_path.h"

namespace {

constexpr uint32_t kSysAutosave = 37;
constexpr uint32_t kSysAutosaveIcon = 43;
constexpr uint32_t kLimit = 1079999999;

class SaveRequestsTest : public GlobalTest {
protected:
  void SetUp() override {
    GlobalTest::SetUp();
    ASSERT_EQ(SetSaveRoot(dir_.Path().c_str()), 0);
    scene = CreateGameMain(game, 0, 1);
    ASSERT_NE(scene, nullptr);
  }

  void TearDown() override {
    FreeGameMain(game);
    FreeTextDbs();
    SetSaveIcon(nullptr, 0);
    GlobalTest::TearDown();
  }


  // The system texts 0 to 7: text 1 the play-time format, 3 the fixed
  // heading, 4 to 7 the difficulty names.
  void SystemTexts(const char* playTime) {
    dir_.Write(lang_.Relative("text/strSystem.dbin"),
               MakeTextDbin({"t0", playTime, "t2", "Special", "Easy", "Normal", "Hard", "Nightmare"}, true));
    LoadSystemText(lang_);
  }

  // The subtitle and detail an autosave slot's info.txt holds after the
  // texts were built.
  std::pair<std::string, std::string> SavedTexts() {
    uint8_t image[64] = {};
    EXPECT_EQ(SaveDataRequest(0, image, sizeof(image), 1), 1);
    const std::vector<uint8_t> info = dir_.Read("game/auto0001/info.txt");
    EXPECT_EQ(info.size(), 1299u);
    if (info.size() != 1299u) return {};
    const auto* text = reinterpret_cast<const char*>(info.data());
    EXPECT_STREQ(text, "Quilmarion");
    return {text + 128, text + 256};
  }

  // A character of the party member with its name and level.
  void PartyMember(int32_t member, CCharMgr& character, const char* name, int16_t level, bool inParty = true) {
    PartyCharacterSlot& entry = game->partyChars.entries[member];
    std::strncpy(reinterpret_cast<char*>(entry.params), name, sizeof(entry.params) - 1);
    entry.character = &character;
    character.GetStatus()->level = level;
    game->flags.words[413 + member] = inParty ? 1 : 0;
  }

  void ResetAutosave() {
    CGame& f = *game;
    f.autosaveTimer = 0.0f;
    f.autosaveDelay = 0.0f;
    f.autosaveState = kAutosaveIdle;
  }

  // Ticks until the autosave leaves its idle state, at most `limit`.
  int32_t TicksToStart(int32_t limit) {
    for (int32_t n = 1; n <= limit; ++n) {
      game->AutosaveTimerTick();
      if (game->autosaveState != kAutosaveIdle) return n;
    }
    return -1;
  }

  GameMain* scene = nullptr;
  TestLangPath lang_{dir_.Path()};
};

// ---- the autosave --------------------------------------------------------------------

TEST_F(SaveRequestsTest, TheAutosaveStartsTenTicksAfterItsIntervalOnceAllowed) {
  ResetFrameStepValues();  // 30 frames a second: one tick a frame
  game->autosaveAllowed = 1;
  GetSystemData().SetByte(kSysAutosave, 0);
  EXPECT_EQ(TicksToStart(30000), -1) << "off while the setting is 0";
  EXPECT_EQ(game->autosaveTimer, 0.0f) << "and no time counted";

  const struct {
    uint8_t setting;
    int32_t ticks;
  } cases[] = {{1, 1810}, {2, 9010}, {3, 27010}, {9, 1810}};
  for (const auto& c : cases) {
    GetSystemData().SetByte(kSysAutosave, c.setting);
    ResetAutosave();
    EXPECT_EQ(TicksToStart(30000), c.ticks) << int{c.setting};
    EXPECT_EQ(game->autosaveState, kAutosaveSnapshot);
    EXPECT_EQ(game->autosaveCapture, 1);
    EXPECT_EQ(game->autosaveDelay, 0.0f);
  }

  // Time runs on while play does not allow it; it starts 11 ticks after
  // play allows it again.
  GetSystemData().SetByte(kSysAutosave, 1);
  ResetAutosave();
  game->autosaveAllowed = 0;
  EXPECT_EQ(TicksToStart(2500), -1);
  game->autosaveAllowed = 1;
  EXPECT_EQ(TicksToStart(100), 11);
  EXPECT_EQ(game->thumbnailTexture, -1) << "no thumbnail without settings byte 43";
  GetSystemData().SetByte(kSysAutosave, 0);
}

TEST_F(SaveRequestsTest, AnythingUnderWayHoldsTheAutosave) {
  GetSystemData().SetByte(kSysAutosave, 1);
  game->autosaveAllowed = 1;
  struct Holder {
    const char* what;
    std::function<void(int32_t)> set;
  };
  const Holder holders[] = {
      {"a busy save worker", [&](int32_t on) { game->saveBusy = on; }},
      {"a game state", [&](int32_t on) { game->GameStateWord = on; }},
      {"a pending scene change", [&](int32_t on) { game->sceneChangeRequest = on; }},
      {"the event lock", [&](int32_t on) { scene->eventLock = static_cast<uint8_t>(on); }},
  };
  for (const Holder& h : holders) {
    ResetAutosave();
    game->autosaveTimer = 1800.0f;
    h.set(1);
    EXPECT_EQ(TicksToStart(200), -1) << h.what;
    EXPECT_EQ(game->autosaveDelay, 0.0f) << h.what;
    h.set(0);
    EXPECT_EQ(TicksToStart(200), 11) << h.what;
  }
  GetSystemData().SetByte(kSysAutosave, 0);
}

TEST_F(SaveRequestsTest, TheAutosaveWalksItsStatesThroughTheFrames) {
  ASSERT_TRUE(Frame());
  game->InstallTestScene();
  GetSystemData().SetByte(kSysAutosave, 1);
  GetSystemData().SetByte(kSysAutosaveIcon, 1);
  std::vector<uint32_t> seen;  // the state each tick finds
  log.on_calc = [&] {
    seen.push_back(game->autosaveState);
    game->AllowAutosave(1);
  };
  scene->PlayTimeTicks = 4321;
  game->autosaveTimer = 1800.0f;
  for (int32_t frame = 0; frame < 10; ++frame) ASSERT_TRUE(Frame());
  EXPECT_EQ(game->autosaveState, kAutosaveIdle);
  EXPECT_FLOAT_EQ(game->autosaveDelay, 10.0f);

  // The eleventh tick starts it; the frame's end builds the snapshot.
  ASSERT_TRUE(Frame());
  EXPECT_EQ(game->autosaveState, kAutosaveThumbnail);
  EXPECT_NE(game->thumbnailTexture, -1) << "the menu background was captured";
  EXPECT_EQ(LoadLe32(game->autosaveBuffer), 0x900u);
  EXPECT_GT(scene->PlayTimeTicks, 4321u);
  EXPECT_EQ(LoadLe32(game->autosaveBuffer + 4444), scene->PlayTimeTicks) << "the play time at the snapshot";
  EXPECT_FALSE(std::filesystem::exists(dir_ / "game/auto0001"));

  // The next tick encodes the thumbnail, the next frame's end saves.
  ASSERT_TRUE(Frame());
  EXPECT_EQ(seen[10], kAutosaveIdle);
  EXPECT_EQ(seen[11], kAutosaveThumbnail);
  EXPECT_EQ(game->autosaveState, kAutosaveIdle);
  EXPECT_EQ(game->autosaveTimer, 0.0f);
  EXPECT_EQ(game->autosaveCapture, 0);
  EXPECT_GT(game->autoIconEncoded, 0u);
  const std::vector<uint8_t> saved = dir_.Read("game/auto0001/SAVEDATA.DAT");
  ASSERT_EQ(saved.size(), 819200u);
  EXPECT_TRUE(SaveSumsMatch(saved.data(), 819200));
  EXPECT_EQ(LoadLe32(saved.data()), 0x900u);
  const std::vector<uint8_t> icon = dir_.Read("game/auto0001/icon0.png");
  ASSERT_EQ(icon.size(), game->autoIconEncoded);
  platform::image::PngImage png;
  ASSERT_TRUE(png.OpenMemory(icon.data(), icon.size()));
  EXPECT_EQ(png.Width(), 256u);
  EXPECT_EQ(png.Height(), 144u);
  png.Close();

  // The next autosave goes to the next folder once the interval has passed.
  ASSERT_TRUE(Frame());
  EXPECT_EQ(game->autosaveState, kAutosaveIdle);
  EXPECT_FLOAT_EQ(game->autosaveTimer, 1.0f);
  GetSystemData().SetByte(kSysAutosave, 0);
  GetSystemData().SetByte(kSysAutosaveIcon, 0);
}

TEST_F(SaveRequestsTest, WithoutItsBuffersTheAutosaveGoesWithoutThem) {
  GetSystemData().SetByte(kSysAutosaveIcon, 1);
  CGame& f = *game;
  uint8_t* image = f.autosaveBuffer;
  uint8_t* icon = f.autoIcon;

  // No snapshot buffer: this autosave is skipped and the timer starts over.
  f.autosaveBuffer = nullptr;
  f.autosaveState = kAutosaveSnapshot;
  f.autosaveTimer = 1900.0f;
  game->AutosaveStep();
  EXPECT_EQ(f.autosaveState, kAutosaveIdle);
  EXPECT_EQ(f.autosaveTimer, 0.0f);
  f.autosaveBuffer = image;

  // No thumbnail buffer: the save goes without a thumbnail.
  f.autoIcon = nullptr;
  f.autoIconEncoded = 0;
  f.autosaveState = kAutosaveThumbnail;
  game->AutosaveTimerTick();  // byte 37 is 0: nothing at all
  EXPECT_EQ(f.autosaveState, kAutosaveThumbnail);
  GetSystemData().SetByte(kSysAutosave, 1);
  game->AutosaveTimerTick();
  EXPECT_EQ(f.autosaveState, kAutosaveSave);
  game->AutosaveStep();
  EXPECT_EQ(f.autosaveState, kAutosaveIdle);
  EXPECT_EQ(dir_.Read("game/auto0001/SAVEDATA.DAT").size(), 819200u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "game/auto0001/icon0.png"));
  f.autoIcon = icon;
  GetSystemData().SetByte(kSysAutosave, 0);
  GetSystemData().SetByte(kSysAutosaveIcon, 0);
}

// A save the player has open in the slot dialog when the autosave is due to
// hand its snapshot over: the player's save is written first, with the
// dialog run to its end, and the autosave follows once the worker is idle,
// with its own texts.
TEST_F(SaveRequestsTest, TheAutosaveWaitsForTheSaveUnderWay) {
  RecordingSaveDialogHost host;
  SetSaveTitles(&host);
  ResetLastSaveSlot();
  SystemTexts("%d:%02d:%02d");
  std::strcpy(scene->mapName, "Port");
  GetSystemData().SetByte(kSysAutosave, 1);
  std::vector<uint8_t> snapshot(819200, 0x11);
  game->SaveToSlot(snapshot.data(), 819200);
  ASSERT_EQ(SaveWorkerState(), kSaveOpSave);
  std::memset(game->autosaveBuffer, 0x22, 819200);
  game->autosaveState = kAutosaveSave;
  game->autosaveTimer = 1800.0f;

  for (int frame = 0; frame < 3; ++frame) {
    game->AutosaveStep();
    EXPECT_EQ(game->autosaveState, kAutosaveSave) << "waits " << frame;
    EXPECT_EQ(SaveWorkerState(), kSaveOpSave) << "the player's save stays pending";
    EXPECT_TRUE(IsSaveDialogOpen());
    game->CountPlayTime(1);  // the dialog opens, then waits for a choice
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "game/auto0001"));

  // Enter on slot 1, Enter to confirm, and the dialog's closing frames.
  host.Press("Enter");
  for (int frame = 0; frame < 8 && SaveWorkerState() != kSaveOpNone; ++frame) game->CountPlayTime(1);
  host.ClearInput();
  ASSERT_EQ(SaveWorkerState(), kSaveOpNone);
  EXPECT_FALSE(IsSaveDialogOpen());
  EXPECT_TRUE(host.textures.empty()) << "the dialog gave back its textures";
  const std::vector<uint8_t> saved = dir_.Read("game/slot0001/SAVEDATA.DAT");
  ASSERT_EQ(saved.size(), 819200u);
  EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end() - 8), std::vector<uint8_t>(819192, 0x11));

  // The player's texts replaced the autosave's in the worker: they are made again.
  scene->PlayTimeTicks = (2 * 60 + 5) * 30;
  game->AutosaveStep();
  EXPECT_EQ(game->autosaveState, kAutosaveIdle);
  EXPECT_EQ(game->autosaveTimer, 0.0f);
  const std::vector<uint8_t> autosaved = dir_.Read("game/auto0001/SAVEDATA.DAT");
  ASSERT_EQ(autosaved.size(), 819200u);
  EXPECT_EQ(std::vector<uint8_t>(autosaved.begin(), autosaved.end() - 8), std::vector<uint8_t>(819192, 0x22));
  const std::vector<uint8_t> info = dir_.Read("game/auto0001/info.txt");
  ASSERT_EQ(info.size(), 1299u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data()) + 256), "0:02:05\n");
  SetSaveTitles(nullptr);
}

// ---- play time and the worker's step ------------------------------------------

TEST_F(SaveRequestsTest, PlayTimeCountsOnThePulseUpToItsLimit) {
  CCharMgr leader;
  leader.typeCode = 3;
  game->ControlledCharacter = &leader;
  const struct {
    uint32_t start;
    uint32_t pulse;
    int32_t ticks;
    uint32_t after;
  } cases[] = {{0, 1, 2, 2}, {0, 0, 2, 0}, {kLimit - 1, 1, 4, kLimit}, {kLimit, 1, 1, kLimit}, {100, 1, 32, 132}};
  for (const auto& c : cases) {
    scene->PlayTimeTicks = c.start;
    game->charTime[2] = c.start;
    game->flags.words[4984] = c.start;
    game->time.measured_pulse = c.pulse;
    game->CountPlayTime(c.ticks);
    EXPECT_EQ(scene->PlayTimeTicks, c.after) << c.start << " + " << c.ticks;
    EXPECT_EQ(game->charTime[2], c.after) << "the leader's kind counts alike";
    EXPECT_EQ(game->flags.words[4984], c.after) << "and its statistics word";
  }
  EXPECT_EQ(scene->characterFrames[2], 5u) << "the scene's counter of the kind, once a frame";
  EXPECT_EQ(scene->generalFrames, 5u);

  leader.typeCode = 7;
  game->charTime[2] = 0;
  game->CountPlayTime(1);
  EXPECT_EQ(game->charTime[2], 0u) << "kinds above 6 keep no time";
  EXPECT_EQ(scene->generalFrames, 6u);
  game->ControlledCharacter = nullptr;
}

TEST_F(SaveRequestsTest, AFinishedRequestGivesBackItsBuffersUnlessALoadIsToBeApplied) {
  // A dialog load that closes without a choice: the buffer goes.
  game->LoadFromSlot(3);
  ASSERT_NE(game->loadBuffer, nullptr);
  EXPECT_EQ(SaveWorkerState(), kSaveOpLoad);
  game->CountPlayTime(1);
  EXPECT_EQ(SaveWorkerState(), kSaveOpNone);
  EXPECT_EQ(game->saveBusy, 0);
  EXPECT_EQ(game->sceneChangeRequest, 0);
  EXPECT_EQ(game->loadBuffer, nullptr);

  // A load that arrives: the scene change waits for it with the buffer.
  std::vector<uint8_t> image(819200, 0x5A);
  ASSERT_EQ(SaveRequestSave(0, image.data(), 819200, 0, 7, false), 1);
  ASSERT_EQ(SaveWorker(0), kSaveDone);
  game->loadBuffer = static_cast<uint8_t*>(MemAllocBack(819200, "LoadTemp"));
  ASSERT_EQ(SaveRequestLoad(0, game->loadBuffer, 819200, 0, 7), 1);
  game->CountPlayTime(1);
  EXPECT_EQ(game->sceneChangeRequest, 1);
  ASSERT_NE(game->loadBuffer, nullptr);
  EXPECT_EQ(game->loadBuffer[0], 0x5A);
  game->sceneChangeRequest = 0;
  game->CountPlayTime(1);
  EXPECT_EQ(game->loadBuffer, nullptr) << "once the change is taken";

  // The slot list is a dialog load of its own buffer: closed without a
  // choice, nothing is asked of the scene and the buffer goes.
  game->OpenSaveSlotList();
  ASSERT_NE(game->loadBuffer, nullptr);
  EXPECT_EQ(MemBlockBytes(game->loadBuffer), 819200u);
  EXPECT_EQ(SaveWorkerState(), kSaveOpLoad);
  game->CountPlayTime(1);
  EXPECT_EQ(game->sceneChangeRequest, 0);
  EXPECT_EQ(game->loadRequest, 0);
  EXPECT_EQ(game->loadBuffer, nullptr);
}

// ---- the slot's text and thumbnail ---------------------------------------------

TEST_F(SaveRequestsTest, TheSlotTextHasTheHeadingThePlayTimeAndALinePerMember) {
  SystemTexts("%d:%02d:%02d");
  std::strcpy(scene->mapName, "Port");
  scene->PlayTimeTicks = (3600 + 2 * 60 + 3) * 30;
  CCharMgr a, b, c, away, gone;
  PartyMember(0, a, "Ana", 3);
  PartyMember(1, b, "Bo", 12);
  PartyMember(2, away, "Dee", 40, false);  // not in the party
  PartyMember(3, c, "Cyrilla", 99);
  game->partyChars.entries[4].params[0] = 'E';  // in the party without a character
  game->flags.words[413 + 4] = 1;
  game->BuildSaveInfo(1);
  const auto [subtitle, detail] = SavedTexts();
  EXPECT_EQ(subtitle, "\x81\x75Port\x81\x76 Normal");
  // A full-width space and the name, blanks up to 16 bytes, the level.
  const auto line = [](const std::string& name, const char* level) {
    return "\x81\x40" + name + std::string(14 - name.size(), ' ') + "LV " + level + "\n";
  };
  EXPECT_EQ(detail, "1:02:03\n" + line("Ana", "3") + line("Bo", "12") + line("Cyrilla", "99"));

  // The special play mode's fixed heading.
  game->specialPlayMode = 1;
  game->flags.words[404] = 0x2;
  game->BuildSaveInfo(1);
  EXPECT_EQ(SavedTexts().first, "Special");
  for (PartyCharacterSlot& e : game->partyChars.entries) e = PartyCharacterSlot{};
}

TEST_F(SaveRequestsTest, ThePlayTimeTextMustBeAFormatOfThreeNumbers) {
  scene->PlayTimeTicks = (3600 + 2 * 60 + 3) * 30;
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"%d h %02d m %02d s", "1 h 02 m 03 s"},
      {"%u%%%x:%o", "1%2:3"},
      {"%s:%d:%d", "1:02:03"},
      {"%d:%d", "1:02:03"},
      {"%d:%d:%d:%d", "1:02:03"},
      {"%lld:%d:%d", "1:02:03"},
      {"%*d:%d:%d", "1:02:03"},
      {"%d:%d:%n", "1:02:03"},
      {"time", "1:02:03"},
  };
  for (const auto& c : cases) {
    SystemTexts(c.text);
    game->BuildSaveInfo(1);
    const std::string detail = SavedTexts().second;
    EXPECT_EQ(detail.substr(0, detail.find('\n')), c.line) << c.text;
    FreeTextDbs();
  }
}

TEST_F(SaveRequestsTest, AThumbnailOfASmallTextureIsBlackBeyondIt) {
  // A texture of 4 x 2 pixels, blue, green, red planes: red 10 + x, green
  // 20 + y, blue 30.
  uint8_t planes[4 * 2 * 3];
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = planes + 3 * (4 * y + x);
      p[0] = 30;
      p[1] = static_cast<uint8_t>(20 + y);
      p[2] = static_cast<uint8_t>(10 + x);
    }
  const int32_t slot = global->tex_mgr.Create("tinyshot", 4, 2, planes, nullptr, 0, 0);
  ASSERT_GE(slot, 0);
  for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(Frame());  // no longer in the device's use

  std::vector<uint8_t> png(147456);
  EXPECT_EQ(game->EncodeSaveIcon(png.data(), static_cast<int32_t>(png.size())), 0) << "no thumbnail texture";
  game->thumbnailTexture = slot;
  const int32_t size = game->EncodeSaveIcon(png.data(), static_cast<int32_t>(png.size()));
  ASSERT_GT(size, 0);
  platform::image::PngImage image;
  ASSERT_TRUE(image.OpenMemory(png.data(), static_cast<size_t>(size)));
  ASSERT_EQ(image.Width(), 256u);
  ASSERT_EQ(image.Height(), 144u);
  std::vector<uint32_t> argb(256 * 144);
  ASSERT_TRUE(image.DecodeArgb(argb.data(), 256));
  EXPECT_EQ(argb[0], 0xFF0A141Eu);
  EXPECT_EQ(argb[3], 0xFF0D141Eu);
  EXPECT_EQ(argb[256 + 2], 0xFF0C151Eu);
  EXPECT_EQ(argb[4], 0xFF000000u) << "right of the texture";
  EXPECT_EQ(argb[2 * 256], 0xFF000000u) << "below it";
  EXPECT_EQ(argb.back(), 0xFF000000u);

  // A manual save hands it to the worker; the special play mode does not.
  game->BuildSaveInfo(0);
  EXPECT_NE(global->save_icon, nullptr);
  EXPECT_GT(global->save_icon_size, 0u);
  game->specialPlayMode = 1;
  game->BuildSaveInfo(0);
  EXPECT_EQ(global->save_icon, nullptr);
  game->specialPlayMode = 0;
  game->BuildSaveInfo(0);
  game->CountPlayTime(1);
  EXPECT_EQ(global->save_icon, nullptr) << "given back once the worker is idle";
  global->tex_mgr.Release(slot, 1);
}

// The icon is made of the save icon the draw scaled from the capture, not
// of the capture's own top-left corner; while that icon waits to be drawn
// the capture serves.
TEST_F(SaveRequestsTest, TheThumbnailIsTheScaledIconOnceItIsDrawn) {
  const auto plain = [this](const char* name, uint8_t red) {
    uint8_t planes[2 * 2 * 3];
    for (int i = 0; i < 4; ++i) {
      planes[3 * i] = 0;
      planes[3 * i + 1] = 0;
      planes[3 * i + 2] = red;
    }
    return global->tex_mgr.Create(name, 2, 2, planes, nullptr, 0, 0);
  };
  const int32_t shot = plain("shot", 40), icon = plain("icon", 200);
  ASSERT_GE(shot, 0);
  ASSERT_GE(icon, 0);
  for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(Frame());
  game->thumbnailTexture = shot;
  UserRenderTarget* const kept = game->iconTarget;
  UserRenderTarget target{};
  target.color_slot = icon;
  game->iconTarget = &target;
  const struct {
    int32_t iconSlot, pending;
    uint32_t corner;
  } cases[] = {{icon, 0, 0xFFC80000u}, {icon, 1, 0xFF280000u}, {-1, 0, 0xFF280000u}};
  for (const auto& c : cases) {
    game->captureState[0] = c.iconSlot;
    game->captureState[1] = c.pending;
    std::vector<uint8_t> png(147456);
    const int32_t size = game->EncodeSaveIcon(png.data(), static_cast<int32_t>(png.size()));
    ASSERT_GT(size, 0);
    platform::image::PngImage image;
    ASSERT_TRUE(image.OpenMemory(png.data(), static_cast<size_t>(size)));
    std::vector<uint32_t> argb(256 * 144);
    ASSERT_TRUE(image.DecodeArgb(argb.data(), 256));
    EXPECT_EQ(argb[0], c.corner) << c.iconSlot << " " << c.pending;
  }
  game->iconTarget = kept;
  game->thumbnailTexture = -1;
  game->captureState[0] = -1;
  global->tex_mgr.Release(shot, 1);
  global->tex_mgr.Release(icon, 1);
}

}  // namespace
