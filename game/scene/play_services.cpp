/*
 * Advances the play state around the controlled character: timers, menus, held field items,
 * gauges, the light list and scene movies. LeaderStep is the centre: it stops early while the
 * scene is leaving or play is blocked, otherwise runs the timers, the character's control, the
 * party refresh and the sights, and tries the menus last. The steps work on GameMain's fields and
 * on the game's flag words, and push work for later onto the global queue. The camp and system
 * menus open through OpenCampWindow, whoever asks for them.
 */
#include "game/scene/play_services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor/arrange_base.h"
#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "effect/play_effects.h"
#include "effect/target_sight.h"
#include "graphics/texture/mmv3.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "menu/camp_menu.h"
#include "menu/memory_battle.h"
#include "model/model_node.h"
#include "render/tex_mgr_y.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/tick_services.h"
#include "shell/global.h"
#include "shell/system_data.h"
#include "ui/menu_window.h"
#include "ui/window_tick.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "field/map_services.h"

namespace {

constexpr uint32_t kStateFastForward = 0x2;
constexpr uint32_t kStateEffectsOff = 0x100;
constexpr uint32_t kStateCameraKept = 0x40;
constexpr uint32_t kStateCleared = 0x800;
// A mask of two bits; the tests compare with zero, so either bit alone blocks play.
constexpr uint32_t kStateBlocked = 0x401;

constexpr uint32_t kFlagMapState = 406;
constexpr uint32_t kFlagPartyRefresh = 409;
constexpr uint32_t kFlagNoCapture = 412;
constexpr uint32_t kFlagBigMap = 434;
constexpr uint32_t kFlagCheckpoint = 437;
constexpr uint32_t kFlagRetryPoint = 438;
constexpr uint32_t kFlagTimeAttack = 446;
constexpr uint32_t kFlagPlayTimer = 447;
constexpr uint32_t kFlagLightsMarked = 516;
constexpr uint32_t kFlagSystemMenu1 = 521;
constexpr uint32_t kFlagSystemMenu2 = 522;
constexpr uint32_t kFlagSecondTimerOn = 544;
constexpr uint32_t kFlagSecondTimer = 545;
constexpr uint32_t kFlagAreaWithRefresh = 546;
constexpr uint32_t kFlagAreaWithEffectsOff = 563;

constexpr float kShrinkTicks = 10.0f;
constexpr float kShrinkDepth = 0.7f;
constexpr int32_t kMenuSound = 51;
constexpr int32_t kItemMenuOrigin = 156;
constexpr int32_t kItemMenuOrigin2 = 157;
constexpr int32_t kCrossfadeFrames = 10;
constexpr int32_t kMaxLights = GameMain::kCharLights;
constexpr int32_t kFastForwardCap = 120;
constexpr float kMashRatioLimit = 2147483.0f;  // the largest ratio whose per mille fits 32 bits
// Pad button 55 and left Control (key code 29) latch the fast-forward.
constexpr int32_t kTurboPadButton = 55;
constexpr uint8_t kTurboKey = 29;
constexpr int32_t kComboWindow = 60;
constexpr float kParkedX = -50000.0f;

// The menu requests: camp, big map, the two item menus.
enum MenuRequest : int32_t { kRequestCamp, kRequestBigMap, kRequestItem, kRequestItem2 };

float TickStep() { return static_cast<float>(GetFrameStep()); }

// The id is not checked against the size of the flag table. An id that comes from a script has to
// be compared with kGameFlagCount first, as MashGaugeStep does.
uint32_t& Flag(CGame& game, uint32_t id) { return game.flags.words[id]; }
uint32_t Flag(const CGame& game, uint32_t id) { return game.flags.words[id]; }

// A number outside the party table gives null, so entries of ActiveParty can be passed in without
// a check.
CCharMgr* PartyChar(CGame& game, int32_t member) {
  return member >= 0 && member < kPartyMemberCount ? game.partyChars.entries[member].character : nullptr;
}

CCharMgr* ActiveChar(CGame& game, const GameMain& scene, int32_t slot) {
  return PartyChar(game, scene.ActiveParty[slot]);
}

// The whole low byte must equal 1 and higher bits are ignored: 0x101 passes, 0x03 does not.
bool IsPartyKind(const CArrangeBase* object) { return (object->kind & 0xFF) == 1; }

// The party character of the active slot, or null.
CPlayer* ActivePlayer(CGame& game, const GameMain& scene, int32_t slot) {
  CCharMgr* character = ActiveChar(game, scene, slot);
  return character != nullptr && IsPartyKind(character) ? AsPlayer(character) : nullptr;
}

// Health below one whole point counts as down, so 0.5 is not alive.
bool Alive(const CCharMgr* character) { return character != nullptr && character->status.hp >= 1.0f; }

void PlayShrinkAnimation(CGame& game, const GameMain& scene, const char* name) {
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    CCharMgr* character = ActiveChar(game, scene, slot);
    if (Alive(character)) character->RequestAnimationByName(name, -1, 1);
  }
}

