// A harness for menus on the game scene in play (GameSceneTest): a leader,
// the frame step 1.0, the C runtime's generator seeded, the manual clock and
// the headless backends. Menus are opened by name through
// GameMain::OpenMenuWindow; until the factory reads the layout table, a test
// defines what a name builds (DefineMenu), and other names give plain
// windows.
//
// A tick: the actions pressed, held and released by name reach the keyboard,
// the input is polled, the pointer mode, wheel, drag and region hits of the
// tick are applied (a hit goes through the scene's hit handler, only to an
// enabled region, before the scene's update as the touch update sends it),
// the scene's update runs (its window branch while a menu is current), then
// DrawAllWindows. Each tick logs the sound effects played, the deferred
// releases queued (kinds 3, 24 and 40) and the system dialogs shown, which are
// answered from a queue (1 when it is empty; every dialog of one tick gets the
// same answer). Dump() tells the current window, the stack and the window
// tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "actor/touch_handler.h"
#include "field/system_dialog.h"
#include "input/key_binding.h"
#include "input/touch_panel.h"
#include "input/touch_region.h"
#include "platform/crt.h"
#include "platform/os.h"
#include "shell/frame_step.h"
#include "tests/support/dialog_answer.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/played_sounds.h"
#include "tests/support/window_params.h"
#include "ui/window_draw.h"
#include "ui/window_pool.h"

class MenuHarness : public GameSceneTest {
public:
  static constexpr uint32_t kSeed = 1;
  static constexpr uint64_t kClockStart = 1000000;  // µs
  static constexpr uint64_t kTickMicros = 33333;

