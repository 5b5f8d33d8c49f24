// The map-transition state machine kept in work flag 406, stepped once per
// tick of free play. Exits walk the party out through the exit area, queue
// the next map's load after the frame and walk it in again on the other
// side; warps play the warp effect, fade, load the destination map and land
// the party at the destination point. Event scripts read the flag, so its
// values are part of the script interface.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor/arrange_base.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/file/paths.h"
#include "core/math/math_constants.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/mem_alloc.h"
#include "effect/effect_param_block.h"
#include "effect/scene_fade.h"
#include "field/ent_base.h"
#include "field/field_objects.h"
#include "field/warp_info.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/tick_services.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

constexpr uint32_t kFlagState = 406;
constexpr uint32_t kFlagPartyRefresh = 409;

constexpr uint32_t kStateNone = 0;
constexpr uint32_t kStateLeaving = 1;
constexpr uint32_t kStateQueued = 2;
constexpr uint32_t kStateArriving = 3;
constexpr uint32_t kStateWarpFirst = 100;
constexpr uint32_t kStateWarpOut = 101;
constexpr uint32_t kStateWarpIn = 102;

// The exit's fade-out gets this many ticks to cover the screen before the
// change is queued.
constexpr float kLeaveTicks = 12.0f;
// Arrival ends after this many ticks, or after the shorter count on an
// entry marked "#M", where the party stands still.
constexpr float kArriveTicks = 10.0f;
constexpr float kArriveTicksMarked = 5.0f;
constexpr int32_t kArriveFadeFrames = 10;

constexpr float kParkedX = -50000.0f;
constexpr float kActiveParkZ = -10000.0f;
constexpr float kOtherParkX = -100000.0f;
constexpr float kWalkSpeedFactor = 0.4f;
constexpr int32_t kGuestSlot = 3;
constexpr uint32_t kStateSwimming = 0x80000;
constexpr uint32_t kStateEventHolds = 0x1;

// Cached animation entries (actor/char_model.cpp's common list).
constexpr int32_t kCachedRun = 4;
constexpr int32_t kCachedWalk = 7;

// The warp's steps, in whole ticks of its state.
constexpr int32_t kWarpEffectStep = 1;
constexpr int32_t kWarpLiftStep = 50;
constexpr int32_t kWarpFadeStep = 70;
constexpr int32_t kWarpLoadStep = 81;
constexpr int32_t kLandStep = 1;
constexpr int32_t kLandFadeStep = 5;
constexpr int32_t kLandEndStep = 15;
constexpr int32_t kWarpSound = 44;
constexpr int32_t kWarpEffect = 100300;
constexpr float kWarpLift = 10000.0f;
constexpr int32_t kWarpEntryIndex = 100;
constexpr float kGroundProbe = 1.5f;
constexpr uint32_t kGroundGroups = 3;
constexpr uint32_t kWarpResetMask = 1031;
constexpr float kWarpPointReach = 10.0f;
constexpr int32_t kWarpFadeFrames = 10;

// The camera's pitch when a map is entered.
constexpr float kEntryPitch = 0.40492f;

float TickStep() { return static_cast<float>(GetFrameStep()); }

bool Parked(CCharMgr* character) { return character->GetPos()->x < kParkedX; }

CCharMgr* ActiveChar(const CGame& game, const GameMain& scene, int32_t slot) {
  const int32_t member = scene.ActiveParty[slot];
  if (member < 0 || member >= kPartyMemberCount) return nullptr;
  return game.partyChars.entries[member].character;
}

void EntryCameraPreset(GameMain& scene) {
  scene.camera.SetPreset(-1, 0.0f, 0.0f, kEntryPitch, 0.0f, 0, nullptr, nullptr);
  scene.camera.transitionWords[0] = 0;
  scene.camera.transitionWords[1] = 0;
}

void QueueMapLoad(CGame& game, GameMain& scene) {
  if (game.global != nullptr)
    game.global->AtodePush(kMsgLoadMap, reinterpret_cast<uintptr_t>(scene.argPath), kAtodeDrainCues);
}

