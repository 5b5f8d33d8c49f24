// The game scene's update: one logic tick of play. The order is fixed: the
// scene's own countdowns and shared services, then one branch (the open
// window, the big-map view or the field), then what every tick ends with:
// windows, lights, the HUD, message windows and the sound listener. The
// result tells the frame step whether to tick on and to draw the 3D pass.
#include <cmath>

#include "actor/arrange_base.h"
#include "actor/char_mgr.h"
#include "core/math/matrix.h"
#include "effect/efx_library.h"
#include "effect/efx_update.h"
#include "effect/play_effects.h"
#include "effect/target_sight.h"
#include "effect/ripple.h"
#include "effect/scene_fade.h"
#include "field/map_services.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "menu/camp_menu.h"
#include "menu/memory_battle.h"
#include "render/hud_quads.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/tick_services.h"
#include "game/scene/update_passes.h"
#include "shell/global.h"
#include "game/scene/play_services.h"
#include "shell/run_log.h"
#include "game/scene/scene_queries.h"
#include "shell/system_data.h"
#include "ui/enemy_gauge.h"
#include "ui/head_popup.h"
#include "ui/menu_window.h"
#include "ui/msg_window.h"
#include "ui/script_menu.h"
#include "ui/window_pool.h"
#include "ui/window_tick.h"

namespace {

constexpr uint32_t kStateCameraArgument = 0x4;
constexpr uint32_t kStatePause = 0x8;
constexpr uint32_t kStateWindowsOff = 0x200;
constexpr uint32_t kStateCleared = 0x800;
constexpr uint32_t kStateBlocked = 0x401;
constexpr uint32_t kHoldMessage = 0x1;
constexpr uint32_t kHoldQuitMenu = 0x8;

constexpr uint32_t kFlagMapState = 406;
constexpr uint32_t kFlagSkipField = 408;
constexpr uint32_t kFlagBigMap = 434;
constexpr uint32_t kFlagBigMapX = 532;
constexpr uint32_t kFlagBigMapY = 533;
constexpr uint32_t kFlagCountdownFirst = 3500;
constexpr uint32_t kFlagCountdownLast = 3789;
constexpr int32_t kMapStateWarpOut = 101;

constexpr uint32_t kMoneyCap = 9999999;
constexpr int32_t kCrossfadeFrames = 10;
constexpr float kParkedX = -50000.0f;
// The big map: a drag that starts left of this x scrolls, right of it zooms.
constexpr float kDragZoomColumn = 448.0f;
// Settings byte 50 turns the dynamic lights on.
constexpr uint32_t kSettingLights = 50;

float TickStep() { return static_cast<float>(GetFrameStep()); }

void ClearTriggerLatch() { TriggerLatch[0] = TriggerLatch[1] = 0; }

uint32_t& Flag(CGame& game, uint32_t id) { return game.flags.words[id]; }

// Step 7: what runs whatever the branch.
void SceneServices(CGame& game, GameMain& scene, CCharMgr* leader) {
  const float step = TickStep();
  scene.overlay.StepScrollOverlay(scene.timeScale);
  scene.UpdateZapEffect();

  const uint32_t target = scene.sceneTintTarget;
  for (int32_t c = 0; c < 3; ++c) {
    // Red, green, blue: the target colour keeps blue in its low byte.
    const float byte = static_cast<float>((target >> (16 - 8 * c)) & 0xFF);
    scene.sceneTint[c] = 0.95f * scene.sceneTint[c] + 0.05f * (byte / 255.0f);
  }
  scene.sceneTint[3] = 0.95f * scene.sceneTint[3] + 0.05f;

  if (scene.actionCountdown > 0.0f) scene.actionCountdown = std::fmax(0.0f, scene.actionCountdown - step);
  if (scene.footstepTimer > 0.0f) scene.footstepTimer = std::fmax(0.0f, scene.footstepTimer - step);

  for (auto& member : scene.voiceCooldowns) {
    for (int32_t& cooldown : member) {
      if (cooldown > 0) --cooldown;
    }
  }

  if (scene.leaderBlink > 0.0f) {
    if ((game.EventStateBits & kStateBlocked) == 0 && static_cast<int32_t>(Flag(game, kFlagMapState)) <= 0 &&
        scene.gameOverState == 0) {
      scene.leaderBlink -= step;
      if (static_cast<int32_t>(scene.leaderBlink) % 15 == 0) {
        game.CreateEffectObj(kLeaderBlinkEffect, leader->GetPos(), nullptr, nullptr, nullptr, 0.0f, nullptr, 0, -1,
                             0, nullptr, leader, scene.partyEffectScale);
      }
    } else {
      scene.leaderBlink = 0.0f;
    }
  }

  // Things that stand in the scene as flat pictures face the camera.
  const Mat44& view = *scene.camera.GetViewMatrix();
  Mat44& board = scene.billboard;
  board.SetIdentity();
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) board.m[4 * r + c] = view.m[4 * c + r];
  }

  scene.cameraModeMark = GetCameraMode() >= 0 ? 1 : 0;

  if (MsgWinIsActive(&scene.messageWindows[0])) {
    ClearTriggerLatch();
    scene.holdBits |= kHoldMessage;
  } else {
    scene.holdBits &= ~kHoldMessage;
  }
}

