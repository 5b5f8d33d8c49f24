// Game over and quitting a memory battle. When the party is wiped out the
// game-over event runs, then a choice list offers the retry point, the last
// save and the title (a restart in a time attack); the quit menu of a
// memory battle offers the same reloads. Both only choose: the post-frame
// update carries out the reload (work flag 405) or the leave to the title.
#include "core/table/text_db.h"
#include "effect/scene_fade.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/tick_services.h"
#include "game/scene/play_services.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "ui/msg_window.h"
#include "ui/script_menu.h"

namespace {

constexpr uint32_t kFlagChoice = 1;  // the choice list's result variable
constexpr uint32_t kFlagSaveBusy = 403;
constexpr uint32_t kFlagReload = 405;
constexpr uint32_t kFlagRetryPoint = 438;
constexpr uint32_t kFlagTimeAttack = 446;
constexpr uint32_t kFlagSecondTimer = 544;
// These two are the values written to kFlagReload: the first asks for the retry point, the second
// for a restart.
constexpr uint32_t kReloadRetry = 200;
constexpr uint32_t kReloadRestart = 300;

constexpr uint32_t kHoldQuitMenu = 0x8;

// Rows of the system texts.
constexpr int32_t kTextConfirmRestart = 65;
constexpr int32_t kTextConfirmTitle = 66;
constexpr int32_t kTextRetry = 67;
constexpr int32_t kTextRestart = 68;
constexpr int32_t kTextLoad = 69;
constexpr int32_t kTextTitle = 70;
constexpr int32_t kTextResume = 71;

constexpr int32_t kChoiceRetry = 0;
constexpr int32_t kChoiceLoad = 1;
// In a time attack this same value stands for the restart row, so code that sees it must also look
// at kFlagTimeAttack. The quit menu numbers its rows differently: 0 retry, 1 restart, 2 resume.
constexpr int32_t kChoiceLeave = 2;

constexpr int32_t kListY = 136;
constexpr int32_t kListFadeFrames = 7;

constexpr int8_t kFadeSteps = 15;
constexpr int8_t kDimSteps = 30;
// While a save read or write is in flight the picture stays half shown.
constexpr int8_t kFadeHeldAbove = 7;
constexpr int32_t kFadeReverseFrames = 5;
constexpr int32_t kGameOverTrack = 3;
constexpr int32_t kMusicFadeFrames = 30;

constexpr float kQuitTicks = 3.0f;
constexpr int32_t kQuitFadeFrames = 3;
constexpr int32_t kBackSound = 1;

// The normal path is show, fade in, choosing, acting, leaving. A load that brings no data goes
// from acting to the second fade-in and back to choosing. Leaving for the title sets leaveMark and
// stays in acting.
enum GameOverState : uint8_t {
  kOverEvent = 1,
  kOverShow = 2,
  kOverFadeIn = 3,
  kOverChoosing = 4,
  kOverActing = 5,
  kOverRefadeIn = 6,
  kOverLeaving = 7,
};

// Open leads to choosing. Resume goes straight to acting, while the two reloads pass through
// fading first; acting then ends in none.
enum QuitState : uint8_t {
  kQuitNone = 0,
  kQuitOpen = 1,
  kQuitIdle = 2,
  kQuitChoosing = 3,
  kQuitActing = 4,
  kQuitFading = 5,
};

uint32_t& Flag(CGame& game, uint32_t id) { return game.flags.words[id]; }

// The list puts its result into work flag 1, which both menus read back once the list is no longer
// busy.
void OpenList(CGame& game) {
  ScriptMenuOpen(&game.scriptMenu, static_cast<int32_t>(kFlagChoice), -1, kListY, -1, -1, kListFadeFrames, 0,
                 0);
}

// The screen capture behind menus is not needed once the list has chosen.
void ReleaseMenuCapture(CGame& game) {
  if (game.thumbnailTexture >= 0 && game.global != nullptr)
    game.global->kernel.DeferTextureRelease(game.thumbnailTexture);
  // Cleared even when nothing was released, so a repeated call finds no texture and does nothing.
  game.thumbnailTexture = -1;
}

// Darkens the picture by one step a call, up to 30, and waits until the list is done. Leaving
// needs a confirmation; the other choices go on at once.
void ChoosingStep(CGame& game, GameMain& scene) {
  if (scene.gameOverDim < kDimSteps) ++scene.gameOverDim;
  if (ScriptMenuIsBusy(&game.scriptMenu) != 0) return;
  scene.gameOverChoice = static_cast<uint8_t>(Flag(game, kFlagChoice));
  if (scene.gameOverChoice == kChoiceLeave) {
    const int32_t text = Flag(game, kFlagTimeAttack) != 0 ? kTextConfirmRestart : kTextConfirmTitle;
    if (scene.ShowSystemDialog(GetText(text), nullptr, nullptr, 1, 1, 7, 0, 0, 10, 0, 0, 0) == 0) {
      // A refused dialog reopens the list on the row that was chosen, because passing a value
      // other than -1 leaves the result flag alone. The state stays at choosing and the capture is
      // kept for the reopened list.
      game.OpenGameOverMenu(static_cast<int32_t>(Flag(game, kFlagChoice)));
      return;
    }
  }
  ReleaseMenuCapture(game);
  if (scene.gameOverChoice == kChoiceLoad) {
    game.EventStateBits = 0;
    game.LoadFromSlot(0);
  }
  scene.gameOverState = kOverActing;
}

void ActingStep(CGame& game, GameMain& scene) {
  // While the busy flag is set the fade runs down from 15 to 7 and holds there, and nothing below
  // is decided. This has to come before the load buffer test, since the buffer may still be empty
  // while a read is going on.
  if (Flag(game, kFlagSaveBusy) != 0) {
    if (scene.gameOverFade > kFadeHeldAbove) --scene.gameOverFade;
    return;
  }
  if (scene.gameOverChoice == kChoiceLoad && game.loadBuffer == nullptr) {
    // The save could not be read: back to the list where the cursor was.
    scene.gameOverState = kOverRefadeIn;
    game.OpenGameOverMenu(static_cast<int32_t>(Flag(game, kFlagChoice)));
    return;
  }
  if (scene.gameOverFade > 0) --scene.gameOverFade;
  // The chosen action waits until the picture is fully faded out. From 7 that takes seven more
  // calls, and the seventh goes on to act in the same call.
  if (scene.gameOverFade > 0) return;
  game.EventStateBits = 0;
  if (scene.gameOverPicture >= 0 && game.global != nullptr) game.global->AtodeReleaseTexture(scene.gameOverPicture);
  scene.gameOverPicture = -1;
  switch (scene.gameOverChoice) {
    case kChoiceRetry:
      Flag(game, kFlagReload) = kReloadRetry;
      scene.gameOverState = kOverLeaving;
      break;
    case kChoiceLoad:
      // The post-frame update applies the save once it has been read.
      scene.gameOverState = kOverLeaving;
      break;
    default:
      if (Flag(game, kFlagTimeAttack) != 0) {
        Flag(game, kFlagReload) = kReloadRestart;
        // Only a restart clears the second timer; a return to the retry point keeps its value.
        Flag(game, kFlagSecondTimer) = 0;
        scene.gameOverState = kOverLeaving;
      } else {
        scene.leaveMark = 1;
      }
      break;
  }
}

}  // namespace

