// The game object's event runner and its menu-background capture.
#include "actor/char_mgr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/statement.h"
#include "ui/msg_window.h"

namespace {

constexpr uint32_t kStatePause = 0x8;
constexpr uint32_t kStateWindowUpdateOff = 0x200;
constexpr uint32_t kStateEventCleared = 0x80 | 0x40;
constexpr uint32_t kFlagBigMap = 434;
constexpr uint32_t kFlagNoCapture = 412;

void ClearSpeakerName(GameMain* scene) {
  if (scene != nullptr) MsgWinSetName(&scene->messageWindows[0], nullptr);
}

// A window or menu that holds the event: any menu bit but the first, or an
// open menu other than the map screen.
bool MenuHoldsEvents(const GameMain* scene) {
  return scene != nullptr &&
         ((scene->menuByte & ~0x1u) != 0 || (scene->menuOpen != 0 && scene->windowKind != kWindowKindMapScreen));
}

}  // namespace

int32_t CGame::RunEventQueue(int32_t refreshLeader, int32_t noStart) {
  SemaGuard lock(eventSema);
  const bool bigMap = flags.words[kFlagBigMap] == 1;
  // An event that queues itself and ends would start again without end: a
  // call starts at most as many events as the ring holds.
  int32_t starts = 0;
  for (;;) {
    const bool running = scriptId >= 0 && scriptBody != nullptr;
    if (noStart == 0 && !running && eventPending > 0 && (EventStateBits & kStatePause) == 0 && !bigMap &&
        starts < kEventRingEntries) {
      ++starts;
      ClearSpeakerName(gameMain);
      char name[kEventNameBytes];
      CArrangeBase* caller = nullptr;
      if (TakeEvent(name, &caller)) StartScriptFunc(name, caller);
      eventStepAllowed = 1;
      eventContext = FreshStatementContext();
    }
    const bool hold = MenuHoldsEvents(gameMain) || scriptId < 0 || scriptBody == nullptr || eventStepAllowed == 0 ||
                      (EventStateBits & kStateWindowUpdateOff) != 0 || bigMap;
    if (!hold) {
      // A waiting statement, or one that asks for no more this frame, ends the step.
      scriptBody = RunStatements(scriptBody, scriptFunc, &eventContext, scriptCaller, noStart);
    }
    if (scriptId < 0 || scriptBody != nullptr) break;
    // The event has ended: the next may start in this same call.
    ReleaseScriptFunc();
    ClearSpeakerName(gameMain);
    scriptThreads.StopAll();
  }
  eventStepAllowed = 1;
  if (!bigMap) scriptThreads.StepAll(noStart);
  if (scriptId < 0 && eventPending == 0) EventStateBits &= ~kStateEventCleared;
  if (refreshLeader != 0 && ControlledCharacter != nullptr) ControlledCharacter->CheckEntryPoints(0, 1, 0, 0);
  return 1;
}

// Copies the screen whatever the mode asks: the screen is the only source
// the capture knows yet.
void CGame::CaptureMenuBack(int32_t, int32_t /*mode*/) {
  if (global == nullptr) return;
  if (thumbnailTexture >= 0) {
    global->kernel.DeferTextureRelease(thumbnailTexture);
    thumbnailTexture = -1;
  }
  thumbnailTexture = global->kernel.CreateScreenTexture("mencap");
  global->kernel.CaptureScreen(thumbnailTexture, nullptr);
  if (flags.words[kFlagNoCapture] == 0) {
    captureState[0] = -1;
    captureState[1] = 1;
  }
}