// The window's own close and what comes back from under it. Returns the
// update's result, made non-zero when the window kind is to close. A window
// closed here fades out and the window pool deletes it, also when the one
// under it has come back as current.
// The colour return that leaving the camp starts: the backdrop colour goes
// from its start back to white in a straight line over the length, then
// the return ends. A length of 0 or less ends it at once.
void StepColourReturn(GameMain::ColourReturn& r) {
  if (r.on == 0) return;
  r.step += TickStep();
  const float share = r.length > 0.0f ? std::fmin(r.step / r.length, 1.0f) : 1.0f;
  for (int32_t c = 0; c < 3; ++c) r.colour[c] = r.start[c] + (255.0f - r.start[c]) * share;
  if (share >= 1.0f) r.on = 0;
}

int32_t WindowObjectStep(CGame& game, GameMain& scene) {
  scene.StepSceneTint();
  StepColourReturn(scene.colourReturn);
  scene.UpdateDayPhaseLight();
  DisableWindowTouchRegions();
  ClearWindowDrawFlags();
  if ((game.EventStateBits & kStateWindowsOff) != 0) return 0;

  auto* window = static_cast<CKrQuiWindowBase*>(scene.window);
  int32_t result = window->Update(0.0f, 0.0f, nullptr, -kWindowNoClip, -kWindowNoClip, kWindowNoClip,
                                  kWindowNoClip, 0);
  // The update may have opened the next screen, which is then the one whose
  // close is tested, or a map screen that takes over, or closed the window
  // kind altogether.
  if (scene.window == nullptr) return 1;
  if (scene.windowKind != kWindowKindMenu) return 0;
  window = static_cast<CKrQuiWindowBase*>(scene.window);
  if (window->GetCloseRequest() == 0 && window->IsVisible() != 0) return result;

  CKrQuiWindowBase* under = nullptr;
  if (scene.windowStackCount > 0) {
    --scene.windowStackCount;
    under = static_cast<CKrQuiWindowBase*>(scene.windowStack[scene.windowStackCount]);
    scene.windowStack[scene.windowStackCount] = nullptr;
  }
  if (under != nullptr) {
    scene.window = under;
    under->Show(1, 0, 1);
    under->SetActive(1, 0, 1);
    under->SetEnabled(1, 0, 1);
    under->Refresh();
    window->Close();
    return result;
  }
  window->Close();
  if (!window->IsShowing()) result = 1;
  return result;
}

// Returns whether the window kind closed (the game-speed timers then skip
// this tick).
bool WindowBranch(CGame& game, GameMain& scene, int32_t lastTick) {
  ClearTriggerLatch();
  int32_t result = 0;
  switch (scene.windowKind) {
    case kWindowKindMapScreen:
      result = MapScreenCalc(scene.window, lastTick);
      break;
    case kWindowKindMenu:
      result = WindowObjectStep(game, scene);
      break;
    case kWindowKindPuzzle:
      game.puzzle.UpdatePuzzle();
      result = game.puzzle.running == 0 ? 1 : 0;
      break;
    default:
      result = 1;
      break;
  }
  bool closed = false;
  if (result != 0) {
    MenuOpenedByScript = 0;
    scene.CloseMenuWindow();
    scene.window = nullptr;
    scene.windowKind = 0;
    closed = true;
    RunLog("back to play");
  }
  UpdateAllWindows();
  StepFade(&game.sceneFade);
  return closed;
}