// Empties the event queue, the scene's script requests and the script threads before it asks for
// the game-over event, so nothing left over from play runs ahead of it. Moving the request above
// the clearing would throw it away as well. Always returns 1.
int32_t CGame::StartGameOver() {
  GameMain* scene = gameMain;
  {
    // The braces end the guard early, so closing windows and requesting the event below happen
    // without this lock held.
    SemaGuard lock(eventSema);
    eventRead = eventWrite;
    eventPending = 0;
    ReleaseScriptFunc();
  }
  if (scene != nullptr) {
    MsgWinSetName(&scene->messageWindows[0], nullptr);
    scene->scriptRequests.ClearEventQueue();
  }
  scriptThreads.StopAll();
  if (scene != nullptr) {
    scene->holdBits &= ~kHoldQuitMenu;
    if (scene->window != nullptr) scene->CloseMenuWindow();
    if (flags.words[kBigMapFlag] != 0) {
      flags.words[kBigMapFlag] = 0;
      if (global != nullptr) global->AtodePush(kAtodeBigMap, 0, kAtodeNow);
      *scene->camera.GetLookAtPtr() = scene->savedLookAt;
    }
  }
  // A fade toward black or white is turned back so the event can be seen.
  const int32_t fading = SceneFadeBusy(&sceneFade);
  if (fading == 3) SceneFadeIn(&sceneFade, 0, kFadeReverseFrames);
  if (fading == 4) SceneFadeIn(&sceneFade, 1, kFadeReverseFrames);
  RequestEvent("system:gameover", nullptr);
  if (scene != nullptr) {
    scene->gameOverState = kOverEvent;
    scene->gameSpeedRequest[0] = 0;
    scene->gameSpeedRequest[1] = 0;
  }
  ClearInputEdges();
  return 1;
}

// A cursor of -1 picks the default row: retry if there is a retry point, otherwise load. Any other
// value keeps what the result flag holds, which is how the list reopens on its last row. The
// number itself is not used as a position.
void CGame::OpenGameOverMenu(int32_t cursor) {
  ScriptMenuReset(&scriptMenu);
  if (flags.words[kFlagRetryPoint] != 0) {
    ScriptMenuAdd(&scriptMenu, GetText(kTextRetry), kChoiceRetry);
    if (cursor == -1) flags.words[kFlagChoice] = kChoiceRetry;
  } else if (cursor == -1) {
    flags.words[kFlagChoice] = kChoiceLoad;
  }
  if (flags.words[kFlagTimeAttack] == 0) {
    ScriptMenuAdd(&scriptMenu, GetText(kTextLoad), kChoiceLoad);
    ScriptMenuAdd(&scriptMenu, GetText(kTextTitle), kChoiceLeave);
  } else {
    ScriptMenuAdd(&scriptMenu, GetText(kTextRestart), kChoiceLeave);
  }
  OpenList(*this);
}