// Without a global object the request is dropped silently.
void Queue(CGame& game, uint32_t kind, uintptr_t value) {
  if (game.global != nullptr) game.global->AtodePush(kind, value, 0);
}

// The play timers by the tick step; the countdown's event fires once, on
// the tick it reaches exactly 0.
void PlayTimers(CGame& game, GameMain& scene) {
  const CCharMgr* boss = game.currentBoss;
  // Counting up needs a living boss. When this test fails the countdown is still tried, so in
  // timer mode 2 during time attack the timer runs down until a living boss is present, and up
  // from then on.
  if ((scene.timerMode == 1 || Flag(game, kFlagTimeAttack) != 0) && Alive(boss)) {
    scene.timerAccum += TickStep();
    // The fraction stays in the accumulator: two steps of 0.6 make 1.2, which is one count with
    // 0.2 carried to the next tick. A large step gives several counts at once.
    while (scene.timerAccum >= 1.0f) {
      scene.timerAccum -= 1.0f;
      uint32_t& timer = Flag(game, kFlagPlayTimer);
      if (static_cast<int32_t>(timer) < kPlayTimerCap) ++timer;
      if (Flag(game, kFlagSecondTimerOn) != 0) {
        uint32_t& second = Flag(game, kFlagSecondTimer);
        if (static_cast<int32_t>(second) < kPlayTimerCap) ++second;
      }
    }
  } else if (scene.timerMode == 2 && static_cast<int32_t>(Flag(game, kFlagPlayTimer)) > 0) {
    scene.timerAccum += TickStep();
    uint32_t& timer = Flag(game, kFlagPlayTimer);
    // The loop also stops at 0, because the word is unsigned and one more decrement would wrap it
    // to a huge value.
    while (scene.timerAccum >= 1.0f && static_cast<int32_t>(timer) > 0) {
      scene.timerAccum -= 1.0f;
      --timer;
    }
    // A timer that is already 0 when the tick begins does not enter this branch, so only a
    // countdown that ran here raises the event.
    if (timer == 0 && scene.timerEvent[0] != '\0') {
      game.RequestEvent(scene.timerEvent, nullptr);
      scene.timerEvent[0] = '\0';
    }
  }
}

// The flag is only read, so the refresh repeats on every tick of play until something else clears
// it. A member without a character has the stored record written directly; the others go through
// their character.
void PartyRefresh(CGame& game, GameMain& scene) {
  if (Flag(game, kFlagPartyRefresh) == 0) return;
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    CCharMgr* character = PartyChar(game, m);
    if (character == nullptr) {
      scene.MemberStatusStore.levelRecords[m].hp = scene.GetPartyMemberParam(m, 1);
      std::memset(scene.members[m].ailments, 0, sizeof(scene.members[m].ailments));
    } else {
      character->AddHP(1.0f, 1, nullptr);
      character->ClearAilments();
    }
  }
}

void LockOnSights(CGame& game) {
  CCharMgr* leader = game.ControlledCharacter;
  for (int32_t m = 0; m < kActivePartySlots; ++m) {
    CCharMgr* character = PartyChar(game, m);
    if (character == nullptr || character == leader || !IsPartyKind(character) || character->aiMode != 2 ||
        character->showSight == 0)
      continue;
    CCharMgr* target = character->motion.target;
    if (target == nullptr || (target->kind & 0x4) == 0) continue;
    // The bounds start inverted and each corner is clamped to the same limits, so the first corner
    // already sets both ends. Only x and y are used, and the larger side is the extent: a box of 4
    // by 6 gives 6.
    float lo[2] = {99999.0f, 99999.0f};
    float hi[2] = {-99999.0f, -99999.0f};
    for (const Vec4& corner : target->corners) {
      const float c[2] = {std::clamp(corner.x, -99999.0f, 99999.0f), std::clamp(corner.y, -99999.0f, 99999.0f)};
      for (int32_t a = 0; a < 2; ++a) {
        lo[a] = std::min(lo[a], c[a]);
        hi[a] = std::max(hi[a], c[a]);
      }
    }
    const float extent = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    char name[16];
    // The number is padded to five digits, so id 42 gives "m00042".
    std::snprintf(name, sizeof(name), "m%05d", target->displayId);
    TargetSightSet(name, target->GetPos(), extent, 0, 0);
  }
}