  struct Deferred {
    int32_t tick;
    uint32_t kind;     // 3 a texture slot, 24 a head popup, 40 a model node
    uintptr_t value;   // kind 3: the texture slot; otherwise the queued value
    bool operator==(const Deferred&) const = default;
  };
  struct Dialog {
    int32_t tick;
    std::string message;
    int32_t answer;
    bool operator==(const Dialog&) const = default;
  };
  struct Sound {
    int32_t tick;
    int32_t id;
    bool operator==(const Sound&) const = default;
  };
  // Builds the window a name opens at (x, y); null: no such menu.
  using MenuBuilder = std::function<CKrQuiWindowBase*(float x, float y)>;

protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    platform::UseManualClock(true, kClockStart);
    // Ticks of the game's own rate, whatever an earlier test measured: the
    // sounds' replay guards run out once a tick.
    ResetFrameStepValues();
    DecodeFrameRate();
    crt::srand(kSeed);
    AddLeader();
    sounds_.emplace(game.soundTable);
    blocks_.emplace(game, [this](const char* name, float x, float y) { return MakeBlock(name, x, y); });
    SystemDialogLastText[0] = '\0';
  }

  // The game's menus come from its layout table again, not the harness's.
  void UseLayoutTable() { blocks_.reset(); }

  void TearDown() override {
    blocks_.reset();
    StopDialogAnswers();
    sounds_.reset();
    for (uint8_t code : KeysDown()) SetKey(code, false);
    game.global->gesture.pointerMode = 0;
    platform::UseManualClock(false);
    GameSceneTest::TearDown();
  }

  // ---- menus ----

  void DefineMenu(const std::string& name, MenuBuilder build) { menus_[name] = std::move(build); }
  // A menu of plain windows: the block (named by the definition and placed
  // where the opener asks) with one part per block.
  void DefineMenu(const std::string& name, const WindowBlock& menu, std::vector<WindowBlock> parts) {
    menus_[name] = [name, menu, parts](float x, float y) -> CKrQuiWindowBase* {
      WindowBlock block = menu;
      return MakeMenu(block.Name(name.c_str()).At(x, y), parts);
    };
  }

  // Opens the menu as the play step does: the opener of the game scene,
  // then the current window kind and the menu mode 2.
  CKrQuiWindowBase* Open(const char* name, int32_t replace = 0, int32_t keepShown = 0) {
    CKrQuiWindowBase* window = main.OpenMenuWindow(name, 0.0f, 0.0f, replace, nullptr, keepShown);
    if (window != nullptr) {
      main.windowKind = kWindowKindMenu;
      main.menuOpen = 2;
    }
    return window;
  }

  // ---- input of the next tick ----

  // Down for the next tick only, as a key press of one tick.
  void PressAction(const char* action) { pressed_.insert(action); }
  // Down from the next tick until released.
  void HoldAction(const char* action) { held_.insert(action); }
  void ReleaseAction(const char* action) { held_.erase(action); }
  // Kept until changed; a pressed or held action clears it, as key input
  // does, and a hit, drag or wheel sets it, as the mouse does.
  void SetPointerMode(bool on) { pointerMode_ = on; }
  void Wheel(int32_t delta) {
    Devices().wheel += delta;
    pointerMode_ = true;
  }
  // The drag of the next tick: its state (kGestureBegan ...), where it is and
  // how far it moved during the tick, in touch units.
  void Drag(uint32_t state, float x, float y, float dx, float dy) {
    drag_ = {state, x, y, dx, dy};
    pointerMode_ = true;
  }
  // A hit on a region in the next tick, through the scene's hit handler.
  void Touch(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
    touches_.push_back({tick_, regionId, event, state, value});
    pointerMode_ = true;
  }
  // A click on a region: a drag that begins on it in the next tick and ends
  // in the one after.
  void Tap(int32_t regionId) {
    touches_.push_back({tick_, regionId, kGestureDrag, kGestureBegan, 0});
    touches_.push_back({tick_ + 1, regionId, kGestureDrag, kGestureEnded, 0});
    pointerMode_ = true;
  }
  void AnswerDialogs(std::initializer_list<int32_t> answers) { answers_.insert(answers_.end(), answers); }

  // The first keyboard key bound to the action.
  static uint8_t KeyOf(const std::string& action) {
    for (int32_t slot = 0; slot < 3; ++slot) {
      uint8_t kind = 0;
      uint32_t code = 0;
      if (GetKeyBinding(action.c_str(), slot, &kind, &code, 0) && kind == 1) return static_cast<uint8_t>(code);
    }
    ADD_FAILURE() << "no key is bound to " << action;
    return 0;
  }

  // ---- ticks ----

  void Tick(int32_t n = 1) {
    for (int32_t i = 0; i < n; ++i) OneTick();
  }
  // Ticks until the pool holds `count` windows, at most `limit` ticks (the
  // fades, releases and deletions of a closed tree); the count reached.
  uint32_t TickUntilPoolHolds(uint32_t count, int32_t limit = 40) {
    for (int32_t i = 0; i < limit && WindowPoolCount() != count; ++i) OneTick();
    return WindowPoolCount();
  }
  int32_t TickCount() const { return tick_; }

  // ---- what happened ----

  const std::vector<Sound>& Sounds() const { return soundLog_; }
  std::vector<int32_t> SoundIds() const {
    std::vector<int32_t> ids;
    for (const Sound& s : soundLog_) ids.push_back(s.id);
    return ids;
  }
  const std::vector<Deferred>& DeferredReleases() const { return deferredLog_; }
  const std::vector<Dialog>& Dialogs() const { return dialogLog_; }
  void ClearLogs() {
    soundLog_.clear();
    deferredLog_.clear();
    dialogLog_.clear();
  }

  CKrQuiWindowBase* Current() const {
    return main.windowKind == kWindowKindMenu ? static_cast<CKrQuiWindowBase*>(main.window) : nullptr;
  }
  // The first pooled window of the name; null when none.
  static CKrQuiWindowBase* FindWindow(const char* name) {
    for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
      if (std::strcmp(WindowPoolAt(i)->params.name, name) == 0) return WindowPoolAt(i);
    }
    return nullptr;
  }

  // The current window, the stack and every pooled window, each tree from
  // its top: name, created, the wanted states with their fades, the marks,
  // alpha and the rectangle drawn last.
  std::string Dump() const {
    std::string out = "current: ";
    out += Current() != nullptr ? Current()->params.name : "-";
    out += "\nstack:";
    for (int32_t i = 0; i < main.windowStackCount; ++i) {
      const auto* w = static_cast<const CKrQuiWindowBase*>(main.windowStack[i]);
      out += " ";
      out += w != nullptr ? w->params.name : "(null)";
    }
    out += "\npool: " + std::to_string(WindowPoolCount()) + "\n";
    std::set<const CKrQuiWindowBase*> shown;
    for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
      const CKrQuiWindowBase* w = WindowPoolAt(i);
      if (w->parent == nullptr) DumpTree(w, 0, &shown, &out);
    }
    for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
      const CKrQuiWindowBase* w = WindowPoolAt(i);
      if (shown.count(w) == 0) {
        out += "(not in its parent's slots) ";
        DumpTree(w, 0, &shown, &out);
      }
    }
    return out;
  }