// "map/<name>/<name>.arg" into the scene's arrangement path. The name comes
// from map data: one without its end inside its field, or a path that would
// climb out of the data folder, formats nothing (false) and leaves the
// stored path as it was.
bool FormatArgPath(GameMain& scene, const char (&name)[kEntryMapNameBytes]) {
  const size_t length = strnlen(name, sizeof name);
  if (length == sizeof name) return false;
  char path[sizeof scene.argPath];
  const int written = std::snprintf(path, sizeof path, "map/%.*s/%.*s.arg", static_cast<int>(length), name,
                                    static_cast<int>(length), name);
  if (written < 0 || static_cast<size_t>(written) >= sizeof path || !PathStaysInside(path)) return false;
  std::memcpy(scene.argPath, path, static_cast<size_t>(written) + 1);
  return true;
}

// The transition ends where it stands; a fade still running is cleared so
// that the screen does not stay covered.
void EndEntryTransition(CGame& game, uint32_t& state) {
  state = kStateNone;
  if (SceneFadeBusy(&game.sceneFade) != 0) SceneFadeIn(&game.sceneFade, 0, 0);
}

// State 2, once the new map is loaded: the party stands ready, and fallen
// members are parked or, on a party refresh, healed.
void ArrivalReadyParty(CGame& game, GameMain& scene) {
  const bool refresh = game.flags.words[kFlagPartyRefresh] != 0;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    if (object == nullptr || (object->kind & 0x1) == 0) continue;
    CCharMgr* character = AsCharMgr(object);
    if (character == nullptr) continue;
    if (character->status.hp >= 1.0f) {
      character->ChangeAnimationByName("ANI_WAIT", -1, 1);
      if (refresh) character->motion.weaponDrawn = 0;
    } else if (!refresh) {
      if (scene.GetPartySlotOfChar(character) >= 0) {
        character->SetPos(0.0f, 0.0f, kActiveParkZ);
      } else {
        character->SetPos(kOtherParkX, 0.0f, 0.0f);
      }
    } else {
      character->AddHP(1.0f, 1, nullptr);
      character->ChangeAnimationByName("ANI_WAIT", -1, 1);
      character->motion.weaponDrawn = 0;
      character->ClearAilments();
    }
  }
  if (game.ControlledCharacter != nullptr) game.ControlledCharacter->actionWait = 0.0f;
}

// A party character's swimming forms of its idle and moving animations.
int32_t SwimmingAnimation(CCharMgr* character, int32_t animation) {
  auto* player = dynamic_cast<CPlayer*>(character);
  if (player == nullptr || (character->motion.stateBits & kStateSwimming) == 0 || animation < 0) return animation;
  if (animation == character->cachedAnims[kAnimWait]) return player->playerAnims[kPlayerAnimSwimS];
  if (animation == character->cachedAnims[kCachedRun] || animation == character->cachedAnims[kCachedWalk])
    return player->playerAnims[kPlayerAnimSwimL];
  return animation;
}

// The active members walk along the direction (or stand, or lie), or when
// the transition has ended take the leader's speed again.
void WalkParty(CGame& game, GameMain& scene, uint32_t state, const Vec4& direction, bool marked) {
  CCharMgr* leader = game.ControlledCharacter;
  const float leaderSpeed = leader != nullptr ? leader->motion.speedFactor : 1.0f;
  const bool refresh = game.flags.words[kFlagPartyRefresh] != 0;
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    CCharMgr* member = ActiveChar(game, scene, slot);
    if (member == nullptr || Parked(member)) continue;
    if (state == kStateNone) {
      member->SetSpeedFactor(leaderSpeed);
      continue;
    }
    int32_t animation = -1;
    if (member->status.hp < 1.0f) {
      animation = member->cachedAnims[kAnimDead2];
    } else if (!marked && (state != kStateLeaving || !refresh || member == leader)) {
      member->SetMoveVector(direction.x, direction.y, direction.z);
      const float yaw = CalcAngle2D(direction.x, direction.y) + kPi;
      member->motion.yaw = yaw;
      member->motion.savedYaw = yaw;
      member->TurnMoveVector();
      member->SetSpeedFactor(leaderSpeed);
      if (!refresh && slot != kGuestSlot) {
        animation = member->cachedAnims[kCachedRun];
      } else {
        animation = member->cachedAnims[kCachedWalk];
        // The walk slows the speed it moves at, not the word the others
        // copy: the leader walks too, and the party would slow down tick
        // after tick.
        member->motion.speedScale *= kWalkSpeedFactor;
      }
    } else {
      animation = member->cachedAnims[kAnimWait];
    }
    animation = SwimmingAnimation(member, animation);
    if (animation != -1) member->RequestAnimation(animation, -1, 1);
  }
}