// Whether the party can take a menu: someone of the first three standing,
// and the fourth member, when there is one, standing too.
bool PartyCanOpenMenu(CGame& game, const GameMain& scene) {
  bool anyUp = false;
  for (int32_t slot = 0; slot < kGuestSlot; ++slot) anyUp = anyUp || Alive(ActiveChar(game, scene, slot));
  const CCharMgr* guest = ActiveChar(game, scene, kGuestSlot);
  return anyUp && (guest == nullptr || Alive(guest));
}

// Holding SkillTrg or Guard hides the press. Scripted menu requests are tested beside this call in
// Menus, so they are not held back by those actions.
bool PressAllowed(const char* action) {
  return !IsActionHeld("SkillTrg", 0) && !IsActionHeld("Guard", 0) && IsActionTrigger(action, 0);
}

void PlayMenuSound(CGame& game) { game.soundTable.PlaySEOrVoice(kMenuSound, 100, 0, 0, 0, 1); }

void ToggleBigMap(CGame& game, GameMain& scene) {
  // This is a reference to the flag word itself, so the later test sees the new state: 1 becomes
  // 0, and any other value becomes 1. The look-at point is saved and the bounds are worked out
  // only on the way in.
  uint32_t& view = Flag(game, kFlagBigMap);
  view = view == 1 ? 0 : 1;
  Queue(game, kAtodeBigMap, 0);
  if (view == 1) {
    if (game.global != nullptr) game.global->kernel.ScreenCrossfadeStart(kCrossfadeFrames);
    scene.savedLookAt = *scene.camera.GetLookAtPtr();
    GetExploredViewBounds(&scene, scene.bigMapBounds);
    ScrollBigMap(0.0f, 0.0f, 0.0f, 0.0f);
  }
  for (int32_t& request : scene.menuRequests) request = 0;
}

// True when the menu opened. A menu whose block is missing leaves play as
// it was (no menu mode, no sound); the requests that asked are used up.
bool OpenItemMenu(CGame& game, GameMain& scene, int32_t origin) {
  scene.CloseMenuWindow();
  scene.menuByte = 0;
  game.CaptureMenuBack(0, 0);
  // The menu reads its page while it opens; no menu, no page change.
  const int32_t previousPage = scene.itemMenuOrigin;
  scene.itemMenuOrigin = origin;
  const bool opened = scene.OpenMenuWindow("ITEMMENUTOP", 0.0f, 0.0f, 0, nullptr, 0) != nullptr;
  for (int32_t& request : scene.menuRequests) request = 0;
  if (!opened) {
    scene.itemMenuOrigin = previousPage;
    return false;
  }
  ClearInputEdges();
  PlayMenuSound(game);
  scene.windowKind = kWindowKindMenu;
  scene.menuOpen = 2;
  return true;
}