private:
  struct PendingTouch {
    int32_t tick;
    int32_t id;
    int32_t event;
    uint32_t state;
    uint32_t value;
  };
  struct PendingDrag {
    uint32_t state;
    float x, y, dx, dy;
  };

  CKrQuiWindowBase* MakeBlock(const char* name, float x, float y) {
    const auto found = menus_.find(name);
    if (found != menus_.end()) return found->second(x, y);
    return MakeWindow(WindowBlock(name).At(x, y));
  }

  std::set<uint8_t> KeysDown() const {
    std::set<uint8_t> keys;
    for (const std::string& a : held_) keys.insert(KeyOf(a));
    for (const std::string& a : pressed_) keys.insert(KeyOf(a));
    return keys;
  }

  void OneTick() {
    const std::set<uint8_t> down = KeysDown();
    for (uint8_t code : down) SetKey(code, true);
    if (!down.empty()) pointerMode_ = false;
    platform::AdvanceManualClock(kTickMicros);
    PollInput();

    TouchGesture& gesture = game.global->gesture;
    gesture.pointerMode = pointerMode_ ? 1 : 0;
    gesture.dragState = drag_.state;
    gesture.touchX = drag_.x;
    gesture.touchY = drag_.y;
    gesture.dragDX = drag_.dx;
    gesture.dragDY = drag_.dy;
    if (drag_.state == kGestureBegan) {
      gesture.dragStartX = drag_.x;
      gesture.dragStartY = drag_.y;
    }
    drag_ = {};
    for (const PendingTouch& t : touches_) {
      if (t.tick != tick_) continue;
      const TouchRegion* region = FindTouchRegion(t.id);
      if (region == nullptr || region->enabled == 0) continue;
      if (t.event == kGestureDrag && t.state == kGestureBegan) gesture.dragRegionId = t.id;
      gesture.hitRegionId = t.id;
      DispatchTouch(t.id, region->param, t.event, t.state, t.value);
    }
    std::erase_if(touches_, [this](const PendingTouch& t) { return t.tick <= tick_; });

    // A dialog runs its own polls inside the tick: they see the answer's key.
    const int32_t answer = answers_.empty() ? 1 : answers_.front();
    ScriptDialogAnswers(answer);
    const uint32_t pollsBefore = platform::input::HeadlessPollCount();
    const DeferredSnapshot before = SnapshotDeferred();

    game.GameCalc(1, 1);
    DrawAllWindows(game.kernel, game.texMgr, game.text);

    for (int32_t id : sounds_->Ids()) soundLog_.push_back({tick_, id});
    sounds_->Clear();
    sounds_->Tick();
    LogDeferred(before);
    if (platform::input::HeadlessPollCount() != pollsBefore) {
      dialogLog_.push_back({tick_, SystemDialogLastText, answer});
      if (!answers_.empty()) answers_.pop_front();
    }
    StopDialogAnswers();

    for (uint8_t code : down) SetKey(code, false);
    pressed_.clear();
    ++tick_;
  }

  using DeferredSnapshot = std::vector<std::vector<uint32_t>>;
  DeferredSnapshot SnapshotDeferred() const {
    const CGLOBAL& g = *game.global;
    DeferredSnapshot kinds(kAtodeSlots);
    for (int32_t s = 0; s < kAtodeSlots; ++s) kinds[s].assign(g.atode_kinds[s], g.atode_kinds[s] + kAtodeSeparator);
    return kinds;
  }
  // The entries that were free before the tick and hold one of the logged
  // kinds now.
  void LogDeferred(const DeferredSnapshot& before) {
    const CGLOBAL& g = *game.global;
    for (int32_t s = 0; s < kAtodeSlots; ++s) {
      for (int32_t e = 0; e < kAtodeSeparator; ++e) {
        const uint32_t kind = g.atode_kinds[s][e];
        if (before[s][e] == kind || (kind != 3 && kind != 24 && kind != 40)) continue;
        uintptr_t value = g.atode_values[s][e];
        if (kind == 3 && value != 0) value = static_cast<uintptr_t>(*reinterpret_cast<const int32_t*>(value));
        deferredLog_.push_back({tick_, kind, value});
      }
    }
  }

  static void DumpTree(const CKrQuiWindowBase* w, int32_t depth, std::set<const CKrQuiWindowBase*>* shown,
                       std::string* out) {
    if (!shown->insert(w).second) return;
    char line[320];
    const WindowParams& p = w->params;
    std::snprintf(line, sizeof line,
                  "%*s%s%s%s vis %d/%.2f act %d/%.2f en %d/%.2f foc %d/%.2f%s%s alpha %.3f rect %.1f %.1f %.1f %.1f\n",
                  depth * 2, "", p.name[0] != '\0' ? p.name : "(unnamed)", w->created != 0 ? "" : " released",
                  w->parentDestroyed != 0 ? " orphan" : "", w->visible, w->visibleFade, w->active, w->activeFade,
                  w->enabled, w->readyFade, w->focusCount, w->focusFade, w->deleteMark != 0 ? " delete" : "",
                  w->closeRequest != 0 ? " close" : "", w->alpha, p.x + w->screenX + p.scrollX,
                  p.y + w->screenY + p.scrollY, p.width, p.height);
    *out += line;
    for (int32_t i = 0; i < w->childCount; ++i) {
      if (w->children[i] != nullptr) DumpTree(w->children[i], depth + 1, shown, out);
    }
  }

  std::map<std::string, MenuBuilder> menus_;
  std::set<std::string> pressed_;
  std::set<std::string> held_;
  bool pointerMode_ = false;
  PendingDrag drag_{};
  std::vector<PendingTouch> touches_;
  std::deque<int32_t> answers_;
  int32_t tick_ = 0;
  std::optional<PlayedSounds> sounds_;
  std::optional<ScopedMenuBlocks> blocks_;
  std::vector<Sound> soundLog_;
  std::vector<Deferred> deferredLog_;
  std::vector<Dialog> dialogLog_;
};
