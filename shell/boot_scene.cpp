// The boot scene, which the game object installs first: it waits for the
// logo movie and the screen fade, then builds the title.
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "effect/scene_fade.h"
#include "game/scene/game.h"
#include "game/scene/render_states.h"
#include "shell/title.h"

namespace {

constexpr int32_t kMusicFadeFrames = 30;

}  // namespace

uint8_t CGame::BootCalc(int32_t, int32_t) {
  StepFade(&sceneFade);
  switch (sceneState) {
    case kBootWaitMovie:
      if (global->IsMovieDone()) {
        sceneState = kBootWaitFade;
        bgm.StopBGM(kMusicFadeFrames);
      }
      break;
    case kBootBuildTitle:
      break;
    default:
      if (SceneFadeBusy(&sceneFade) != 0 && global->IsMovieDone()) break;
      sceneState = kBootReady;
      bgm.StopBGM(0);
      break;
  }
  return 1;
}

void CGame::BootRCalc(int32_t flag) {
  if (flag == 0) return;
  if (sceneState == kBootReady) {
    sceneState = kBootBuildTitle;
    return;
  }
  if (sceneState != kBootBuildTitle) return;
  kernel->FlushCues();
  // Without its title the program has nothing to show; it waits and asks again.
  StartTitleScene(this);
}

bool StartTitleScene(CGame* game) {
  void* block = MemAllocBack(TitleObjectBytes(), "tmpCTitle");
  if (block == nullptr) return false;
  std::memset(block, 0, TitleObjectBytes());
  game->title = static_cast<TitleState*>(block);
  game->title->TitleInit(game);
  game->SetFunction(&CGame::TitleCalc, &CGame::TitleRCalc, &CGame::TitleDraw, nullptr);
  game->sceneState = kTitleMenu;
  return true;
}

void CGame::BootDraw() {
  kernel->SetRenderState(kRsClear, 0, 0);
  SetPassStates(*kernel, 1);
}