// The first menu that asks opens; true when one opened or the big map
// toggled.
bool Menus(CGame& game, GameMain& scene) {
  // The order is the priority: camp, then big map, then the two item menus. A camp that may not
  // open, or whose window fails to, lets the later menus have their turn in the same tick.
  if (PressAllowed("CampMenu") || scene.menuRequests[kRequestCamp] != 0) {
    if (PartyCanOpenMenu(game, scene)) {
      // Layouts 0 to 3 flash their camp button; the HUD has eight timers,
      // so any other layout flashes none.
      if (game.padLayout >= 0 && game.padLayout <= 3) {
        // Layout 2 sets timer 6 in both rows, to 10 and 20; the four layouts use timers 4 to 7.
        scene.hudFlash[0][game.padLayout + 4] = 10.0f;
        scene.hudFlash[1][game.padLayout + 4] = 20.0f;
      }
      const bool opened = OpenCampMenu(game, scene, 0);
      scene.menuRequests[kRequestCamp] = 0;
      if (opened) {
        // The press that opened the camp is not seen again by the camp.
        ClearInputEdges();
        return true;
      }
    }
  }
  // During a memory battle the map presses lead to the quit menu, and the big map and item menus
  // are out of reach. The hold bit set here makes LeaderStep return before it gets to the menus
  // for as long as it stays set.
  if (IsMemoryBattle() != 0) {
    if (IsActionTrigger("Minimap", 0) || IsActionTrigger("WorldMap", 0)) {
      scene.quitMenuState = 1;
      scene.holdBits |= 0x8;
      return true;
    }
    return false;
  }
  // The conditions on the second and third lines bind scripted requests as well as presses: the
  // map record needs a third model, and no timer, time attack or boss may be under way.
  if ((PressAllowed("Minimap") || scene.menuRequests[kRequestBigMap] != 0) &&
      scene.mapRecord.models[2] != nullptr && scene.timerMode == 0 && Flag(game, kFlagTimeAttack) == 0 &&
      game.currentBoss == nullptr) {
    ToggleBigMap(game, scene);
    return true;
  }
  // This is the exact opposite of SystemMenuInPlaceOfCamp: where the system menu replaces the
  // camp, the item menus are closed. A change to one condition has to be made in the other.
  const bool itemsAllowed = (Flag(game, kFlagSystemMenu1) == 0 && Flag(game, kFlagSystemMenu2) == 0) ||
                            Flag(game, kFlagTimeAttack) != 0;
  if (itemsAllowed && (PressAllowed("ItemMenu") || scene.menuRequests[kRequestItem] != 0))
    return OpenItemMenu(game, scene, kItemMenuOrigin);
  // The second item menu has no button of its own; only a request opens it.
  if (itemsAllowed && scene.menuRequests[kRequestItem2] != 0) return OpenItemMenu(game, scene, kItemMenuOrigin2);
  return false;
}

void SetCameraScales(GameMain& scene) { scene.camera.scales[0] = scene.camera.scales[1] = 1.0f; }

// The system menu takes the camp's place outside time attack once either
// of its two words is set.
bool SystemMenuInPlaceOfCamp(const CGame& game) {
  return Flag(game, kFlagTimeAttack) == 0 && (Flag(game, kFlagSystemMenu1) != 0 || Flag(game, kFlagSystemMenu2) != 0);
}

}  // namespace

bool OpenCampWindow(CGame& game, GameMain& scene, const CampOpening& how) {
  scene.CloseMenuWindow();
  scene.menuByte = 0;
  if (how.endColourReturn) scene.colourReturn.on = 0;
  // The mark does two jobs: it is the word to set, and its presence means that no new backdrop is
  // captured and no sound is played. It is set before the window is created, so the new menu can
  // already find it.
  if (how.quietMark != nullptr)
    *how.quietMark = 1;
  else
    game.CaptureMenuBack(1, 0);
  // A menu whose block is missing leaves play as it was.
  if (scene.OpenMenuWindow(how.systemMenu ? "SYSTEMMENU" : "CAMPMENU", 0.0f, 0.0f, 0, nullptr, 0) == nullptr)
    return false;
  if (how.quietMark == nullptr) PlayMenuSound(game);
  scene.windowKind = kWindowKindMenu;
  scene.menuOpen = 2;
  return true;
}

bool OpenCampMenu(CGame& game, GameMain& scene, int32_t fromMap) {
  // Back from the map screen the camp focuses its map button, and the
  // backdrop captured when the camp first opened still serves.
  return OpenCampWindow(game, scene,
                        {.systemMenu = SystemMenuInPlaceOfCamp(game),
                         .quietMark = fromMap != 0 ? &CampFocusMapRequest : nullptr,
                         .endColourReturn = true});
}

// Quiet opening marks PendingMenuWord here, where OpenCampMenu marks the camp's map focus. Neither
// of the two asks whether the party is fit for a menu; Menus makes that test before its own call.
void CGame::OpenFieldMenu(int32_t quiet) {
  if (gameMain == nullptr) return;
  OpenCampWindow(*this, *gameMain,
                 {.systemMenu = SystemMenuInPlaceOfCamp(*this), .quietMark = quiet != 0 ? &PendingMenuWord() : nullptr});
}

// The refresh flag and the effects-off bit suspend the item without changing ActiveFieldItem, so
// the effect comes back by itself once they clear.
bool ShrinkItemHolds(const CGame& game, const GameMain& scene) {
  return Flag(game, kFlagPartyRefresh) == 0 && scene.ActiveFieldItem == kFieldItemShrink &&
         (game.EventStateBits & kStateEffectsOff) == 0;
}