void BigMapBranch(CGame& game, GameMain& scene) {
  ClearTriggerLatch();
  CGLOBAL* global = game.global;
  // The key that opened the view closes it too.
  if (IsActionTrigger("CampMenu", 0) || IsActionTrigger("Back", 0) || IsActionTrigger("Minimap", 0) ||
      (game.EventStateBits & kStateBlocked) != 0) {
    if (global != nullptr) global->kernel.ScreenCrossfadeStart(kCrossfadeFrames);
    Flag(game, kFlagBigMap) = Flag(game, kFlagBigMap) == 1 ? 0 : 1;
    if (global != nullptr) global->AtodePush(kAtodeBigMap, 0, 0);
    *scene.camera.GetLookAtPtr() = scene.savedLookAt;
    StepFade(&game.sceneFade);
    return;
  }

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  const TouchGesture* gesture = global != nullptr ? &global->gesture : nullptr;
  const bool dragging = gesture != nullptr && gesture->GetDragState() != kGestureIdle;
  if (!dragging) {
    x = static_cast<float>(GetMoveAxisX(1));
    y = static_cast<float>(GetMoveAxisY(1));
    if (IsActionHeld("PageR", 0)) {
      z = -3.0f;
    } else if (IsActionHeld("PageL", 0)) {
      z = 3.0f;
    } else {
      z = 3.0f * MenuZoomAxis();
    }
  } else {
    float startX = 0.0f;
    float startY = 0.0f;
    gesture->GetDragStartPos(&startX, &startY);
    if (startX <= kDragZoomColumn) {
      float dx = 0.0f;
      float dy = 0.0f;
      gesture->GetDragDelta(&dx, &dy);
      x = std::round(dx * -10.0f);
      y = std::round(dy * -10.0f);
    } else {
      float touchX = 0.0f;
      float touchY = 0.0f;
      gesture->GetTouchPos(&touchX, &touchY);
      const float t = std::fmin(1.0f, std::fmax(0.0f, (touchY - 16.0f) / 240.0f));
      const auto low = static_cast<float>(scene.mapRecord.heightMin);
      const auto high = static_cast<float>(scene.mapRecord.heightMax);
      const float targetZ = low + (high - low) * (1.0f - t);
      z = std::round((targetZ - scene.camera.GetLookAtPtr()->z) * 10.0f);
    }
  }
  ScrollBigMap(x * 0.05f, -y * 0.05f, z * 0.1f, 0.0f);
  StepFade(&game.sceneFade);
}

// Step 11.2: while the field is frozen, only field objects that keep
// running and objects marked to update while frozen move.
void FrozenObjectUpdates() {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    if (object == nullptr) continue;
    CCharMgr* character = AsCharMgr(object);
    bool runs = false;
    if ((object->kind & 0x8) != 0) {
      runs = character != nullptr && character->RunsWhileFrozen() != 0 && character->motion.model != nullptr &&
             object->GetPos()->x >= kParkedX;
    } else {
      runs = (object->kind & 0x8000) != 0;
    }
    if (runs) object->Update(0, 1, 0);
  }
}

// Steps 10.10's flag countdowns: each whole tick of tick steps takes one
// from every counting flag.
void FlagCountdowns(CGame& game) {
  game.countdownAccum += TickStep();
  if (game.countdownAccum < 1.0f) return;
  for (uint32_t id = kFlagCountdownFirst; id <= kFlagCountdownLast; ++id) {
    uint32_t& word = Flag(game, id);
    if ((word & 0xFF) == 0 && (word >> 8) != 0) word -= 0x100;
  }
  game.countdownAccum -= 1.0f;
}

void PendingLeaderSwitch(CGame& game, GameMain& scene) {
  if (scene.leaderChangeRequest != 1 && scene.leaderChangeRequest != 2) return;
  if (game.global != nullptr) game.global->AtodePush(kAtodeLeaderSwitch, scene.leaderChangeRequest == 1 ? 0 : 4, 0);
  scene.leaderChangeRequest = 0;
}

