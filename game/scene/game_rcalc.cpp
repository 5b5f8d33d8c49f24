// The game scene's post-frame update, once per displayed frame after the
// ticks: the return to the title, the map fog's blend and gamma, the
// explored-area image upload, the event and script-request queues, the
// event movies' frames, and the reload of the scene that the game-over and
// quit menus, the system menu or a finished save read ask for in work flag
// 405. Reloading and leaving happen here, between frames, because both
// tear down what the frame's ticks and draws still use.
#include <algorithm>
#include <cmath>

#include "core/memory/mem_alloc.h"
#include "core/sys/sema.h"
#include "core/sys/str_format.h"
#include "effect/scene_fade.h"
#include "field/map_release.h"
#include "game/records/leaderboards.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/fog.h"
#include "graphics/texture/mmv3.h"
#include "model/model_node.h"
#include "shell/global.h"
#include "shell/title.h"
#include "ui/msg_window.h"

namespace {

constexpr uint32_t kFlagMapLoaded = 433;
constexpr uint32_t kFlagReload = 405;
constexpr uint32_t kFlagTimeAttack = 446;
constexpr uint32_t kFlagPlayTimer = 447;
constexpr uint32_t kFlagTimeAttackWord = 448;
constexpr uint32_t kFlagSecondTimerOn = 544;
constexpr uint32_t kFlagSecondTimer = 545;
constexpr uint32_t kFlagRecordsFirst = 4950;
constexpr uint32_t kFlagRecordsLast = 4971;
constexpr uint32_t kFlagRetries = 4973;
constexpr uint32_t kFlagRecordKept = 4974;
constexpr uint32_t kFlagRestarted = 4988;
constexpr uint32_t kReloadRetry = 200;
constexpr uint32_t kReloadRestart = 300;
constexpr uint32_t kRetryLimit = 999;
// The retry count's "no record" value.
constexpr uint32_t kNoRetryRecord = 99999999;

constexpr uint8_t kGameOverLeaving = 7;
constexpr uint8_t kFogRefreshed = 2;
constexpr float kNoFogFar = 100000.0f;

bool IsFogSet(const ModelNode* node) { return node != nullptr && std::strcmp(node->m_name, "fogset") == 0; }

void ApplyNodeFog(const ModelNode& node) {
  SetFog(node.m_lightcolor, node.m_lightparam.z, node.m_lightparam.w, node.m_lightpower);
}

// Eases the map's fog toward the blend's target: over the frames left, the
// target's share grows each frame, and a blend of no frames lands at once.
void FogBlendStep(GameMain& scene, float step) {
  GameMain::FogBlend& blend = scene.fogBlend;
  if (blend.active == 0) return;
  blend.framesLeft = std::max(0.0f, blend.framesLeft - step);
  const float t = blend.framesLeft / (blend.framesLeft + 1.0f);
  const float u = 1.0f - t;
  if (ModelNode* fog = scene.mapRecord.models[0]; fog != nullptr) {
    float* colour[3] = {&fog->m_lightcolor.x, &fog->m_lightcolor.y, &fog->m_lightcolor.z};
    for (int32_t c = 0; c < 3; ++c) {
      *colour[c] = static_cast<float>(blend.colour[c]) * u / 255.0f + blend.current[c] * t;
      blend.current[c] = *colour[c];
    }
    fog->m_lightparam.z = blend.nearTarget * u + fog->m_lightparam.z * t;
    fog->m_lightparam.w = blend.farTarget * u + fog->m_lightparam.w * t;
    ApplyNodeFog(*fog);
    scene.mapRecord.fogRefresh = kFogRefreshed;
  }
  if (blend.framesLeft <= 0.0f) blend.active = 0;
}

// A "fogset" map's fog colour is the blend's colour through the gamma: taken
// from the kept colour every frame, so it never compounds.
void FogGamma(GameMain& scene) {
  ModelNode* fog = scene.mapRecord.models[0];
  if (!IsFogSet(fog)) return;
  const float* current = scene.fogBlend.current;
  fog->m_lightcolor.x = std::pow(current[0], scene.fogGamma);
  fog->m_lightcolor.y = std::pow(current[1], scene.fogGamma);
  fog->m_lightcolor.z = std::pow(current[2], scene.fogGamma);
  ApplyNodeFog(*fog);
}

// The return to the title; false while the scene fade still runs.
bool LeaveToTitle(CGame& game, GameMain& scene) {
  if (game.kernel != nullptr) game.kernel->FlushCues();
  if (scene.gameOverState != kGameOverLeaving && SceneFadeBusy(&game.sceneFade) != 0) return false;
  if (scene.gameOverState != 0) {
    MsgWinSetName(&scene.messageWindows[0], nullptr);
    StopMapEvents(scene);
  }
  if (game.global != nullptr) game.global->AtodeFlush(1);
  if (game.texMgr != nullptr) game.texMgr->ReleaseLevel(1);
  ReleaseMap(&scene);
  FreeGameMain(&game);
  if (game.global != nullptr) game.global->AtodeFlush(1);
  StartTitleScene(&game);
  return true;
}

// After a successful reload of a time attack: a retry counts itself and
// keeps the second timer's total; a restart clears the battle's timers and
// keeps the records the restore would have taken back.
void KeepTimeAttackRecords(CGame& game, GameMain& scene, int32_t mode, const GameFlags& before) {
  uint32_t* flags = game.flags.words;
  const uint32_t* was = before.words;
  if (was[kFlagTimeAttack] == 0) return;
  if (mode == 1) {
    if (was[kFlagSecondTimerOn] != 0) {
      flags[kFlagRetries] = std::min(flags[kFlagRetries] + 1, kRetryLimit);
      flags[kFlagSecondTimer] = was[kFlagSecondTimer];
    }
    return;
  }
  if (mode != 2) return;
  for (const uint32_t id : {kFlagTimeAttack, kFlagPlayTimer, kFlagTimeAttackWord, kFlagSecondTimerOn, kFlagSecondTimer})
    flags[id] = 0;
  scene.timerAccum = 0.0f;
  for (uint32_t id = kFlagRecordsFirst; id <= kFlagRecordsLast; ++id) flags[id] = was[id];
  flags[kFlagRecordKept] = was[kFlagRecordKept];
  flags[kFlagRestarted] = 1;
  if (was[kFlagSecondTimerOn] == 0) return;
  uint32_t& retries = flags[kFlagRetries];
  if (retries == 0) {
    retries = was[kFlagRetries];
  } else if (was[kFlagRetries] < kNoRetryRecord) {
    retries = std::min(retries, was[kFlagRetries]);
  }
  if (retries == 0) retries = kNoRetryRecord;
}

// False when the reload has to wait or failed; the request then stays.
bool Reload(CGame& game, GameMain& scene) {
  const uint32_t request = game.flags.words[kFlagReload];
  if (request == 0 || IsLeaderboardBusy() || scene.window != nullptr || scene.leaveMark != 0) return false;
  if (scene.gameOverState != 0 && scene.gameOverState != kGameOverLeaving) return false;
  if (game.kernel != nullptr) game.kernel->FlushCues();
  if (game.global != nullptr) game.global->AtodeFlush(1);
  const int32_t mode = request == kReloadRetry ? 1 : request == kReloadRestart ? 2 : 0;
  GameFlags before{};
  if (mode != 0) before = game.flags;
  DebugPrintNull("Pre Loading ramsavemode = %d\n", mode);
  if (scene.ChangeMap(mode) == 0) return false;
  DebugPrintNull("LoadSaveData succeed\n");
  // The read save has been applied: its buffer may go.
  if (mode == 0) game.sceneChangeRequest = 0;
  KeepTimeAttackRecords(game, scene, mode, before);
  return true;
}

}  // namespace

void CGame::GameRCalc(int32_t flag) {
  flags.words[kFlagMapLoaded] = 0;
  GameMain* scene = gameMain;
  if (scene == nullptr) return;
  if (scene->leaveMark != 0) {
    LeaveToTitle(*this, *scene);
    return;
  }
  FogBlendStep(*scene, static_cast<float>(GetFrameStep()));
  FogGamma(*scene);
  scene->UploadExploredImage(texMgr);
  RunEventQueue(0, 0);
  scene->scriptRequests.RunScriptRequests(EventStateBits);
  if (flag != 0) {
    for (SceneMoviePlayer& movie : scene->moviePlayers) {
      if (movie.player != nullptr && movie.texture >= 0) Mmv3CopyToTexture(movie.player, movie.texture);
    }
  }
  Reload(*this, *scene);
}

int32_t GameMain::ClearFogState() {
  SetFog(Vec4{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, kNoFogFar, 1.0f);
  fogBlend = FogBlend{};
  return 1;
}