// Each of the two extra flags lifts one obstacle only. With both the refresh flag and the
// effects-off bit set, both extra flags are needed.
bool AreaItemHolds(const CGame& game, const GameMain& scene) {
  return (Flag(game, kFlagPartyRefresh) == 0 || Flag(game, kFlagAreaWithRefresh) != 0) &&
         scene.ActiveFieldItem == kFieldItemAltFootsteps &&
         ((game.EventStateBits & kStateEffectsOff) == 0 || Flag(game, kFlagAreaWithEffectsOff) != 0);
}

// Jumps straight to the end state, without the animations or the queued request. The marks are set
// to match, so the next HeldItemEffects sees no change and does not play them either.
void SettleHeldItemEffects(const CGame& game, GameMain& scene) {
  const bool shrunk = ShrinkItemHolds(game, scene);
  scene.shrinkMark = shrunk ? 1 : 0;
  scene.shrinkTimer = shrunk ? kShrinkTicks : 0.0f;
  scene.partyEffectScale = shrunk ? 1.0f - kShrinkDepth : 1.0f;
  scene.areaItemMark = AreaItemHolds(game, scene) ? 1 : 0;
}

void HeldItemEffects(CGame& game, GameMain& scene) {
  const float step = TickStep();

  if (ShrinkItemHolds(game, scene)) {
    // The mark makes the animation play only on the tick the state changes, while the timer moves
    // on every tick. If the item is dropped with the timer at 4, it runs back from 4, not from 10.
    if (scene.shrinkMark == 0) {
      scene.shrinkMark = 1;
      PlayShrinkAnimation(game, scene, "ANI_SMALL");
    }
    if (scene.shrinkTimer < kShrinkTicks) scene.shrinkTimer = std::fmin(kShrinkTicks, scene.shrinkTimer + step);
  } else {
    if (scene.shrinkMark == 1) {
      scene.shrinkMark = 0;
      PlayShrinkAnimation(game, scene, "ANI_BIG");
    }
    if (scene.shrinkTimer > 0.0f) scene.shrinkTimer = std::fmax(0.0f, scene.shrinkTimer - step);
  }
  // With the timer at 5 of 10 the scale is 1 - 0.5 * 0.7 = 0.65; the full timer gives 0.3, the
  // same value SettleHeldItemEffects sets.
  scene.partyEffectScale = 1.0f - (scene.shrinkTimer / kShrinkTicks) * kShrinkDepth;

  const bool areaOn = AreaItemHolds(game, scene);
  if (areaOn != (scene.areaItemMark != 0)) {
    scene.areaItemMark = areaOn ? 1 : 0;
    Queue(game, kAtodeAreaItem, 0);
  }
}

void RetryCheckpointRequest(CGame& game, GameMain& scene) {
  // Held from the tests to the end of the save, so that code taking the same lock cannot change
  // the event state in between. A request that cannot be met yet keeps its flag and is tried again
  // at the next call.
  SemaGuard lock(game.eventSema);
  if (Flag(game, kFlagCheckpoint) == 0 || Flag(game, kFlagMapState) != 0 || game.EventRunning() ||
      game.eventPending != 0)
    return;
  // Both words change before the save is made, so whatever it reads of the flags shows the request
  // as used up.
  Flag(game, kFlagCheckpoint) = 0;
  Flag(game, kFlagRetryPoint) = 1;
  scene.MakeSaveTemp(1);
}

// Returns false when a hold is set or a menu took the tick, and true otherwise, even when play was
// blocked and the leader did nothing. Past the leaving test the controlled character is used
// without a null check, so callers must have one.
bool LeaderStep(CGame& game, GameMain& scene, int32_t) {
  CCharMgr* leader = game.ControlledCharacter;
  scene.ffHold = 0;
  scene.ffTurbo = 0;
  game.EventStateBits &= ~kStateCleared;
  if (scene.leaveMark != 0) return true;
  if (Flag(game, kFlagMapState) != 0 || (game.EventStateBits & kStateBlocked) != 0) {
    // A camp request made while play is blocked is dropped here, so the camp does not pop up when
    // the event ends.
    scene.menuRequests[kRequestCamp] = 0;
    SetCameraScales(scene);
    if ((game.EventStateBits & kStateSceneFraming) != 0) leader->UpdateCameraFraming(0);
    return true;
  }

  PlayTimers(game, scene);
  leader->Control(0);
  PartyRefresh(game, scene);
  // Timers, control and the party refresh have already run, so a hold stops only what follows: the
  // pinch, sights, capture, autosave and menus.
  if (scene.holdBits != 0) return false;

  if (game.global != nullptr) {
    const TouchGesture& gesture = game.global->gesture;
    if (gesture.GetPinchState() != 0)
      scene.camera.AdjustTilt(gesture.GetPinchDelta(), gesture.GetPinchDuration() > 100 ? 1 : 0);
  }
  LockOnSights(game);
  if (Flag(game, kFlagNoCapture) == 0) ArmScreenCapture(1);

  // An autosave may start on any tick the leader could open a menu.
  game.AllowAutosave(1);
  if (Menus(game, scene)) {
    // Needed for the big map and the quit menu, which do not clear the edges themselves; otherwise
    // the same press could act again.
    ClearInputEdges();
    return false;
  }
  // Only these two requests lapse. An item request that was not allowed this tick stays set until
  // a menu that clears the requests opens.
  scene.menuRequests[kRequestCamp] = 0;
  scene.menuRequests[kRequestBigMap] = 0;
  if ((game.EventStateBits & kStateSceneFraming) != 0) leader->UpdateCameraFraming(0);
  return true;
}