// Step 10.10: the world's updates after the leader.
void WorldUpdates(CGame& game, GameMain& scene, CCharMgr* leader, int32_t lastTick) {
  Mat44* view = scene.camera.GetViewMatrix();
  Mat44* projection = &scene.camera.blocks[0];
  EfxUpdateAll(&game.efx, 1.0f, view, projection);
  scene.pops.StepRandomPops();
  game.visualName.UpdateVisualName();
  const Vec4* lookAt = scene.camera.GetLookAtPtr();
  PSystemBuildVertices(lookAt, scene.timeScale, &scene.camera.eye, lookAt);
  PSystemFreeDead();
  WeatherUpdate();
  ApplyPendingPushes();
  UpdatePassA(lastTick, 0);
  if (GetSystemData().UByte(kSettingLights) != 0) {
    BuildLightList(game, scene);
  } else {
    scene.charLightCount = 0;
  }
  ChainTallyExpiry(game, scene);
  scene.messageLog.StepTextLog();
  scene.UpdateTargetFocus();
  FlagCountdowns(game);
  leader = game.ControlledCharacter;
  if (scene.gameOverState == 0 && leader != nullptr && (game.EventStateBits & kStateBlocked) == 0)
    leader->CheckEntryPoints(0, 0, 0, 0);
  PendingLeaderSwitch(game, scene);
  scene.UpdateTimedMarkers(1, view, projection);
  scene.UpdateActionMarkers();
  TargetSightUpdate();
  RippleUpdate(0);
  OrbSpriteUpdate(&game);
  UpdateBounceText();
  EnemyGaugeListStep(&scene.enemyGauges, 1);
  HeadPopupUpdate();
  ArgMarkerUpdate();
  if (leader != nullptr) scene.hourZone = HourZoneFindNearest(leader->GetPos(), CachedDayHour(game, scene));
  EfxContUpdate();
  UpdateSoundEmitters();
  FieldObjectsStep(&scene, scene.timeScale);
  StepFade(&game.sceneFade);
  scene.UpdateScreenFade();
}

// Step 10: the field runs. False when the leader's step left a window or a
// menu holding the field: the frozen step follows. Sets mapChange when
// this tick queued the map change through an exit area.
bool FieldStep(CGame& game, GameMain& scene, int32_t lastTick, bool* mapChange) {
  StepSceneMovies(game, scene);
  if (scene.gameOverState == 0) RetryCheckpointRequest(game, scene);
  if (scene.warpInfo == nullptr || static_cast<int32_t>(Flag(game, kFlagMapState)) != kMapStateWarpOut)
    scene.camera.Calc(game.EventStateBits & kStateCameraArgument, 0);
  const bool over = scene.gameOverState != 0;
  scene.camera.UpdateStickLead(over ? 0.0f : static_cast<float>(GetMoveAxisX(0)),
                     over ? 0.0f : -static_cast<float>(GetMoveAxisY(0)), scene.cameraModeMark);
  scene.GameFieldStep(1);
  StepScreenShake();
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    if (object == nullptr || !object->IsActive()) continue;
    if (CCharMgr* character = AsCharMgr(object); character != nullptr) character->RunActionScriptNow();
  }
  if (!over) {
    CCharMgr* leader = game.ControlledCharacter;
    if (leader != nullptr && (game.EventStateBits & kStateEvent) == 0) {
      if (!LeaderStep(game, scene, lastTick)) return false;
    } else {
      EventControlStep(game, scene, lastTick);
    }
  } else {
    GameOverStep(game, scene);
  }
  PartyActionMode(game, scene);
  if (scene.leaveMark == 0 && !over && Flag(game, kFlagMapState) != 0) {
    if (MapTransitionStep(game, scene) != 0) *mapChange = true;
  }
  WorldUpdates(game, scene, game.ControlledCharacter, lastTick);
  return true;
}

void FrozenStep(CGame& game, GameMain& scene) {
  ClearTriggerLatch();
  scene.GameFieldStep(0);
  FrozenObjectUpdates();
  scene.UpdateActionMarkers();
  TargetSightUpdate();
  RippleUpdate(0);
  OrbSpriteUpdate(&game);
  EnemyGaugeListStep(&scene.enemyGauges, 0);
  scene.messageLog.StepTextLog();
  scene.UpdateTargetFocus();
  StepFade(&game.sceneFade);
  if (IsMemoryBattle() != 0 && (scene.holdBits & kHoldQuitMenu) != 0 && scene.quitMenuState != 0)
    QuitMenuStep(game, scene);
}

// Step 11.5, after both the field and the frozen step.
void EndOfPlayStep(CGame& game, GameMain& scene) {
  UpdatePassB();
  {
    SemaGuard lock(game.eventSema);
    if (!game.EventRunning() && game.eventPending != 0 && (game.EventStateBits & kStatePause) == 0) {
      char name[kEventNameBytes];
      CArrangeBase* caller = nullptr;
      if (game.TakeEvent(name, &caller)) {
        MsgWinSetName(&scene.messageWindows[0], nullptr);
        game.StartScriptFunc(name, caller);
      }
    }
  }
  MashGaugeStep(game, scene);
  LeaderEffectGaugeStep(game, scene);
}