// Handles one state a call, so a state set here takes effect on the next call.
void GameOverStep(CGame& game, GameMain& scene) {
  switch (scene.gameOverState) {
    case kOverShow:
      scene.gameOverFade = 0;
      scene.gameOverDim = 0;
      game.OpenGameOverMenu(-1);
      scene.gameOverChoice = Flag(game, kFlagRetryPoint) == 0 ? kChoiceLoad : kChoiceRetry;
      scene.gameOverChoiceCopy = scene.gameOverChoice;
      scene.gameOverState = kOverFadeIn;
      if (game.texMgr != nullptr)
        scene.gameOverPicture = game.texMgr->LoadFile(GetPathRing().MakeDataPath("system/gameover.itp"), 0, 0);
      game.bgm.StopBGM(kMusicFadeFrames);
      game.bgm.StartBGM(kGameOverTrack, 0, 0, 0);
      break;
    case kOverFadeIn:
    case kOverRefadeIn:
      // The first fade-in starts from 0 and takes fifteen calls. After a failed load it goes on
      // from where the fade stood: from 7 it needs eight.
      if (scene.gameOverFade < kFadeSteps) ++scene.gameOverFade;
      if (scene.gameOverFade >= kFadeSteps) scene.gameOverState = kOverChoosing;
      break;
    case kOverChoosing:
      ChoosingStep(game, scene);
      break;
    case kOverActing:
      ActingStep(game, scene);
      break;
    default:
      // 1 waits for the event, 7 for the post-frame update.
      break;
  }
}

// Runs the quit menu one state a call. It reuses the game-over list, result flag and reload flag,
// but has its own state and result fields.
void QuitMenuStep(CGame& game, GameMain& scene) {
  switch (scene.quitMenuState) {
    case kQuitOpen:
      ScriptMenuReset(&game.scriptMenu);
      Flag(game, kFlagChoice) = 0;
      ScriptMenuAdd(&game.scriptMenu, GetText(kTextRetry), 0);
      ScriptMenuAdd(&game.scriptMenu, GetText(kTextRestart), 1);
      ScriptMenuAdd(&game.scriptMenu, GetText(kTextResume), 2);
      OpenList(game);
      scene.quitResult = 0;
      scene.quitTimer = 0.0f;
      scene.quitMenuState = kQuitChoosing;
      break;
    case kQuitChoosing: {
      const bool back = IsActionTrigger("Back", 0);
      // Back gets through even while the list is still busy; without it the step waits for the
      // list to finish.
      if (ScriptMenuIsBusy(&game.scriptMenu) != 0 && !back) break;
      if (back) {
        // The list is closed with its result kept, and the flag is then set to 2 by hand, so Back
        // counts as choosing resume.
        ScriptMenuClose(&game.scriptMenu, kListFadeFrames, kScriptMenuKeepResult);
        Flag(game, kFlagChoice) = 2;
        game.soundTable.PlaySEOrVoice(kBackSound, 100, 0, 0, 0, 1);
      }
      scene.quitResult = static_cast<uint8_t>(Flag(game, kFlagChoice));
      if (scene.quitResult == 2) {
        scene.quitMenuState = kQuitActing;
      } else {
        scene.quitTimer = kQuitTicks;
        scene.quitMenuState = kQuitFading;
        SceneFadeOut(&game.sceneFade, 0, kQuitFadeFrames);
        ReleaseMenuCapture(game);
      }
      break;
    }
    case kQuitFading:
      scene.quitTimer -= static_cast<float>(GetFrameStep());
      // The test is for below zero, so with a frame step of 1 the timer goes 2, 1, 0, -1 and the
      // fourth call moves on, after the three-frame fade-out has had its time.
      if (scene.quitTimer < 0.0f) scene.quitMenuState = kQuitActing;
      break;
    case kQuitActing:
      game.EventStateBits = 0;
      // Resume only ends the menu and drops its hold bit; no reload flag is touched and no fade
      // was started.
      if (scene.quitResult == 2) {
        scene.quitMenuState = kQuitNone;
        scene.holdBits &= ~kHoldQuitMenu;
        break;
      }
      if (scene.quitResult == 1) {
        Flag(game, kFlagReload) = kReloadRestart;
        Flag(game, kFlagSecondTimer) = 0;
      } else {
        Flag(game, kFlagReload) = kReloadRetry;
      }
      scene.quitMenuState = kQuitNone;
      // This state makes GameOverStep do nothing while the post-frame update carries out the
      // requested reload.
      scene.gameOverState = kOverLeaving;
      scene.holdBits &= ~kHoldQuitMenu;
      break;
    default:
      break;
  }
}