void EventControlStep(CGame& game, GameMain& scene, int32_t lastTick) {
  if ((game.EventStateBits & (kStateEvent | kStateFastForward)) == (kStateEvent | kStateFastForward)) {
    const bool back = IsActionHeld("Back", 0);
    // While Back is held the latch is not updated at all and keeps its value; otherwise it follows
    // the control, on while held and off on release.
    if (GetSystemData().UByte(51) != 0 && !back) {
      const bool control = IsPadButtonHeld(kTurboPadButton, 0) || IsKeyHeld(kTurboKey);
      if (scene.ffTurbo == 0 && control) {
        scene.ffTurbo = 1;
        scene.ffControlCopy = 1;
      } else if (scene.ffTurbo == 1 && !control) {
        scene.ffTurbo = 0;
      }
    }
    if (scene.ffTurbo == 0) {
      if (!back) {
        // The count starts over as soon as Back is released. It rises only on calls with lastTick
        // set and stops at 120.
        scene.ffHold = 0;
      } else if (lastTick != 0 && scene.ffHold < kFastForwardCap) {
        ++scene.ffHold;
      }
    } else {
      InjectActionPress("Back", 0);
    }
  } else {
    scene.ffHold = 0;
    scene.ffTurbo = 0;
  }
  const CCharMgr* leader = game.ControlledCharacter;
  // The state bit alone does not keep the camera scales; the leader must also have a linked
  // object, or they go back to 1.
  const bool kept = (game.EventStateBits & kStateCameraKept) != 0 && leader != nullptr && leader->motion.linked != nullptr;
  if (!kept) SetCameraScales(scene);
  TriggerLatch[0] = TriggerLatch[1] = 0;
}

void PartyActionMode(CGame& game, GameMain& scene) {
  // In play, the first active member with an action under way sets the mode and gets its timer
  // refilled; later slots are left alone. Out of play, every active party member's action is
  // cancelled instead.
  const bool play = scene.gameOverState == 0 && Flag(game, kFlagMapState) == 0 &&
                    (game.EventStateBits & kStateBlocked) == 0;
  scene.partyActionMode = 0;
  if (play) {
    for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
      CPlayer* member = ActivePlayer(game, scene, slot);
      if (member == nullptr || member->actionState == -1) continue;
      scene.partyActionMode = 2;
      member->actionTimer = 7.0f;
      break;
    }
    return;
  }
  scene.gameSpeedRequest[0] = scene.gameSpeedRequest[1] = 0;
  // Raises the target to normal speed but does not lower it: 0.5 becomes 1, while 2 stays 2.
  scene.gameSpeedTarget = std::fmax(scene.gameSpeedTarget, 1.0f);
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    if (CPlayer* member = ActivePlayer(game, scene, slot)) {
      member->actionState = -1;
      member->actionPhase = 0;
    }
  }
}

void RestrictedModeStep(const CGame& game, GameMain& scene) {
  // Unlike in AreaItemHolds, the area flag is required even when no party refresh is on, so the
  // item can hold there without restricting play here.
  const bool held = Flag(game, kFlagAreaWithRefresh) != 0 && scene.ActiveFieldItem == kFieldItemAltFootsteps &&
                    ((game.EventStateBits & kStateEffectsOff) == 0 || Flag(game, kFlagAreaWithEffectsOff) != 0);
  scene.restrictedMode = held ? 1 : 0;
}