void PlayBranch(CGame& game, GameMain& scene, int32_t lastTick, bool* mapChange) {
  PreUpdatePass();
  if (game.ControlledCharacter != nullptr) UpdateActionPrompt(game.ControlledCharacter);
  if (scene.gameOverState == 0) HeldItemEffects(game, scene);
  const bool free = scene.holdBits == 0 && scene.menuOpen == 0 &&
                    (game.EventStateBits & (kStateWindowsOff | kStatePause)) == 0;
  if (!free || !FieldStep(game, scene, lastTick, mapChange)) FrozenStep(game, scene);
  EndOfPlayStep(game, scene);
}

// Step 12.4: the listener behind the look-at point, facing along the
// camera's offset.
void SoundListener(CGame& game, GameMain& scene) {
  Vec4 offset{0.0f, scene.camera.GetDistance(), 0.0f, 0.0f};
  offset.RotateX(scene.camera.GetPitch());
  offset.RotateZ(scene.camera.GetYaw());
  const Vec4& at = *scene.camera.GetLookAtPtr();
  const float position[3] = {at.x - 0.8f * offset.x, at.y - 0.8f * offset.y, at.z - 0.8f * offset.z};
  Vec4 front = offset;
  front.Normalize3();
  const float facing[3] = {front.x, front.y, front.z};
  game.soundTable.SetSoundListener(position, facing);
  game.envSe.UpdateEnvSE(at);
}

void LastTickWork(CGame& game, GameMain& scene) {
  const Vec4* at = scene.camera.GetLookAtPtr();
  const float hour = CachedDayHour(game, scene);
  scene.pointLights.Update(scene.timeScale, at, hour, 4, 8, 16, 20, 18, 6);
  auto x = static_cast<int32_t>(std::round(at->x));
  auto y = static_cast<int32_t>(std::round(at->y));
  int32_t halfX = 45;
  int32_t halfY = 45;
  if (game.minimapMode == 2) {
    x -= static_cast<int32_t>(Flag(game, kFlagBigMapX));
    y -= static_cast<int32_t>(Flag(game, kFlagBigMapY));
    halfX = 120;
    halfY = 130;
  }
  scene.BuildExploredMapImage(x, y, halfX, halfY);
}

}  // namespace

uint8_t CGame::GameCalc(int32_t lastTick, int32_t firstTick) {
  GameMain* scene = gameMain;
  bool mapChange = false;
  const bool heldAtEntry = scene == nullptr || scene->holdBits == 0;

  if ((EventStateBits & kStateCleared) != 0 && (EventStateBits & kStateEvent) == 0) EventStateBits &= ~kStateCleared;
  if (firstTick == 0 && scene != nullptr) RunEventQueue(0, 1);
  if (global != nullptr) {
    global->gesture.EnableTouchRegionRange(2000, 2999, 0, 0);
    global->gesture.EnableTouchRegionRange(6500, 6508, 0, 0);
  }
  if (scene == nullptr) return 0;
  if (scene->PartyMoney > kMoneyCap) scene->PartyMoney = kMoneyCap;
  scene->CheckAchievement13();
  CCharMgr* leader = ControlledCharacter;
  if (leader == nullptr) return 0;

  SceneServices(*this, *scene, leader);
  RestrictedModeStep(*this, *scene);

  bool windowClosed = false;
  if (flags.words[kFlagSkipField] != 0) {
    // Nothing of the field, the window or the big map this tick.
  } else if (scene->window != nullptr) {
    windowClosed = WindowBranch(*this, *scene, lastTick);
  } else if (flags.words[kFlagBigMap] == 1) {
    BigMapBranch(*this, *scene);
  } else {
    PlayBranch(*this, *scene, lastTick, &mapChange);
  }

  UpdateAllWindows();
  PuzzleLayerStep(this);
  if (scene->window == nullptr) {
    if (lastTick != 0) LastTickWork(*this, *scene);
    // The HUD follows every tick, so that the slot flashes count tick time
    // and a frame of several ticks ends with the last one's lists.
    BuildHudQuads(scene);
    if (lastTick != 0) EnemyGaugeListEndFrame(&scene->enemyGauges);
  }
  ScriptMenuUpdate(&scriptMenu);
  PortraitStep(&portraits, TickStep());
  PanelStep(&pictureLayers);
  for (MsgWindow& window : scene->messageWindows) MsgWinUpdate(&window);
  if (flags.words[kFlagBigMap] != 1) SoundListener(*this, *scene);
  if (!windowClosed && scene->holdBits == 0 && heldAtEntry) StepGameSpeed();
  PopupQueueUpdate();
  return mapChange ? 0 : 1;
}