// Flag 406 from 1 to 99. 1 when this tick queued the map change.
int32_t EntryPath(CGame& game, GameMain& scene, uint32_t& state) {
  const EntryPoint* entry = scene.ExitEntry == -1 ? nullptr : scene.entryPoints.GetEntry(scene.ExitEntry);
  if (entry == nullptr) {
    EndEntryTransition(game, state);
    return 0;
  }
  const bool marked = strnlen(entry->name, sizeof entry->name) < sizeof entry->name
                          ? std::strstr(entry->name, "#M") != nullptr
                          : false;
  const float now = game.GameTickClock();
  Vec4 direction{0.0f, 1.0f, 0.0f, 0.0f};
  int32_t queued = 0;

  if (state == kStateLeaving) {
    if (now - scene.ExitTime > kLeaveTicks) {
      if (!FormatArgPath(scene, entry->targetMap)) {
        EndEntryTransition(game, state);
        return 0;
      }
      scene.ExitTime = now;
      scene.ExitEntry = entry->targetEntry;
      QueueMapLoad(game, scene);
      state = kStateQueued;
      queued = 1;
      EntryCameraPreset(scene);
    }
    direction.RotateZ(-entry->angle);
  } else {
    if (state == kStateQueued) ArrivalReadyParty(game, scene);
    const float elapsed = now - scene.ExitTime;
    if (elapsed > kArriveTicks || (game.EventStateBits & kStateEventHolds) != 0 ||
        (marked && elapsed > kArriveTicksMarked)) {
      state = kStateNone;
      scene.ExitEntry = -1;
    }
    if (state == kStateQueued) {
      StepFade(&game.sceneFade);
      SceneFadeIn(&game.sceneFade, 0, kArriveFadeFrames);
      state = kStateArriving;
      scene.camera.ResetObserver(0);
    }
    direction.RotateZ(kPi - entry->angle);
  }
  WalkParty(game, scene, state, direction, marked);
  return queued;
}

void WarpOutStep(CGame& game, GameMain& scene, WarpInfo& warp, uint32_t& state) {
  switch (warp.step) {
    case kWarpEffectStep: {
      game.soundTable.PlaySEOrVoice(kWarpSound, 100, 0, 0, 0, 1);
      for (const PartyCharacterSlot& entry : game.partyChars.entries) {
        CCharMgr* character = entry.character;
        if (character == nullptr || Parked(character)) continue;
        const Vec4& at = *character->GetPos();
        Mat44 place;
        MatTranslation(place, at.x, at.y, at.z);
        EffectParamBlock block{};
        block.scale[0] = block.scale[1] = 1.0f;
        game.CreateEffectObj(kWarpEffect, &at, nullptr, nullptr, &place, 0.0f, &block, sizeof block, -1, 0, nullptr,
                             nullptr, 1.0f);
      }
      break;
    }
    case kWarpLiftStep:
      if (game.ControlledCharacter != nullptr && scene.camera.followChar == game.ControlledCharacter)
        scene.camera.SetFollowPoint(nullptr, nullptr);
      // Out of sight until the destination map places the party.
      for (const PartyCharacterSlot& entry : game.partyChars.entries) {
        CCharMgr* character = entry.character;
        if (character == nullptr || Parked(character)) continue;
        const Vec4 at = *character->GetPos();
        character->SetPos(at.x, at.y, at.z + kWarpLift);
      }
      break;
    case kWarpFadeStep:
      SceneFadeOut(&game.sceneFade, 0, kWarpFadeFrames);
      break;
    case kWarpLoadStep: {
      const size_t length = strnlen(warp.path, sizeof warp.path);
      if (length == sizeof warp.path) {
        // A path without its end: nothing can be loaded.
        state = kStateNone;
        break;
      }
      std::memcpy(scene.argPath, warp.path, length + 1);
      scene.ExitEntry = kWarpEntryIndex;
      QueueMapLoad(game, scene);
      state = kStateWarpIn;
      EntryCameraPreset(scene);
      warp.step = 0;
      warp.stepTimer = 0.0f;
      break;
    }
    default:
      break;
  }
}