void BuildLightList(CGame& game, GameMain& scene) {
  int32_t count = 0;
  const bool unmarkedOff = Flag(game, kFlagLightsMarked) != 0;
  // Lights are taken in object order until the arrays are full, and both loops test the count, so
  // later ones are left out whatever their strength.
  for (uint32_t i = 0; i < GetArrangeObjectCount() && count < kMaxLights; ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    CCharMgr* owner = object != nullptr ? AsCharMgr(object) : nullptr;
    if (owner == nullptr || (object->kind & 0x9) == 0 || object->GetPos()->x < kParkedX ||
        owner->lightFactor < 0.01f || owner->motion.lights == nullptr)
      continue;
    for (int32_t e = 0; e < owner->motion.lightCount && count < kMaxLights; ++e) {
      const LightSetCalc& light = owner->motion.lights[e];
      // The owner's factor counts only towards this cut-off: brightness 0.005 with factor 0.01
      // gives 0.00005 and is skipped. The stored colour is scaled by brightness alone.
      const float strength = light.brightness * owner->lightFactor;
      if (strength < 0.0001f || (light.dayIndependent == 0 && unmarkedOff) || light.node == nullptr) continue;
      const Mat44& world = light.node->m_world;
      if (world.m[12] < -20000.0f) continue;
      // The w carries the light's reach for the mesh shaders' falloff.
      scene.charLightPositions[count] = Vec4{world.m[12], world.m[13], owner->lightHeight + 1.0f, light.radius};
      const Vec4& c = light.colourVector;
      scene.charLightColours[count] = Vec4{c.x * light.brightness, c.y * light.brightness, c.z * light.brightness,
                                           c.w * light.brightness};
      ++count;
    }
  }
  // Unused colours are zeroed so that old lights add nothing; their positions keep old values and
  // mean nothing past the count.
  for (int32_t i = count; i < kMaxLights; ++i) scene.charLightColours[i] = Vec4{};
  scene.charLightCount = count;
}

void ChainTallyExpiry(const CGame& game, GameMain& scene) {
  ChainTally& chain = scene.chainTally;
  const auto now = static_cast<int32_t>(game.GameTickClock());
  if (chain.hits > 0) {
    // After a last hit at tick 100, tick 160 moves the counts into the bests, and tick 161 wipes
    // the whole tally, bests included. If the clock steps over 160, the tally is wiped at once.
    const int32_t since = now - chain.lastHitTick;
    if (since > kComboWindow) {
      chain = ChainTally{};
      return;
    }
    if (since == kComboWindow) {
      chain.bestB = std::max(chain.bestB, chain.countB);
      chain.bestA = std::max(chain.bestA, chain.countA);
      chain.countB = chain.countA = 0;
    }
  }
  for (auto& pair : chain.recentGains) {
    // The second value is the tick of the gain, and 0 there marks a free entry. Gains expire at 60
    // ticks each, even while the chain goes on.
    if (pair[1] > 0 && now - pair[1] >= kComboWindow) pair[0] = pair[1] = 0;
  }
}

void SetEventAttack(GameMain& scene, int32_t mode, int32_t duration, uint32_t flag, int32_t maximum,
                    int32_t rateMilli) {
  MashGauge& g = scene.mashGauge;
  // At least 1, because MashGaugeStep takes a duration of 0 or less as no gauge at all.
  g.duration = std::max(1, duration);
  g.mode = mode;
  g.flag = flag;
  g.maximum = maximum;
  g.rate = static_cast<float>(rateMilli) * 0.001f;
  g.elapsed = 0;
  // Mode 2 can be lost as well as won, so it starts halfway: a maximum of 20 starts at 10.
  g.value = mode == 2 ? static_cast<float>(maximum) * 0.5f : 0.0f;
}

