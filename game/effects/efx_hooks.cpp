/*
 * Connects the effect library to the running game scene. InstallEfxHooks writes these functions
 * into the library's hook table; when called, each fetches the scene through GetGameMain and
 * passes the work on or does it on the slot's live object. The two hit hooks share
 * GameMain::HitDispatch and differ by mode, 0 for characters and 1 for the map. No state is kept
 * here between calls: results go into the effect object, such as its draw pass or hit info.
 */
#include "game/effects/efx_hooks.h"

#include <cmath>

#include "actor/char_mgr.h"
#include "core/sys/str_format.h"
#include "effect/efx_library.h"
#include "field/group_obj.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr int32_t kSoundAtEffect = 1;
constexpr int32_t kSoundFlat = 2;

// The live effect of the slot, or null.
EfxObject* Live(EfxSlot* slot) { return slot != nullptr && slot->def != nullptr ? slot->object : nullptr; }

}  // namespace

int32_t EfxHookHitChars(float x, float y, float z, float radius, EfxSlot* slot, Vec4* hit) {
  GameMain* scene = GetGameMain();
  const int32_t result = scene != nullptr ? scene->HitDispatch(0, x, y, z, radius, slot, hit) : 0;
  // Group objects react to the effect even outside play.
  GroupObjRepel(slot);
  return result;
}

int32_t EfxHookHitMap(float x, float y, float z, float radius, EfxSlot* slot, Vec4* hit) {
  GameMain* scene = GetGameMain();
  return scene != nullptr ? scene->HitDispatch(1, x, y, z, radius, slot, hit) : 0;
}

int32_t EfxHookSound(EfxSlot* slot, int32_t, int32_t kind, int32_t number) {
  GameMain* scene = GetGameMain();
  EfxObject* o = Live(slot);
  if (scene == nullptr || o == nullptr || scene->game == nullptr) return 0;
  CGame& game = *scene->game;
  char symbol[16];
  // Number 7 gives "SE_007". The longest int32_t, -2147483648, makes 14 characters and a
  // terminator, so 16 bytes are enough.
  StrFormat(symbol, "SE_%03d", number);
  if (kind == kSoundAtEffect || kind == kSoundFlat) {
    const int32_t id = game.scriptText.EvalDefineInt(game.headerScript, symbol, nullptr);
    // A negative id plays nothing, yet the hook still returns 1, as it does for a kind it doesn't
    // handle.
    if (id < 0) return 1;
    if (kind == kSoundAtEffect)
      game.soundTable.PlaySEOrVoiceAt(id, &o->position.x, 100, 0, 0, 0, 1.0f, 0);
    else
      game.soundTable.PlaySEOrVoice(id, 100, 0, 0, 0, 1);
  }
  return 1;
}

int32_t EfxHookEvent(EfxSlot* slot, int32_t kind, int32_t b, int32_t c) {
  GameMain* scene = GetGameMain();
  return scene != nullptr ? scene->EffectEventProc(slot, kind, b, c) : 0;
}

int32_t EfxHookHoming(EfxSlot* slot, int32_t, int32_t, int32_t) {
  if (GameMain* scene = GetGameMain()) scene->SteerHoming(slot);
  return 0;
}

int32_t EfxHookHomingFlat(EfxSlot* slot, int32_t, int32_t, int32_t) {
  if (GameMain* scene = GetGameMain()) scene->SteerHomingFlat(slot);
  return 0;
}

int32_t EfxHookGroundCheck(EfxSlot* slot, int32_t periodic, int32_t, int32_t) {
  GameMain* scene = GetGameMain();
  EfxObject* o = Live(slot);
  if (scene == nullptr || o == nullptr) return 0;
  if (slot->def->drawList != 0) {
    o->drawPass = 0;
    return 0;
  }
  if (periodic == 1) {
    const float clock = scene->game != nullptr ? scene->game->GameTickClock() : 0.0f;
    // Clocks from 8.0 up to 9.0 pass, while 9, 10 and 11 leave the draw pass as it was. Without a
    // game object the clock reads 0, so the check runs.
    if ((static_cast<int64_t>(clock) & 3) != 0) return 0;
  }
  const float ground = scene->GetGroundHeight(&o->position);
  // An effect exactly at ground height counts as above it and gets pass 1.
  o->drawPass = ground > o->position.z ? 0 : 1;
  return 0;
}

int32_t EfxHookForget(EfxSlot* slot, void* object) {
  EfxObject* o = Live(slot);
  if (GetGameMain() == nullptr || o == nullptr || object == nullptr) return 0;
  EffectHitInfo& info = o->hitInfo;
  if (info.attacker == object) {
    info.attacker = nullptr;
    o->attachA = nullptr;
    o->attachB = nullptr;
  }
  // Tested apart from the attacker, since one object can be both. Once this is null, Steer may
  // acquire a new target.
  if (info.homingTarget == object) info.homingTarget = nullptr;
  return 0;
}

void InstallEfxHooks(EfxLibrary* library) {
  EfxHookTable& hooks = library->hooks;
  hooks.HitTestHookA = EfxHookHitChars;
  hooks.HitTestHookB = EfxHookHitMap;
  hooks.FrameSoundHook = EfxHookSound;
  hooks.EndSoundHook = EfxHookSound;
  hooks.TickEventHookA = EfxHookEvent;
  hooks.TickEventHookB = nullptr;
  hooks.OwnerTickHookA = EfxHookHoming;
  hooks.OwnerTickHookB = EfxHookHomingFlat;
  hooks.GroundCheckHook = EfxHookGroundCheck;
  hooks.FirstGroundCheckHook = EfxHookGroundCheck;
  hooks.ForgetReferenceHook = EfxHookForget;
}
