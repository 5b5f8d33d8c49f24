// Message texts and choices from scripts: the input's parts as a name and
// three lines through MsgWinSetText (each window) and MsgWinSetSpeaker (the
// talk window), then 300 ticks of MsgWinUpdate with keys pressed and held
// as the last part's bytes say, MsgWinFindTag for every byte value and
// MsgWinLayout; the same parts as choices through ScriptMenuAdd. The
// reveal never passes the end of the text and the texts stay terminated.
// The F tags' pictures do not load here (their paths are still made).
//
// Input: name, line 1, line 2, line 3 and the key bytes, as parts.
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/harness.h"
#include "fuzz/input_world.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/input/key_codes.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "tests/support/test_game.h"
#include "ui/msg_window.h"
#include "ui/script_menu.h"

namespace {

namespace pin = platform::input;

// The windows' own texture loads; no picture does.
class NoPictures final : public CTexMgr {
public:
  TexSlot LoadFile(const char* path, int32_t, int32_t) override {
    return std::strstr(path, "/visual/") != nullptr ? -1 : 7;
  }
};

TestGame* g_world = nullptr;
NoPictures g_pictures;

constexpr uint8_t kKeys[] = {pin::DIK_C, pin::DIK_X, pin::DIK_E, pin::DIK_Q};  // Enter, Back, PageR, PageL

bool Terminated(const char* bytes, size_t size) { return std::memchr(bytes, 0, size) != nullptr; }

void CheckWindow(const MsgWindow& w) {
  FuzzCheck(Terminated(w.text, sizeof w.text), "a text without its terminator");
  FuzzCheck(Terminated(w.name, sizeof w.name), "a name without its terminator");
  FuzzCheck(Terminated(w.nameOverride, sizeof w.nameOverride), "a name override without its terminator");
  FuzzCheck(w.cursor == 999 || w.cursor <= std::strlen(w.text), "the reveal went past the end of the text");
  FuzzCheck(w.openProgress >= 0.0f && w.openProgress <= 9.0f, "the opening left 0..9");
}

}  // namespace

void FuzzSetUp() {
  SetUpInputWorld();
  GetPathRing().SetBaseFolder(std::string(kFuzzFolder, sizeof kFuzzFolder - 2).c_str());
  static TestGame world;
  g_world = &world;
}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(FuzzJoin({"Name", "Hello #30Wthere", "#RAll at once#R", "#5F#7F#12Vend", "\x01\x02\x03\x04"}));
  seeds.Add(FuzzJoin({"\x82\xa0\x82\xa2", "#f#3Mwide", "#150pplaced", "cut #12", "\x01\x01\x05"}));
  seeds.Add(FuzzJoin({" ", "\x81#7M", "#-5Wx\x82", "", "\x04\x04\x04\x08"}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  ResetInputWorld();
  StartInputWorld();
  SetMeasuredFrameRate(30.0f);
  const auto parts = FuzzParts(data, size, 5);
  const std::string name(parts[0]), line1(parts[1]), line2(parts[2]), line3(parts[3]);
  const std::string_view keys = parts[4];

  CGame& game = *g_world->game;
  GameMain& scene = *g_world->main;
  for (int32_t i = 0; i < kMessageWindows; ++i) MsgWinInit(&scene.messageWindows[i], i, &g_pictures);
  EventStillInit(&scene.eventStill, &g_pictures);
  for (int32_t i = 0; i < kMessageWindows; ++i)
    MsgWinSetText(&scene.messageWindows[i], name.c_str(), line1.c_str(), line2.c_str(),
                  line3.empty() ? nullptr : line3.c_str(), static_cast<int32_t>(line3.size() & 1));
  MsgWinSetSpeaker(&scene.messageWindows[0], nullptr, line1.c_str(), nullptr, line2.c_str(), 0);
  MsgWinSetName(&scene.messageWindows[0], name.c_str());
  scene.messageWindows[1].inputLock = static_cast<float>(name.size() & 31);
  if (!name.empty()) scene.messageWindows[0].prompt = 1;

  for (int32_t tick = 0; tick < 300; ++tick) {
    const uint8_t bits = keys.empty() ? 0 : static_cast<uint8_t>(keys[static_cast<size_t>(tick) % keys.size()]);
    for (size_t k = 0; k < std::size(kKeys); ++k) pin::Headless().keys[kKeys[k]] = (bits >> k) & 1 ? 0x80 : 0;
    PollInputWorld();
    game.EventStateBits = (bits & 0x10) != 0 ? 0x9u : 0u;
    for (MsgWindow& w : scene.messageWindows) {
      MsgWinUpdate(&w);
      CheckWindow(w);
    }
  }
  for (MsgWindow& w : scene.messageWindows) {
    for (int32_t letter = 0; letter < 256; ++letter) {
      int32_t value = 0;
      MsgWinFindTag(&w, static_cast<char>(letter), &value);
    }
    MsgWinRect rect{};
    MsgWinLayout(&w, &rect);
    int32_t icon[4];
    MsgWinPromptRect(&w, rect, icon);
    MsgWinShowsNamePlate(&w);
  }

  ScriptMenu& menu = game.scriptMenu;
  ScriptMenuReset(&menu);
  for (const std::string_view part : parts) {
    ScriptMenuAdd(&menu, std::string(part).c_str(), static_cast<int32_t>(part.size()));
    FuzzCheck(Terminated(menu.choiceText[menu.count - 1], kScriptMenuTextBytes), "a choice without its terminator");
  }
  while (menu.count < kScriptMenuItems) ScriptMenuAdd(&menu, line1.c_str(), menu.count);
  FuzzCheck(ScriptMenuAdd(&menu, line1.c_str(), 0) == 0 && menu.count == kScriptMenuItems, "a choice past 24");
  FuzzCheck(scene.eventStill.texture == -1, "a picture that did not load is shown");
  DestroyInput();
}