void MashGaugeStep(CGame& game, GameMain& scene) {
  MashGauge& g = scene.mashGauge;
  if (g.duration <= 0) return;
  if (IsActionTrigger("Attack", 0)) g.value += 1.0f;
  const auto maximum = static_cast<float>(g.maximum);
  bool ended = false;
  if (g.mode == 0) {
    // Mode 0 loses a share of its value each tick: 10 with maximum 8 and rate 0.1 is cut to 8,
    // then falls to 7.2. It ends only when its time is up.
    g.value = std::fmin(g.value, maximum) * (1.0f - g.rate);
  } else {
    // The other modes lose a fixed amount: rate 0.05 of maximum 20 takes 1 each tick. Reaching the
    // maximum ends them early, and mode 2 also ends at 0.
    g.value -= g.rate * maximum;
    if (g.value >= maximum) {
      g.value = maximum;
      ended = true;
    } else if (g.mode == 2 && g.value <= 0.0f) {
      g.value = 0.0f;
      ended = true;
    }
  }
  if (g.maximum > 0) {
    // A script's rate may carry the value any distance: it is held where its
    // per mille (the flag) and its bar still fit in 32 bits.
    const float bound = maximum * kMashRatioLimit;
    g.value = std::clamp(g.value, -bound, bound);
  }
  if (++g.elapsed >= g.duration) ended = true;
  if (g.flag < kGameFlagCount) {
    // A gauge without a positive maximum has no ratio to show.
    const float ratio = g.maximum > 0 ? g.value / maximum : 0.0f;
    // The value goes out per mille, so 7 of 20 gives 350. The small addition keeps a product that
    // falls just short of a whole number from being cut to the one below.
    Flag(game, g.flag) = static_cast<uint32_t>(static_cast<int32_t>(ratio * 1000.0f + 0.001f));
  }
  // Done after the flag is written, so the final value stays there for others to read once the
  // gauge is gone.
  if (ended) g = MashGauge{};
}

void LeaderEffectGaugeStep(const CGame& game, GameMain& scene) {
  CCharMgr* leaderChar = game.ControlledCharacter;
  if (leaderChar == nullptr || !IsPartyKind(leaderChar)) return;
  // The leader's screen state (under water, with or without the diving
  // item) is the medium the gauge follows; under water its play clock
  // sets how far the warp grows, to the full warp after 190 ticks of play.
  const CPlayer* leader = AsPlayer(leaderChar);
  if (leader == nullptr) return;
  int32_t& gauge = scene.leaderEffectGauge;
  // Moves the gauge by at most one step and stops on the target: from 48 towards 50 with a step of
  // 4 it lands on 50.
  const auto towards = [&gauge](int32_t target, int32_t up, int32_t down) {
    if (gauge < target) {
      gauge = std::min(target, gauge + up);
    } else if (gauge > target) {
      gauge = std::max(target, gauge - down);
    }
  };
  switch (leader->screenState) {
    case 1:
      towards(50, 2, 4);
      break;
    case 2:
    case 3:
      towards(100, 4, 4);
      break;
    case 4: {
      // At clock 110 the target is 80 * 100 / 160 = 50, and at 190 it is 100. Before clock 30 it
      // is negative, which does no harm because this case only raises the gauge towards it; only a
      // gauge above 100 is brought down.
      const int32_t target = std::min(100, (static_cast<int32_t>(leader->playClock) - 30) * 100 / 160);
      if (gauge > 100) {
        gauge = std::max(100, gauge - 8);
      } else if (gauge < target) {
        gauge = std::min(target, gauge + 4);
      }
      break;
    }
    default:
      towards(0, 0, 8);
      break;
  }
}

void CloseSceneMovie(CGame& game, SceneMoviePlayer& movie) {
  // The player is closed while its memory still exists, then freed. Clearing the pointer and
  // setting the texture to -1 makes a second call do nothing.
  if (movie.player != nullptr) {
    Mmv3Close(movie.player);
    MemFree(movie.player);
    movie.player = nullptr;
  }
  if (movie.texture >= 0) {
    // Renamed (after its own slot, so no other texture has the name) while
    // its release waits: the next movie of the slot gets a texture of its
    // own instead of this one, which the release would then take away.
    if (game.texMgr != nullptr) {
      char name[16];
      StrFormat(name, "_mmvx%d", movie.texture);
      game.texMgr->SetName(movie.texture, name);
    }
    if (game.global != nullptr) game.global->AtodeReleaseTexture(movie.texture);
  }
  movie.texture = -1;
}

void CloseSceneMovies(GameMain& scene) {
  if (scene.game == nullptr) return;
  for (SceneMoviePlayer& movie : scene.moviePlayers) CloseSceneMovie(*scene.game, movie);
}

void StepSceneMovies(CGame& game, GameMain& scene) {
  for (SceneMoviePlayer& movie : scene.moviePlayers) {
    if (movie.player == nullptr) continue;
    // The phase flips on each call, so a movie is checked for its end only on every second one.
    movie.phase ^= 1;
    if (movie.phase != 1 || movie.player->IsPlaying() != 0) continue;
    CloseSceneMovie(game, movie);
  }
}
