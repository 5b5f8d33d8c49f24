/*
 * Sorts a field touch by its region number into a choice of target, an order to the party, a HUD
 * press flag or a camera tilt. HandleFieldTouch checks the event bits first, then hands object
 * regions to TouchObject and works through the button regions itself. Results go to
 * scene.fieldTouch, the party characters or the camera. The tap target is a bare pointer, which
 * DetachObjectEverywhere clears when its object goes.
 */
#include "actor/field_touch.h"

#include <algorithm>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/player_ai.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr uint32_t kFieldHoldBits = 0x409;
constexpr int32_t kObjectRegionFirst = 2000;
constexpr int32_t kObjectRegionLast = 2499;
constexpr uint32_t kDroppedItemBit = 0x10000;

// The HUD's touch buttons.
enum : int32_t {
  kTouchAttack = 6501,
  kTouchGuard = 6502,
  kTouchSkill = 6503,
  kTouchMenu = 6504,
  kTouchTiltReset = 6505,
  kTouchTiltBar = 6506,
  kTouchUntarget = 6507,
};

bool Began(uint32_t state) { return state == 1 || state == 3; }

void TouchObject(GameMain& scene, CArrangeBase* object) {
  if (object == nullptr) return;
  // A non-zero low byte of kind is settled here, so a dropped item reaches the party loop only
  // with that byte 0, as in 0x10000.
  if ((object->kind & 0xFF) != 0) {
    // Only characters carry kind bit 0x4, so the cast stands.
    if ((object->kind & 0x4) != 0 && IsTargetableMonster(static_cast<CCharMgr*>(object)))
      scene.fieldTouch.tapTarget = object;
    return;
  }
  if ((object->kind & kDroppedItemBit) == 0 || scene.game == nullptr) return;
  CGame& game = *scene.game;
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    const int32_t member = scene.ActiveParty[slot];
    if (member < 0 || member >= kPartyMemberCount) continue;
    CCharMgr* character = game.partyChars.entries[member].character;
    if (character == nullptr || character == game.ControlledCharacter || character->kind != 1) continue;
    // Party characters (kind 1) are players.
    auto* member_char = static_cast<CPlayer*>(character);
    // In the fetch state the target names the item to walk to, not a
    // character, so it is never used as one.
    member_char->motion.target = reinterpret_cast<CCharMgr*>(object);
    member_char->aiState = AI_FETCH_ITEM;
  }
}

}  // namespace

bool IsTargetableMonster(const CCharMgr* c) {
  // Health below 1 counts as dead, so a monster with 0.5 left is no target.
  return c != nullptr && (c->kind & 0x4) != 0 && c->status.hp >= 1.0f && c->motion.activityLevel > 0.0f &&
         c->motion.inactive == 0 && c->motion.parent == nullptr;
}

void HandleFieldTouch(GameMain& scene, int32_t regionId, uintptr_t object, int32_t /*kind*/, uint32_t state,
                      uint32_t dragMoved) {
  if (scene.game != nullptr && (scene.game->EventStateBits & kFieldHoldBits) != 0) return;
  FieldTouchWords& words = scene.fieldTouch;
  if (regionId >= kObjectRegionFirst && regionId <= kObjectRegionLast) {
    TouchObject(scene, reinterpret_cast<CArrangeBase*>(object));
    return;
  }
  switch (regionId) {
    case kTouchAttack:
    case kTouchSkill:
      if ((Began(state) || dragMoved != 0) && dragMoved == 0) words.hudTouchAction[regionId - kTouchAttack] = 1;
      break;
    case kTouchGuard:
      // Press and hold come from different calls: without a drag, state 1 or 3 raises flag 1 and
      // drops held, and any other state raises held. A drag drops held and sets no flag.
      if (!Began(state) && dragMoved == 0) {
        words.held = 1;
      } else {
        words.held = 0;
        if (dragMoved == 0) words.hudTouchAction[1] = 1;
      }
      break;
    case kTouchMenu:
      if (state == 1) words.hudTouchAction[3] = 1;
      break;
    case kTouchTiltReset:
      scene.camera.ResetTilt();
      if (CGLOBAL* global = GetGlobalObject()) global->gesture.MarkZoomTime();
      break;
    case kTouchTiltBar: {
      float x = 0.0f, y = 0.0f;
      CGLOBAL* global = GetGlobalObject();
      if (global != nullptr) global->gesture.GetTouchPos(&x, &y);
      x *= 2.0f;
      float s = (x - 368.0f) / 224.0f;
      // The tilt runs in two stretches that meet at 1, where the doubled x is 592. Touch x 240
      // becomes 480 and gives 0.5; touch x 316 becomes 632 and gives 1.5. Without the global
      // object x stays 0 and the clamp yields 0.
      if (s > 1.0f) s = (x - 592.0f) / 80.0f + 1.0f;
      scene.camera.SetTilt(std::clamp(s, 0.0f, 2.0f));
      if (global != nullptr) global->gesture.MarkZoomTime();
      break;
    }
    case kTouchUntarget:
      if (state == 3) words.tapTarget = nullptr;
      break;
    default:
      break;
  }
}