// The first field object answering the warp-point query within reach of
// the leader on every axis, or null.
CWarpPt* WarpPointNear(const Vec4& leader) {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* character = AsCharMgr(GetArrangeObject(i));
    if (character == nullptr || character->IsWarpPoint() == 0) continue;
    const Vec4& at = *character->GetPos();
    if (std::fabs(at.x - leader.x) <= kWarpPointReach && std::fabs(at.y - leader.y) <= kWarpPointReach &&
        std::fabs(at.z - leader.z) <= kWarpPointReach)
      return dynamic_cast<CWarpPt*>(character);
  }
  return nullptr;
}

void Land(CGame& game, GameMain& scene, const WarpInfo& warp) {
  CCharMgr* leader = game.ControlledCharacter;
  if (leader == nullptr) return;
  Vec4 landing = warp.arrivalPos;
  const Vec4 down{0.0f, 0.0f, -kGroundProbe, 0.0f};
  Vec4 ground{};
  if (scene.TestMapCollision(&landing, &down, &ground, nullptr, kGroundGroups, nullptr) != 0) {
    landing.x = ground.x;
    landing.y = ground.y;
    landing.z = ground.z;
  }
  leader->SetPosV(&landing);
  leader->motion.yaw = 0.0f;
  leader->motion.savedYaw = 0.0f;
  scene.ResetPartyPositions(0);
  scene.ResetCharPosition(kWarpResetMask);
  scene.camera.SetFollowPoint(leader->GetPos(), leader);
  scene.camera.ResetObserver(0);

  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    CCharMgr* member = ActiveChar(game, scene, slot);
    if (member != nullptr && scene.evBox.HitTest(-1, 0, member->GetPos(), 0.0f) >= 0) {
      scene.ActiveFieldItem = kFieldItemShrink;
      break;
    }
  }
  if (CWarpPt* point = WarpPointNear(*leader->GetPos()); point != nullptr) point->Activate(1);
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    CCharMgr* member = ActiveChar(game, scene, slot);
    if (member == nullptr) continue;
    if (member->status.hp < 1.0f) member->ChangeAnimationByName("ANI_DEAD2", -1, 1);
    if (auto* player = dynamic_cast<CPlayer*>(member); player != nullptr && member != leader)
      player->restPoint = *member->GetPos();
  }
}

void WarpInStep(CGame& game, GameMain& scene, WarpInfo& warp) {
  switch (warp.step) {
    case kLandStep:
      Land(game, scene, warp);
      break;
    case kLandFadeStep:
      if ((game.EventStateBits & kStateEventHolds) == 0) SceneFadeIn(&game.sceneFade, 0, kWarpFadeFrames);
      break;
    case kLandEndStep:
      scene.ExitEntry = -1;
      MemFree(scene.warpInfo);
      scene.warpInfo = nullptr;
      break;
    default:
      break;
  }
}

// Flag 406 of 100 or more. Each whole tick of the accumulated tick step
// counts one step, so every step number runs once at any frame rate.
void WarpPath(CGame& game, GameMain& scene, uint32_t& state) {
  WarpInfo* warp = scene.warpInfo;
  if (warp == nullptr) {
    state = kStateNone;
    return;
  }
  warp->stepTimer += TickStep();
  if (warp->stepTimer < 1.0f) return;
  warp->stepTimer -= 1.0f;
  ++warp->step;
  if (state == kStateWarpOut) {
    WarpOutStep(game, scene, *warp, state);
  } else if (state == kStateWarpIn) {
    WarpInStep(game, scene, *warp);
  } else {
    state = kStateNone;
  }
}

}  // namespace

int32_t MapTransitionStep(CGame& game, GameMain& scene) {
  uint32_t& state = game.flags.words[kFlagState];
  if (state == kStateNone) return 0;
  if (state >= kStateWarpFirst) {
    WarpPath(game, scene, state);
    return 0;
  }
  return EntryPath(game, scene, state);
}
